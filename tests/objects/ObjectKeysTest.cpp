// Objects built from definition lines: what each type is without keys, what
// each key sets, and what the objects tell one another once they are placed.
#include "objects/ObjectFactory.h"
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
#include "script/Vars.h"
#include "support/Play.h"

#include <QComboBox>
#include <QFontInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <functional>
#include <memory>

using namespace qv;
using qvtest::Lines;
using qvtest::Obj;
using qvtest::TPlay;

namespace {

// One object read from its lines and built on a bare page whose area
// starts at (5, 5).
struct TBuilt {
    // The context is kept next to the page because BuildObjects is handed its address, and the
    // objects built against it are read afterwards through Object and the page.
    TObjectContext Context;
    // Build sizes this page to 400x300. With the (5, 5) origin, objects placed up to x 400 fall
    // inside its surface, which the tab-stop test depends on.
    QWidget Page;
    // Taken from ObjectsOf(Page), so it is used only while the TBuilt holding Page is alive. It is
    // null when the lines produced no object, which RunCases asserts against before any condition
    // runs.
    TQuarvelObj* Object = nullptr;
};

// QWidget can be neither copied nor moved, so the page and context live in a heap TBuilt returned
// by unique_ptr. That gives them fixed addresses for everything built against them.
std::unique_ptr<TBuilt> Build(const std::string& lines) {
    // The application object must exist before the TBuilt below constructs its QWidget page.
    qvtest::UiApp();
    auto built = std::make_unique<TBuilt>();
    built->Page.resize(400, 300);
    TPublicationModel model;
    // The lines get a NEWPAGE header so they land on a page. The objects are then read from
    // Pages.at(1), which throws rather than returning garbage if the parse made no such page.
    ParseDefinitionText("NEWPAGE=P\r\n" + lines, {}, model);
    // Top-level X and Y are added to this origin, so X=10 becomes a left edge of 15.
    BuildObjects(model.Pages.at(1).Objects, &built->Page, &built->Context, QPoint(5, 5));
    // When the lines define a container followed by members, callers such as the painting test
    // expect the first entry to be the container itself.
    const std::vector<TQuarvelObj*> objects = ObjectsOf(&built->Page);
    built->Object = objects.empty() ? nullptr : objects.front();
    return built;
}

// Type is the number handed to Obj, and Keys are its key lines. Holds checks the built object, and
// What is the condition's source text, shown when Holds fails.
struct TKeyCase {
    int Type;
    std::vector<std::string> Keys;
    std::function<bool(TQuarvelObj*)> Holds;
    const char* What;
};

// A case whose condition reads the object as `Class` named `o`.
#define CASE(type, Class, keys, condition)                                                         \
    TKeyCase {                                                                                     \
        type, keys,                                                                                \
            [](TQuarvelObj* object) {                                                              \
                auto* o = qobject_cast<Class*>(object);                                            \
                return o && (condition);                                                           \
            },                                                                                     \
            #condition                                                                             \
    }

using K = std::vector<std::string>;

// Every case is built on its own fresh page, so keys from one case never reach another.
void RunCases(const std::vector<TKeyCase>& cases) {
    for (const TKeyCase& c : cases) {
        auto built = Build(Obj(c.Type, c.Keys));
        // A missing object ends the whole run here, because Holds would otherwise receive null. A
        // failed condition below is only reported, and the later cases still run.
        ASSERT_TRUE(built->Object) << c.Type;
        // The keys are joined with spaces so a failure shows which of several cases of the same
        // type broke.
        std::string keys;
        for (const std::string& key : c.Keys)
            keys += key + " ";
        // Holds uses qobject_cast, so an object of the wrong class fails its case instead of being
        // read as the expected one.
        EXPECT_TRUE(c.Holds(built->Object)) << "type " << c.Type << " " << keys << ": " << c.What;
    }
}

// Object messages reach an object as they do on a page.
bool Initialised(TQuarvelObj* object) {
    // sendEvent delivers the message synchronously, so its effects are in place when this returns.
    // Because it always returns true, a condition can chain it with && and check the object's
    // state afterwards; it only runs if the terms before it held.
    TObjMessageEvent init(kOmInit);
    QCoreApplication::sendEvent(object, &init);
    return true;
}

// The palette is read at call time, so the expected colour follows whatever the application
// palette is when the case runs.
QColor ButtonFace() {
    return QApplication::palette().color(QPalette::Button);
}

} // namespace

