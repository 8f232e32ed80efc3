// The variable host on its own, over a plain widget and a page list: the
// window's values the variables read and set, and every change announced
// by signal as well as to the objects.
#include "shell/host/VariableHost.h"
#include "WindowFakes.h"
#include "objects/ObjectFactory.h"
#include "objects/QuarvelObj.h"
#include "script/Vars.h"
#include "shell/pages/QVPageList.h"
#include "store/Definition.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

using namespace qv;

namespace {

// Page 0 is the master page; the second of two pages shows.
struct TVariableRig : qvtest::TUiFirst {
    TVariableRig() {
        Pages.InsertPage({}, 0);
        Pages.InsertPage("First", 1);
        Pages.InsertPage("Second", 2);
        Pages.SetPageIndex(2);
        Pages.setFixedSize(320, 240);
        Model.Settings.Title = "Pub";
        Window.setWindowTitle("Caption");
        Window.show();
        QObject::connect(&Host, &TVariableHost::variableChanged,
                         [this](const std::string& name, const std::string& value) {
                             Log.push_back(name + "=" + value);
                         });
    }

    std::vector<std::string> Log;
    QWidget Window;
    TQVPageList Pages{&Window};
    TPublicationModel Model;
    TObjectContext Objects;
    qvtest::TFakeBoxes Boxes{Log};
    TVariableHost Host{Vars, Objects, Pages, Model, Boxes, Window};
    TVarStore Vars{&Host};
};

} // namespace

TEST(VariableHost, TheWindowsValuesComeFromTheWindowAndItsPages) {
    TVariableRig r;
    struct TCase {
        const char* Name;
        std::string Value;
    };
    // The master page is no page the publication counts.
    for (const TCase& c :
         {TCase{"PageCount", "2"}, TCase{"PageTitle", "Second"}, TCase{"PubTitle", "Caption"},
          TCase{"WindowState", "Normal"}, TCase{"PubWidth", "320"}, TCase{"PubHeight", "240"}})
        EXPECT_EQ(r.Vars.GetVariable(c.Name), c.Value) << c.Name;
    r.Vars.SetVariable("PubTitle", "Renamed");
    EXPECT_EQ(r.Window.windowTitle(), "Renamed");
}

// A change is announced with its bracketed name; window values are told
// again when the window moves or changes, read afresh.
TEST(VariableHost, ChangesAreAnnouncedAndWindowValuesToldAgain) {
    TVariableRig r;
    r.Vars.SetVariable("Score", "5");
    EXPECT_EQ(r.Log, std::vector<std::string>{"[SCORE]=5"});

    r.Log.clear();
    r.Pages.SetPageIndex(1);
    r.Host.NotifyWindowValues({"[PAGETITLE]", "[WINDOWSTATE]"});
    EXPECT_EQ(r.Log, (std::vector<std::string>{"[PAGETITLE]=First", "[WINDOWSTATE]=Normal"}));

    // An error the publication shows goes to the window's error box.
    r.Log.clear();
    r.Vars.SetVariable("LastError", "Boom");
    EXPECT_NE(std::find(r.Log.begin(), r.Log.end(), "error:Boom"), r.Log.end());
}

// FocusedObject names the object whose control has the keyboard focus: the
// innermost one when an object lies inside a group, and none while the focus
// rests on something that belongs to no object.
TEST(VariableHost, FocusedObjectNamesTheObjectHoldingTheFocus) {
    TVariableRig r;
    QWidget* page = r.Pages.Page(2);
    TQuarvelObj* name = CreateObject(kObjTypeEntryField, &r.Objects, page);
    name->SetName("NameField");
    TQuarvelObj* group = CreateObject(kObjTypeGroup, &r.Objects, page);
    group->SetName("Box");
    TQuarvelObj* list = CreateObject(kObjTypeListBox, &r.Objects, group);
    list->SetName("Choices");
    QLineEdit loose(page);
    // The inner controls come into being once all keys are read.
    name->Loaded();
    list->Loaded();
    for (QWidget* w : {static_cast<QWidget*>(name), static_cast<QWidget*>(group),
                       static_cast<QWidget*>(list), static_cast<QWidget*>(&loose)})
        w->show();
    r.Window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&r.Window));

    struct TCase {
        QWidget* Target;
        const char* Expected;
    };
    for (const TCase& c : {TCase{name->focusProxy(), "NameField"},
                           TCase{list->focusProxy(), "Choices"}, TCase{&loose, ""}}) {
        ASSERT_TRUE(c.Target);
        c.Target->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), c.Target) << c.Expected;
        EXPECT_EQ(r.Vars.GetVariable("FocusedObject"), c.Expected);
    }
}
