/*
 * Turns the definition model's object records into live page widgets and checks their names before
 * a publication starts. CreateObject maps a type code to a new object of the matching class.
 * BuildObjects walks one list of definitions in order: it creates each object, applies its keys
 * with X and Y shifted by the origin, recurses into members, then calls Loaded, UpdateCursor and
 * show. After each list it rebuilds the parent's tab order. CheckObjectNames runs CheckSiblings
 * over every page's objects and each group's members, and returns the first naming error.
 */
#include "objects/ObjectFactory.h"

#include "common/TextUtils.h"
#include "objects/buttons/QuarvelPushBtn.h"
#include "objects/buttons/QuarvelRadioBtn.h"
#include "objects/containers/Containers.h"
#include "objects/inputs/ListObjects.h"
#include "objects/inputs/QuarvelEditField.h"
#include "objects/inputs/QuarvelTrackBar.h"
#include "objects/pictures/QuarvelAnimator.h"
#include "objects/players/QuarvelFlash.h"
#include "objects/players/QuarvelMediaPlayer.h"
#include "objects/players/QuarvelWebBrowser.h"
#include "objects/shapes/QuarvelShapes.h"
#include "objects/text/Articles.h"
#include "objects/text/QuarvelText.h"
#include "objects/timer/QuarvelTimer.h"

#include <unordered_map>

namespace qv {

// Each known type code gets a new object parented to `parent`. An unknown code yields null, and
// BuildObjects then skips that definition with all of its keys.
TQuarvelObj* CreateObject(int type, TObjectContext* context, QWidget* parent) {
    switch (type) {
    case kObjTypeArticle:
        return new TQuarvelArticle(context, parent);
    case kObjTypePushButton:
        return new TQuarvelPushBtn(context, parent);
    case kObjTypePicture:
        return new TQuarvelPicture(context, parent);
    case kObjTypeRectangle:
        return new TQuarvelRect(context, parent);
    case kObjTypeCircle:
        return new TQuarvelCircle(context, parent);
    case kObjTypeLine:
        return new TQuarvelLine(context, parent);
    case kObjTypeText:
        return new TQuarvelText(context, parent);
    case kObjTypeEntryField:
        return new TQuarvelEditField(context, parent);
    case kObjTypeListBox:
        return new TQuarvelListBox(context, parent);
    case kObjTypeComboBox:
        return new TQuarvelComboBox(context, parent);
    case kObjTypeCheckBox:
        return new TQuarvelCheckBox(context, parent);
    case kObjTypeRadioButton:
        return new TQuarvelRadioBtn(context, parent);
    case kObjTypeWebBrowser:
        return new TQuarvelWebBrowser(context, parent);
    case kObjTypeMediaPlayer:
        return new TQuarvelMediaPlayer(context, parent);
    case kObjTypeFlash:
        return new TQuarvelFlash(context, parent);
    case kObjTypeTimer:
        return new TQuarvelTimer(context, parent);
    case kObjTypeTrackBar:
        return new TQuarvelTrackBar(context, parent);
    case kObjTypeRoundRect:
        return new TQuarvelRoundRect(context, parent);
    case kObjTypeAnimator:
        return new TQuarvelAnimator(context, parent);
    case kObjTypeGroup:
        return new TQuarvelGroup(context, parent);
    case kObjTypeContainer:
        return new TQuarvelContainer(context, parent);
    case kObjTypePolygon:
        return new TQuarvelPolygon(context, parent);
    case kObjTypeLinkedArticle:
        return new TQuarvelLinkedArticle(context, parent);
    default:
        return nullptr;
    }
}

void BuildObjects(const std::vector<TDefObject>& objects, QWidget* parent, TObjectContext* context,
                  QPoint origin) {
    for (const TDefObject& def : objects) {
        TQuarvelObj* object = CreateObject(def.Type, context, parent);
        if (!object)
            continue;
        // Only line objects are handed the origin; every other type gets the offset only through
        // the X and Y keys below.
        if (auto* line = qobject_cast<TQuarvelLine*>(object))
            line->Origin = origin;
        // Keys go in the order they were written. The type key is skipped because the type has
        // already chosen the class.
        for (const TKeyValue& key : def.Keys) {
            if (key.Code == kCodeObjectType)
                continue;
            // Positions on the page are measured from the page area's corner.
            if (key.Code == kCodeObjectX && !key.Text.empty()) {
                // Only this axis moves, so X and Y can come in either order: with origin (20, 30),
                // an X of 10 puts the left edge at 30. An X or Y key with empty text falls through
                // to ApplyKey instead.
                object->move(key.Int + origin.x(), object->y());
                continue;
            }
            if (key.Code == kCodeObjectY && !key.Text.empty()) {
                object->move(object->x(), key.Int + origin.y());
                continue;
            }
            object->ApplyKey(key);
        }
        // ApplyFont runs after every key is in, so it sees all the font keys whatever their order.
        object->ApplyFont();
        // Members are built inside their group or container with a zero origin, because their
        // positions are relative to it and not to the page.
        if (!def.Children.empty())
            BuildObjects(def.Children, object, context, QPoint());
        // Loaded comes after all keys are applied and members exist; the edit field, for one,
        // creates its inner control there.
        object->Loaded();
        object->UpdateCursor();
        // Timers are never shown, even when their visible state is set; other objects appear only
        // when visible.
        if (object->VisibleState() && def.Type != kObjTypeTimer)
            object->show();
    }
    // This runs once per list, after all siblings exist. Only a parent that is not itself a
    // TQuarvelObj gets WatchSurfaceSize, so the nested builds for members skip it.
    RebuildTabOrder(parent);
    if (!qobject_cast<TQuarvelObj*>(parent))
        WatchSurfaceSize(parent);
}

namespace {

// Only ASCII letters, digits and underscore are accepted, with no digit first, and an empty name
// is rejected: "Btn_1" passes, while "1Btn" and "Btn-1" fail.
bool IsIdentifier(const std::string& name) {
    if (name.empty() || (name[0] >= '0' && name[0] <= '9'))
        return false;
    for (const char c : name)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
              c == '_'))
            return false;
    return true;
}