// Each type is built with no keys at all. Check box, track bar, polygon and group report
// IsTransparent with no fill keys, while the plain rectangle does not.
TEST(ObjectKeys, EveryTypeStartsWithItsDefaults) {
    qvtest::UiApp();
    // Object-specific defaults are checked through the public fields and accessors of each class.
    // The timer's default size is 32x32, and it is hidden from its parent even though nothing hid
    // it.
    RunCases({
        CASE(5, TQuarvelRect, K{},
             o->LineWidth() == 1 && o->LineColor() == QColor(Qt::black) && o->LineStyle() == 0 &&
                 o->FillColor() == QApplication::palette().color(QPalette::Button) &&
                 o->FillPattern() == 0 && !o->Transparent() && !o->IsTransparent() &&
                 o->VisibleState() && o->EnabledState() && o->Anchor() == 0 && o->Txt().empty()),
        CASE(3, TQuarvelPushBtn, K{},
             o->ImageStyle == 0 && o->BevelWidth == 2 && o->DepressEffect && !o->OverlayText &&
                 !o->UseXPTheme && o->UpTransColor == 0x20000000 &&
                 o->DownTransColor == 0x20000000 && o->OverTransColor == 0x20000000 &&
                 o->Alignment == 2 && o->CursorKind() == TQuarvelObj::kHotspotCursor),
        CASE(12, TQuarvelCheckBox, K{},
             o->Alignment == 1 && o->InitialState == qvbsUp && o->UseXPTheme && !o->AutoSize &&
                 o->IsTransparent()),
        CASE(13, TQuarvelRadioBtn, K{},
             o->Alignment == 1 && o->InitialState == qvbsUp && o->UseXPTheme && !o->AutoSize),
        CASE(11, TQuarvelComboBox, K{},
             o->VariableType == 0 && !o->Sorted && !o->UseXPTheme &&
                 o->CursorKind() == TQuarvelObj::kHotspotCursor),
        CASE(10, TQuarvelListBox, K{},
             o->VariableType == 0 && !o->Sorted && !o->MultiSelect &&
                 o->List()->selectionMode() == QAbstractItemView::SingleSelection),
        CASE(9, TQuarvelEditField, K{},
             !o->MultiLine && o->WordWrap && o->ScrollBar && !o->Number && !o->Password &&
                 o->EditMask.empty() && o->MaxLength == 0 && o->CharCase == 0 &&
                 o->CursorKind() == TQuarvelObj::kCaretCursor),
        CASE(8, TQuarvelText, K{},
             o->HorzMargin == 0 && o->VertMargin == 0 && o->DragMode == 0 &&
                 o->CursorKind() == TQuarvelObj::kAppCursor),
        CASE(15, TQuarvelTimer, K{},
             o->Interval == 1000 && o->AutoStart && o->AutoStop && !o->RunOnce &&
                 o->size() == QSize(32, 32) && !o->isVisibleTo(o->parentWidget())),
        CASE(4, TQuarvelPicture, K{},
             o->PaintMode == pNormal && o->ZoomFactor == 100 && o->Opacity == 255 &&
                 o->TransColor == 0x1FFFFFFF && !o->ScrollBars && !o->MouseScrollable &&
                 !o->Centered && !o->Resample),
        CASE(16, TQuarvelTrackBar, K{},
             !o->Vertical && o->Minimum == 0 && o->Maximum == 100 && o->Value() == 0 &&
                 o->TrackWidth == 3 && o->TrackHeight == 3 && o->ThumbWidth == 10 &&
                 o->ThumbHeight == 10 && o->ThumbTransColor == 0x20000000 &&
                 o->TrackTransColor == 0x20000000 && o->IsTransparent() &&
                 o->CursorKind() == TQuarvelObj::kHotspotCursor),
        CASE(19, TQuarvelAnimator, K{},
             o->AutoSizing && o->AutoStart && o->AutoRewind && o->LoopCount == 0),
        CASE(2, TQuarvelArticle, K{},
             o->ScrollBars && o->WordWrap && !o->AllowCopy && !o->OverrideFont),
        CASE(14, TQuarvelWebBrowser, K{},
             o->AllowContextMenu && !o->HideScrollBars && !o->SilentMode && !o->TrapPopupWindows &&
                 !o->ShowToolBar && !o->ShowStatusBar && o->EnhancedSecurity),
        CASE(18, TQuarvelMediaPlayer, K{}, o->ShowControls && o->PaintMode == 1 && !o->Loop),
        CASE(22, TQuarvelFlash, K{},
             o->AutoStart && o->AutoRewind && !o->Loop && o->AllowScriptAccess &&
                 !o->AllowContextMenu && o->ScaleMode == 0 && !o->UseBackgroundColor &&
                 !o->UseFlashLoopSettings),
        CASE(21, TQuarvelContainer, K{}, o->HorzMargin == 0 && o->VertMargin == 0),
        CASE(23, TQuarvelPolygon, K{},
             o->Opacity == 255 && o->TransColor == 0x20000000 && !o->UseImageRgn &&
                 o->DragMode == 0 && o->IsTransparent()),
        CASE(20, TQuarvelGroup, K{}, o->IsTransparent()),
    });
}

// Keys every object takes are shown on a rectangle. Each case starts from the defaults checked
// above, so one key is judged against a known starting value.
TEST(ObjectKeys, KeysOfEveryObject) {
    qvtest::UiApp();
    // The colours are written as integers whose low byte is red and next byte green. For example,
    // 255 reads back as QColor(255, 0, 0) and 65280 as QColor(0, 255, 0).
    RunCases({
        // Top-level positions are measured from the page area's corner.
        CASE(5, TQuarvelRect, K({"X=10", "Y=20", "W=30", "H=40"}),
             o->geometry() == QRect(15, 25, 30, 40)),
        CASE(5, TQuarvelRect, K({"NAME=Frame", "LINECOLOR=255", "LINEWIDTH=3", "LINESTYLE=5"}),
             o->Name() == "Frame" && o->LineColor() == QColor(255, 0, 0) && o->LineWidth() == 3 &&
                 o->LineStyle() == qvpsRaised),
        // System colours are negative: the button face.
        CASE(5, TQuarvelRect, K({"FILLCOLOR=-2147483633", "FILLPATTERN=1"}),
             o->FillColor() == ButtonFace() && o->IsTransparent()),
        CASE(5, TQuarvelRect, K({"FILLCOLOR=65280", "FILLPATTERN=3", "FILLMODE=Yes"}),
             o->FillColor() == QColor(0, 255, 0) && o->Transparent() && o->IsTransparent()),
        // Anything but "Yes" is false.
        CASE(5, TQuarvelRect, K({"FILLMODE=True", "VISIBLE=no", "ENABLED=1"}),
             !o->Transparent() && !o->VisibleState() && !o->EnabledState() &&
                 !o->isVisibleTo(o->parentWidget())),
        CASE(5, TQuarvelRect, K({"TABORDER=3", "ANCHOR=4"}),
             o->TabOrder() == 3 && o->Anchor() == 4),
        // An empty value leaves the default.
        CASE(5, TQuarvelRect, K({"LINEWIDTH=", "NAME="}), o->LineWidth() == 1 && o->Name().empty()),
    });
}

// Push buttons, check boxes and radio buttons share caption, action and hot key keys, but only the
// toggle types accept variables, initial states and auto size.
TEST(ObjectKeys, KeysOfButtons) {
    qvtest::UiApp();
    // VARNAME is stored in brackets: "Total" becomes "[Total]" and "[a[b" becomes "[a[b]]".
    // INITSTATE 1 is read as qvbsDown and 2 as qvbsGrayed. DOWNTRANSCOLOR=536870911 is the same
    // number as 0x1FFFFFFF. For auto size with a 300x100 box, a caption beside the glyph adds 20
    // wide and 3 high to the text size, ALIGN=2 adds 3 wide and 20 high, and with no caption a
    // radio button is 13 wide and one line of the font high.
    RunCases({
        CASE(3, TQuarvelPushBtn,
             K({"TEXT=" + Lines({"Two", "lines"}), "OBJACTION=a", "OBJRACTION=b",
                "OBJENTERACTION=c", "OBJEXITACTION=d", "HINT=" + Lines({"h1", "h2"})}),
             o->Txt() == "Two\r\nlines" && o->ClickAction == "a" && o->RClickAction == "b" &&
                 o->EnterAction == "c" && o->ExitAction == "d" && o->Hint() == "h1\r\nh2"),
        CASE(3, TQuarvelPushBtn,
             K({"ALIGN=4", "KEY=16474", "IMAGESTYLE=2", "UPIMAGE=u.png", "DOWNIMAGE=d.png",
                "OVERIMAGE=o.png", "LIBIMAGE=l.png", "UPTRANSCOLOR=255", "DOWNTRANSCOLOR=536870911",
                "OVERTRANSCOLOR=0", "OVERLAYTEXT=Yes", "BEVELWIDTH=0", "XPTHEME=Yes",
                "DEPRESSEFFECT=No"}),
             o->Alignment == 4 && o->HotKey() == 16474 && o->ImageStyle == 2 &&
                 o->UpImage == "u.png" && o->DownImage == "d.png" && o->OverImage == "o.png" &&
                 o->LibImage == "l.png" && o->UpTransColor == 255 &&
                 o->DownTransColor == 0x1FFFFFFF && o->OverTransColor == 0 && o->OverlayText &&
                 o->BevelWidth == 0 && o->UseXPTheme && !o->DepressEffect),
        // Push buttons have no variable, initial state or auto size.
        CASE(3, TQuarvelPushBtn, K({"VARNAME=V", "INITSTATE=1", "AUTOSIZE=Yes"}),
             o->VarName().empty() && o->InitialState == qvbsUp && !o->AutoSize),
        CASE(3, TQuarvelPushBtn,
             K({"FONT=Courier New", "FONTSIZE=14", "FONTSTYLE=31", "TEXTCOLOR=255"}),
             o->font().family() == "Courier New" && o->font().pointSize() == 14 &&
                 o->font().bold() && o->font().italic() && o->font().underline() &&
                 o->font().strikeOut() &&
                 o->palette().color(QPalette::ButtonText) == QColor(255, 0, 0)),
        CASE(12, TQuarvelCheckBox,
             K({"TEXT=Box", "ALIGN=4", "INITSTATE=2", "XPTHEME=No", "VARNAME=Total", "KEY=65",
                "OBJACTION=a"}),
             o->Alignment == 4 && o->InitialState == qvbsGrayed && !o->UseXPTheme &&
                 o->VarName() == "[Total]" && o->HotKey() == 65 && o->ClickAction == "a"),
        CASE(13, TQuarvelRadioBtn, K({"VARNAME=[a[b", "INITSTATE=1"}),
             o->VarName() == "[a[b]]" && o->InitialState == qvbsDown),
        // An auto-sized box fits its caption, and the glyph alone without one.
        CASE(12, TQuarvelCheckBox, K({"W=300", "H=100", "AUTOSIZE=Yes", "TEXT=Caption"}),
             o->AutoSize && o->size() == o->fontMetrics().size(0, "Caption") + QSize(20, 3)),
        CASE(12, TQuarvelCheckBox, K({"W=300", "H=100", "AUTOSIZE=Yes", "ALIGN=2", "TEXT=Cap"}),
             o->size() == o->fontMetrics().size(0, "Cap") + QSize(3, 20)),
        CASE(13, TQuarvelRadioBtn, K({"W=300", "H=100", "AUTOSIZE=Yes"}),
             o->size() == QSize(13, o->fontMetrics().height())),
    });
}