// The objects of one parent: each NAME= is checked when it comes, against
// the names its siblings hold by then.
std::string CheckSiblings(const std::vector<TDefObject>& objects) {
    // Names are compared upper-cased, so "Ok" and "OK" clash. The value is the index of the object
    // that holds the name.
    std::unordered_map<std::string, size_t> taken; // upper-cased name -> object
    // Each object's names are checked, then its members' names as a separate sibling set, depth
    // first, so the error returned is the first one in written order.
    for (size_t i = 0; i < objects.size(); ++i) {
        std::string own;
        // An object may carry several NAME keys. Each new one replaces that object's earlier name
        // in the map, so only its last name stays taken.
        for (const TKeyValue& key : objects[i].Keys) {
            if (key.Code != kCodeObjectName || key.Text.empty())
                continue;
            if (!IsIdentifier(key.Text))
                return "\"" + key.Text + "\" is not a valid object name.";
            const std::string upper = AnsiUpperCase(key.Text);
            // A hit on the object's own index is not a clash, so an object may repeat its own
            // name.
            if (auto it = taken.find(upper); it != taken.end() && it->second != i)
                return "An object named \"" + key.Text + "\" already exists.";
            // The object's previous name is freed before the new one is recorded.
            taken.erase(own);
            taken.emplace(upper, i);
            own = upper;
        }
        // Members come right after their group in the text.
        if (std::string error = CheckSiblings(objects[i].Children); !error.empty())
            return error;
    }
    // Empty when no name in this set or any nested set broke the rules.
    return {};
}

} // namespace

// Each page's objects form one sibling set, checked page by page in order, so the same name on two
// pages never clashes.
std::string CheckObjectNames(const TPublicationModel& model) {
    for (const TDefPage& page : model.Pages)
        if (std::string error = CheckSiblings(page.Objects); !error.empty())
            return error;
    return {};
}

} // namespace qv