// List, combo and edit keys. The sorted combo's first item is checked only after Initialised, so
// its order is judged once the object message has arrived.
TEST(ObjectKeys, KeysOfListsAndFields) {
    qvtest::UiApp();
    // An empty TEXT gives a combo with no items. MULTISELECT switches the list to extended
    // selection. EDITLEN reaches the inner line edit's maxLength, and WORDWRAP=No on a multi-line
    // field gives NoWrap. With mask, password and number together, the test expects number to win
    // and both others to be cleared.
    RunCases({
        CASE(11, TQuarvelComboBox,
             K({"TEXT=" + Lines({"b", "a", "c"}), "OBJACTION=x", "VARNAME=Pick", "VARTYPE=1",
                "SORTED=Yes", "XPTHEME=Yes", "KEY=66", "HINT=h"}),
             o->ChangeAction == "x" && o->VarName() == "[Pick]" && o->VariableType == 1 &&
                 o->Sorted && o->UseXPTheme && o->HotKey() == 66 && o->Hint() == "h" &&
                 Initialised(o) && o->Combo()->count() == 3 && o->Combo()->itemText(0) == "a"),
        CASE(11, TQuarvelComboBox, K({"TEXT="}), o->Combo()->count() == 0),
        CASE(10, TQuarvelListBox,
             K({"TEXT=" + Lines({"one", "two"}), "DBLCLICK=dbl", "MULTISELECT=Yes", "OBJACTION=c"}),
             o->DblClickAction == "dbl" && o->MultiSelect && o->ChangeAction == "c" &&
                 o->List()->count() == 2 &&
                 o->List()->selectionMode() == QAbstractItemView::ExtendedSelection),
        CASE(9, TQuarvelEditField,
             K({"TEXT=abc", "OBJACTION=c", "WORDWRAP=No", "SCROLLBAR=No", "EDITLEN=5", "EDITCASE=1",
                "VARNAME=T"}),
             o->Txt() == "abc" && o->ChangeAction == "c" && !o->WordWrap && !o->ScrollBar &&
                 o->MaxLength == 5 && o->CharCase == 1 && o->findChild<QLineEdit*>() &&
                 o->findChild<QLineEdit*>()->maxLength() == 5),
        CASE(9, TQuarvelEditField, K({"EDITMULTILINE=Yes", "WORDWRAP=No"}),
             o->MultiLine && o->findChild<QPlainTextEdit*>() &&
                 o->findChild<QPlainTextEdit*>()->lineWrapMode() == QPlainTextEdit::NoWrap),
        // Passwords and numbers clear the mask; numbers clear the password.
        CASE(9, TQuarvelEditField, K({"EDITMASK=000;1;_", "EDITPASSWORD=Yes"}),
             o->Password && o->EditMask.empty() &&
                 o->findChild<QLineEdit*>()->echoMode() == QLineEdit::Password),
        CASE(9, TQuarvelEditField, K({"EDITMASK=000;1;_", "EDITPASSWORD=Yes", "EDITNUMBER=Yes"}),
             o->Number && !o->Password && o->EditMask.empty()),
        CASE(9, TQuarvelEditField, K({"EDITMASK=000;1;_"}),
             o->EditMask == "000;1;_" && !o->findChild<QLineEdit*>()->inputMask().isEmpty()),
    });
}

// A list box shows its items as written from the start, and with their
// variables substituted once the publication is initialised.
TEST(ObjectKeys, AListBoxFillsAtOnceAndSubstitutesWhenInitialised) {
    // The store is declared first so it outlives the page and its objects, which are destroyed in
    // reverse order of declaration. The context only holds a pointer to it.
    TVarStore vars;
    vars.SetVariable("[Fruit]", "Apple");
    qvtest::UiApp();
    TObjectContext context;
    context.Vars = &vars;
    QWidget page;
    TPublicationModel model;
    ParseDefinitionText("NEWPAGE=P\r\n" + Obj(10, {"TEXT=" + Lines({"[Fruit]", "Pear"})}), {},
                        model);
    // The origin is (0, 0) because only the items matter here, not positions.
    BuildObjects(model.Pages.at(1).Objects, &page, &context, QPoint());
    auto* list = qobject_cast<TQuarvelListBox*>(ObjectsOf(&page).at(0));
    ASSERT_TRUE(list);
    // The items are read from the inner list widget each time, so the two checks below see its
    // state before and after the message.
    auto items = [&] {
        QStringList shown;
        for (int i = 0; i < list->List()->count(); ++i)
            shown << list->List()->item(i)->text();
        return shown;
    };
    // Before kOmInit, the bracketed name is shown literally, not looked up.
    EXPECT_EQ(items(), QStringList({"[Fruit]", "Pear"}));
    // The message is sent to the page, not to the list, and must reach the list as a child of the
    // page.
    SendObjectMessage(&page, kOmInit);
    // Only the bracketed item changes: "[Fruit]" becomes the stored "Apple", and "Pear" stays as
    // written.
    EXPECT_EQ(items(), QStringList({"Apple", "Pear"}));
}

// Content types with their own key sets. Several keys are read differently by different types,
// such as SCROLLBAR, PICTSTYLE, FILENAME and TEXT.
TEST(ObjectKeys, KeysOfContentObjects) {
    qvtest::UiApp();
    // INTERVAL=-250 gives 250. A timer stays hidden even with VISIBLE=Yes. PICTSTYLE=3 gives
    // pTile, and PICTZOOMFACTOR=5 is expected to read back as 10. With MIN=150 above MAX=100, the
    // minimum becomes 99 and the value 100. ALIGN=1 makes a track bar vertical, and THUMBSIZE sets
    // both thumb sides. An article drops TEXT when it has a file, while a linked article keeps it
    // and ignores WORDWRAP, SCROLLBAR and HINT.
    RunCases({
        // Text objects have no click action, hint or word wrap of their own.
        CASE(8, TQuarvelText,
             K({"TEXT=t", "OBJACTION=a", "HINT=h", "DRAGMODE=1", "DROPACTION=d", "DROPTARGET=A|B",
                "HMARGIN=4", "VMARGIN=6", "OBJENTERACTION=e"}),
             o->Txt() == "t" && o->ClickAction.empty() && o->Hint().empty() && o->DragMode == 1 &&
                 o->DropAction == "d" && o->DropTargets == "A|B" && o->HorzMargin == 4 &&
                 o->VertMargin == 6 && o->EnterAction == "e" &&
                 o->CursorKind() == TQuarvelObj::kDragCursor),
        CASE(15, TQuarvelTimer,
             K({"OBJACTION=t", "VARNAME=Ms", "INTERVAL=-250", "AUTOSTART=No", "AUTOSTOP=No",
                "RUNONCE=Yes", "VISIBLE=Yes"}),
             o->TimerAction == "t" && o->VarName() == "[Ms]" && o->Interval == 250 &&
                 !o->AutoStart && !o->AutoStop && o->RunOnce && !o->isVisibleTo(o->parentWidget())),
        CASE(4, TQuarvelPicture,
             K({"FILENAME=p.png", "OBJACTION=a", "OBJRACTION=b", "SCROLLBAR=Yes", "PICTSTYLE=3",
                "PICTTRANSCOLOR=255", "PICTMOUSEPAN=Yes", "PICTZOOMFACTOR=5", "CENTERED=Yes",
                "OPACITYEX=128", "RESAMPLE=Yes", "HINT=h"}),
             o->ImageFile == "p.png" && o->ClickAction == "a" && o->RClickAction == "b" &&
                 o->ScrollBars && o->PaintMode == pTile && o->TransColor == 255 &&
                 o->MouseScrollable && o->ZoomFactor == 10 && o->Centered && o->Opacity == 128 &&
                 o->Resample && o->Hint() == "h"),
        CASE(16, TQuarvelTrackBar, K({"MIN=150", "MAX=100"}),
             o->Minimum == 99 && o->Maximum == 100 && o->Value() == 100),
        CASE(16, TQuarvelTrackBar,
             K({"ALIGN=1", "INITSTATE=7", "THUMBSIZE=4", "TRACKSIZE=6", "OBJACTION=c",
                "CHANGINGACTION=SetVar \"x\" \"1\"", "THUMBIMAGE=t.png", "TRACKIMAGE=k.png",
                "THUMBTRANSCOLOR=1", "TRACKTRANSCOLOR=2", "VARNAME=Level"}),
             o->Vertical && o->InitialValue == 7 && o->ThumbHeight == 4 && o->ThumbWidth == 4 &&
                 o->TrackWidth == 6 && o->ChangeAction == "c" &&
                 o->ChangingAction == "SetVar \"x\" \"1\"" && o->ThumbImageFile == "t.png" &&
                 o->TrackImageFile == "k.png" && o->ThumbTransColor == 1 &&
                 o->TrackTransColor == 2 && o->VarName() == "[Level]"),
        CASE(19, TQuarvelAnimator,
             K({"FILENAME=a.gif", "OBJACTION=c", "OBJDONEACTION=d", "AUTOSTART=No", "AUTOREWIND=No",
                "LOOPTIMES=3", "AUTOSIZE=No"}),
             o->ImageFile == "a.gif" && o->ClickAction == "c" && o->DoneAction == "d" &&
                 !o->AutoStart && !o->AutoRewind && o->LoopCount == 3 && !o->AutoSizing &&
                 o->CursorKind() == TQuarvelObj::kHotspotCursor),
        CASE(2, TQuarvelArticle,
             K({"FILENAME=a.txt", "TEXT=ignored", "WORDWRAP=No", "SCROLLBAR=No", "ALLOWCOPY=Yes",
                "OVERRIDEFONT=Yes", "HINT=h"}),
             o->TextFile == "a.txt" && o->Txt().empty() && !o->WordWrap && !o->ScrollBars &&
                 o->AllowCopy && o->OverrideFont && o->Hint() == "h"),
        CASE(24, TQuarvelLinkedArticle,
             K({"FILENAME=a.txt", "TEXT=kept", "WORDWRAP=No", "SCROLLBAR=No", "HINT=h",
                "ALLOWCOPY=Yes"}),
             o->TextFile == "a.txt" && o->Txt() == "kept" && o->WordWrap && o->ScrollBars &&
                 o->Hint().empty() && o->AllowCopy),
    });
}

// Lines, polygons, containers, groups and players. A key can land in a differently named field, or
// be ignored, depending on the type.
TEST(ObjectKeys, KeysOfShapesContainersAndPlayers) {
    qvtest::UiApp();
    // When X, Y, W and H are given, they set the line's box: 3+5 and 4+5 give (8, 9), and the end
    // points stay at QPoint(). ENDCAPS 513 is expected to give both arrows and 2 neither. The
    // seven POINTS numbers yield three vertices. PICTSTYLE=1 turns on the image region and keeps
    // the hotspot cursor despite DRAGMODE=1, while PICTSTYLE=2 leaves the drag cursor. The browser
    // takes OBJENTERACTION as DownloadBeginAction, so its EnterAction stays empty, and
    // SCROLLBAR=Yes sets HideScrollBars. On the flash player, ENHSECURITY=Yes clears
    // AllowScriptAccess, and VARNAME is ignored.
    RunCases({
        // End points get the page area's corner added; Y2 places the line.
        CASE(7, TQuarvelLine, K({"X1=10", "Y1=20", "X2=110", "Y2=20", "ENDCAPS=513"}),
             o->Start() == QPoint(15, 25) && o->End() == QPoint(115, 25) && o->StartArrow &&
                 o->EndArrow && o->geometry().contains(QPoint(15, 25))),
        CASE(7, TQuarvelLine, K({"X=3", "Y=4", "W=5", "H=6", "X1=10", "Y1=20", "X2=110"}),
             o->geometry() == QRect(8, 9, 5, 6) && o->Start() == QPoint()),
        CASE(7, TQuarvelLine, K({"ENDCAPS=2", "X1=0", "Y1=0", "X2=9", "Y2=9"}),
             !o->StartArrow && !o->EndArrow),
        CASE(23, TQuarvelPolygon,
             K({"POINTS=3,0,0,20,0,10,10", "FILENAME=p.png", "OBJACTION=a", "OBJRACTION=b",
                "PICTSTYLE=1", "PICTTRANSCOLOR=255", "OPACITYEX=9", "DRAGMODE=1"}),
             o->Vertices().size() == 3 && o->ImageFile == "p.png" && o->ClickAction == "a" &&
                 o->RClickAction == "b" && o->UseImageRgn && o->TransColor == 255 &&
                 o->Opacity == 9 && o->CursorKind() == TQuarvelObj::kHotspotCursor),
        CASE(23, TQuarvelPolygon, K({"PICTSTYLE=2", "DRAGMODE=1"}),
             !o->UseImageRgn && o->CursorKind() == TQuarvelObj::kDragCursor),
        CASE(21, TQuarvelContainer,
             K({"OBJACTION=s", "OBJENTERACTION=e", "OBJEXITACTION=x", "HMARGIN=3", "VMARGIN=4"}),
             o->SizeAction == "s" && o->EnterAction == "e" && o->ExitAction == "x" &&
                 o->HorzMargin == 3 && o->VertMargin == 4),
        // Groups take only the keys of every object.
        CASE(20, TQuarvelGroup, K({"FILLPATTERN=0", "OBJENTERACTION=e", "FONTSIZE=30"}),
             o->IsTransparent() && o->EnterAction.empty() && o->font().pointSize() != 30),
        CASE(14, TQuarvelWebBrowser,
             K({"FILENAME=http://x/", "OBJACTION=b", "NAVCOMPACTION=a", "OBJENTERACTION=db",
                "OBJEXITACTION=dc", "VARNAME=Status", "TITLEVARNAME=Title", "URLVARNAME=[Url",
                "SCROLLBAR=Yes", "CONTEXTMENU=No", "SILENTMODE=Yes", "TRAPPOPUPS=Yes",
                "SHOWTOOLBAR=Yes", "SHOWSTATUSBAR=Yes", "ENHSECURITY=No", "FONTSIZE=15"}),
             o->DefaultURL == "http://x/" && o->BeforeAction == "b" && o->AfterAction == "a" &&
                 o->DownloadBeginAction == "db" && o->DownloadCompleteAction == "dc" &&
                 o->EnterAction.empty() && o->StatusVarName == "[Status]" &&
                 o->TitleVarName == "[Title]" && o->URLVarName == "[Url]" && o->HideScrollBars &&
                 !o->AllowContextMenu && o->SilentMode && o->TrapPopupWindows && o->ShowToolBar &&
                 o->ShowStatusBar && !o->EnhancedSecurity && o->font().pointSize() == 15),
        CASE(18, TQuarvelMediaPlayer,
             K({"FILENAME=v.avi", "OBJACTION=c", "OBJPLAYACTION=p", "OBJDONEACTION=d",
                "OBJCANCELACTION=x", "OBJENTERACTION=e", "VARNAME=Pos", "PICTSTYLE=0",
                "SHOWCONTROLS=No", "LOOPPLAYBACK=Yes"}),
             o->FileName == "v.avi" && o->ClickAction == "c" && o->PlayAction == "p" &&
                 o->DoneAction == "d" && o->CancelAction == "x" && o->EnterAction == "e" &&
                 o->VarName() == "[Pos]" && o->PaintMode == 0 && !o->ShowControls && o->Loop),
        CASE(22, TQuarvelFlash,
             K({"FILENAME=m.swf", "IMAGESTYLE=2", "AUTOSTART=No", "AUTOREWIND=No",
                "LOOPPLAYBACK=Yes", "USEINTERNALLOOP=Yes", "USEBKNDCOLOR=Yes", "CONTEXTMENU=Yes",
                "ENHSECURITY=Yes", "NAVCOMPACTION=l", "OBJDONEACTION=d", "OBJCANCELACTION=c",
                "VARNAME=V"}),
             o->FileName == "m.swf" && o->ScaleMode == 2 && !o->AutoStart && !o->AutoRewind &&
                 o->Loop && o->UseFlashLoopSettings && o->UseBackgroundColor &&
                 o->AllowContextMenu && !o->AllowScriptAccess && o->LoadedAction == "l" &&
                 o->DoneAction == "d" && o->CancelAction == "c" && o->VarName().empty()),
    });
}

// Members between CONTAINERBEGIN and CONTAINEREND are placed relative to the container, and the
// page origin is not added to them.
TEST(ObjectKeys, MembersOfContainersUseTheirPositionsAsTheyAre) {
    auto built = Build(Obj(21, {"NAME=Box", "X=50", "Y=40", "W=100", "H=80"}) +
                       "CONTAINERBEGIN\r\n" + Obj(5, {"NAME=In", "X=10", "Y=12", "W=20", "H=20"}) +
                       Obj(7, {"NAME=Ln", "X1=0", "Y1=5", "X2=30", "Y2=5"}) + "CONTAINEREND\r\n");
    // FindObjectIn is expected to search inside containers, since "In" is not a top-level object.
    TQuarvelObj* in = FindObjectIn(&built->Page, "In");
    ASSERT_TRUE(in);
    EXPECT_EQ(in->geometry(), QRect(10, 12, 20, 20));
    auto* line = qobject_cast<TQuarvelLine*>(FindObjectIn(&built->Page, "Ln"));
    ASSERT_TRUE(line);
    // The member line keeps X1=0, Y1=5 as its start, with no origin added.
    EXPECT_EQ(line->Start(), QPoint(0, 5));
    // PageRect adds every offset up the chain: (5, 5) page origin plus the container's (50, 40)
    // plus the member's (10, 12) gives (65, 57), while the size stays 20x20.
    EXPECT_EQ(in->PageRect(), QRect(65, 57, 20, 20));
}

// A text with FONTCHARSET=2 converts bytes to text and back through its own table rather than a
// plain Latin conversion.
TEST(ObjectKeys, SymbolTextsShowTheirSignsAndFontsFallBackToLookAlikes) {
    auto built = Build(Obj(8, {"FONTCHARSET=2", "TEXT=x"}));
    TQuarvelObj* text = built->Object;
    // Greek letters below, signs above; bytes the set leaves empty stay put.
    const std::string bytes = "a\xA5\xB1\xD6\xAE\xE5";
    // The expected string holds one character for each byte, so the table maps each byte to
    // exactly one character.
    const QString shown = text->ToUnicode(bytes);
    EXPECT_EQ(shown, QString::fromUtf8("α∞±√→∑"));
    // Converting back must give the same bytes, so the table has to be reversible for every byte
    // used here.
    EXPECT_EQ(text->FromUnicode(shown), bytes);

    // Each requested family must resolve, through QFontInfo, to the family actually used on the
    // machine running the test. This ties the test to the fonts installed there.
    for (auto [family, lookAlike] : {std::pair{"MS Sans Serif", "Liberation Sans"},
                                     {"Times New Roman", "Liberation Serif"},
                                     {"Courier New", "Liberation Mono"}}) {
        auto field = Build(Obj(9, {std::string("FONT=") + family}));
        EXPECT_EQ(QFontInfo(field->Object->font()).family(), lookAlike) << family;
    }
}

// Cursors are taken from the context when kOmInit arrives. That is why the context is changed
// after building but before the message is sent.
TEST(ObjectKeys, ObjectsTakeTheWindowsCursorsWhenInitialised) {
    auto built = Build(Obj(3, {"NAME=B"}) + Obj(8, {"NAME=T", "DRAGMODE=1"}) + Obj(5, {"NAME=R"}) +
                       Obj(9, {"NAME=E"}));
    // CrossCursor and SizeVerCursor are only distinct markers, chosen so each cursor's source can
    // be told apart below.
    built->Context.HotspotCursor = QCursor(Qt::CrossCursor);
    built->Context.DragCursor = QCursor(Qt::SizeVerCursor);
    SendObjectMessage(&built->Page, kOmInit);
    // A plain button takes the hotspot cursor, a text with DRAGMODE=1 takes the drag cursor, and
    // an edit field keeps its I-beam whatever the context holds.
    EXPECT_EQ(FindObjectIn(&built->Page, "B")->cursor().shape(), Qt::CrossCursor);
    EXPECT_EQ(FindObjectIn(&built->Page, "T")->cursor().shape(), Qt::SizeVerCursor);
    EXPECT_EQ(FindObjectIn(&built->Page, "E")->cursor().shape(), Qt::IBeamCursor);
    // Shapes show whatever the window shows.
    EXPECT_FALSE(FindObjectIn(&built->Page, "R")->testAttribute(Qt::WA_SetCursor));
}

// Only objects whose area lies inside the page surface keep StrongFocus on their focus proxy.
// Those outside fall back to ClickFocus, so tabbing skips them.
TEST(ObjectKeys, PlacedObjectsTakeTabStopsOnlyInsideTheVisiblePage) {
    // With the (5, 5) origin, "In" spans x 15 to 95 and "Out" spans x 305 to 385, so both lie
    // inside the 400-wide page at first.
    auto built = Build(Obj(9, {"NAME=In", "X=10", "Y=10", "W=80", "H=20"}) +
                       Obj(10, {"NAME=Out", "X=300", "Y=10", "W=80", "H=40"}));
    // The page is shown before the message, so the check runs against a visible page.
    built->Page.show();
    SendObjectMessage(&built->Page, kOmInit);
    TQuarvelObj* in = FindObjectIn(&built->Page, "In");
    TQuarvelObj* out = FindObjectIn(&built->Page, "Out");
    EXPECT_EQ(in->focusProxy()->focusPolicy(), Qt::StrongFocus);
    EXPECT_EQ(out->focusProxy()->focusPolicy(), Qt::StrongFocus);
    // A move off the page takes the stop away once the loop turns.
    in->move(500, 10);
    EXPECT_EQ(in->focusProxy()->focusPolicy(), Qt::StrongFocus);
    // The change is applied only when posted events run, which is why the policy switches between
    // the two checks.
    QCoreApplication::processEvents();
    EXPECT_EQ(in->focusProxy()->focusPolicy(), Qt::ClickFocus);
    // A smaller page surface leaves the other one outside too.
    built->Page.resize(200, 300);
    EXPECT_EQ(out->focusProxy()->focusPolicy(), Qt::ClickFocus);
    // Widening the page again brings the stop back, so the change works both ways.
    built->Page.resize(400, 300);
    EXPECT_EQ(out->focusProxy()->focusPolicy(), Qt::StrongFocus);
}

// PaintToDC draws a container, then its members, into an outside painter at a given offset, with
// no widget grab involved.
TEST(ObjectKeys, AnObjectPaintsItselfAndItsMembersIntoAGivenPainter) {
    auto built =
        Build(Obj(21, {"NAME=Box", "X=0", "Y=0", "W=40", "H=30", "LINEWIDTH=0", "FILLCOLOR=255"}) +
              "CONTAINERBEGIN\r\n" +
              Obj(5, {"X=10", "Y=10", "W=10", "H=10", "LINEWIDTH=0", "FILLCOLOR=65280"}) +
              "CONTAINEREND\r\n");
    // The image starts white, so any pixel outside the drawn area must stay white.
    QImage image(100, 100, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        // With offset (50, 50), the 40x30 box covers x 50 to 89 and y 50 to 79. Its member sits at
        // 10,10 inside the box, so it covers 60 to 69 on both axes.
        built->Object->PaintToDC(painter, QPoint(50, 50));
    }
    // Just outside the offset corner, so nothing may be drawn there.
    EXPECT_EQ(image.pixelColor(49, 49), QColor(Qt::white));
    // Inside the box but outside the member, this pixel shows the box's fill of 255, which is red.
    EXPECT_EQ(image.pixelColor(52, 52), QColor(255, 0, 0));
    // Inside the member, which is painted over its container in green.
    EXPECT_EQ(image.pixelColor(65, 65), QColor(0, 255, 0));
    // Just past the box's right and bottom edges at (90, 80), so it must stay white.
    EXPECT_EQ(image.pixelColor(91, 81), QColor(Qt::white));
}

// The whole play runs, with a real window and event loop, so focus changes and key presses go
// through the same path as in use.
TEST(ObjectKeys, AMaskedFieldReportsAnIncompleteEntryAndEscapeRestoresIt) {
    TPlay play("TITLE=T\r\nSCREENWIDTH=200\r\nSCREENHEIGHT=150\r\nNEWPAGE=One\r\n" +
               Obj(9, {"NAME=Phone", "X=0", "Y=0", "W=150", "H=24", "VARNAME=Phone",
                       "EDITMASK=000-000;1;_"}) +
               Obj(9, {"NAME=Other", "X=0", "Y=40", "W=150", "H=24"}));
    // Created must be 0 before anything is looked up. Otherwise the object searches below would
    // run against an unbuilt play.
    ASSERT_EQ(play.Created, 0);
    QLineEdit* phone = play->FindObject("Phone")->findChild<QLineEdit*>();
    QLineEdit* other = play->FindObject("Other")->findChild<QLineEdit*>();
    ASSERT_TRUE(phone && other);
    play->activateWindow();
    // home(false) puts the cursor at the first mask position without selecting, so the six digits
    // fill the mask from its start.
    phone->setFocus();
    phone->home(false);
    QTest::keyClicks(phone, "123456");
    // Settle lets queued work run, so the variable reflects the typed text before it is read.
    play.Settle();
    // The mask's separator is part of the stored value: six typed digits give "123-456".
    EXPECT_EQ(play.Var("Phone"), "123-456");
    // Complete: leaving it is fine.
    other->setFocus();
    play.Settle();
    // LastError stays empty when focus leaves a field whose mask is complete.
    EXPECT_EQ(play.Var("LastError"), "");
    phone->setFocus();
    phone->end(false);
    // From the end, one backspace removes the last digit, which leaves the entry short of the
    // mask.
    QTest::keyClick(phone, Qt::Key_Backspace);
    play.Settle();
    EXPECT_EQ(play.Var("Phone"), "123-45");
    // Escape brings back the value from before this round of editing, and the variable follows.
    QTest::keyClick(phone, Qt::Key_Escape);
    play.Settle();
    EXPECT_EQ(play.Var("Phone"), "123-456");
    // The window is still open, so the field consumed Escape and it did not close the play.
    EXPECT_TRUE(play->isVisible()); // the key was the field's
    // The entry is made incomplete again, and focus moves away without Escape, so the incomplete
    // value is reported this time.
    QTest::keyClick(phone, Qt::Key_Backspace);
    other->setFocus();
    play.Settle();
    EXPECT_EQ(play.Var("LastError"), "Invalid input value. Use ESC to abandon changes.");
}

TEST(ObjectKeys, PasswordFieldsShowStars) {
    auto built = Build(Obj(9, {"EDITPASSWORD=Yes", "TEXT=abc"}));
    // The stars are checked after kOmInit, so the text is in place on the field by then.
    SendObjectMessage(&built->Page, kOmInit);
    // There is one star for each of the three characters of "abc".
    EXPECT_EQ(built->Object->findChild<QLineEdit*>()->displayText(), "***");
}

// Fill colour shows on a plain button but not on a themed one, and a themed check box looks
// different from one built with the theme turned off.
TEST(ObjectKeys, ThemedButtonsAreDrawnByTheStyleInsteadOfTheirFill) {
    auto built = Build(
        Obj(3, {"NAME=Flat", "X=0", "Y=0", "W=60", "H=30", "FILLCOLOR=255"}) +
        Obj(3, {"NAME=Themed", "X=0", "Y=40", "W=60", "H=30", "FILLCOLOR=255", "XPTHEME=Yes"}) +
        Obj(12, {"NAME=Box", "X=0", "Y=80", "W=20", "H=20", "INITSTATE=1"}) +
        Obj(12, {"NAME=Classic", "X=0", "Y=110", "W=20", "H=20", "INITSTATE=1", "XPTHEME=No"}));
    // The message is sent before grabbing, so each object is drawn in its initialised state.
    SendObjectMessage(&built->Page, kOmInit);
    // grab() renders each widget on its own, so the pixels compared below come from that object
    // alone.
    auto grab = [&](const char* name) {
        return FindObjectIn(&built->Page, name)->grab().toImage();
    };
    // (30, 15) is the middle of the 60x30 button, where the fill of 255 shows as red.
    EXPECT_EQ(grab("Flat").pixelColor(30, 15), QColor(255, 0, 0));
    EXPECT_NE(grab("Themed").pixelColor(30, 15), QColor(255, 0, 0));
    EXPECT_FALSE(FindObjectIn(&built->Page, "Flat")->IsTransparent());
    // A themed button reports itself transparent even with a fill colour given.
    EXPECT_TRUE(FindObjectIn(&built->Page, "Themed")->IsTransparent());
    // Check boxes use the theme by default, so the default box and the one with XPTHEME=No must
    // render differently.
    EXPECT_NE(grab("Box"), grab("Classic"));
}
