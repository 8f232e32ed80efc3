/*
 * Answers the script variables' questions about the main window from the live widgets, the primary
 * screen and the page list. Every variable change goes first to the variableChanged signal and
 * then to the page objects. A one-second timer, running only after StartUpdateTimer, re-reads the
 * time variables through the store's substitution. It re-announces the date variables when the
 * time of day goes backwards at midnight or the wall clock jumps against the steady one.
 */
#include "shell/host/VariableHost.h"

#include "common/CodePage.h"
#include "objects/QuarvelObj.h"
#include "script/Vars.h"
#include "shell/host/WindowServices.h"
#include "shell/pages/QVPageList.h"
#include "store/Definition.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <cstdlib>

namespace qv {

TVariableHost::TVariableHost(TVarStore& vars, TObjectContext& objects, TQVPageList& pages,
                             const TPublicationModel& model, IWindowBoxes& boxes, QWidget& window)
    : Vars(vars), Objects(objects), Pages(pages), Model(model), Boxes(boxes), Window(window) {
    // One tick a second; nothing ticks until StartUpdateTimer is called.
    UpdateTimer.setInterval(1000);
    connect(&UpdateTimer, &QTimer::timeout, this, &TVariableHost::UpdateTimerTimer);
}

void TVariableHost::StartUpdateTimer() {
    // Both clocks are taken together so the first tick measures the same interval on each.
    LastTickWall = QDateTime::currentDateTime();
    LastTick = LastTickWall.time();
    TickClock.start();
    UpdateTimer.start();
}

void TVariableHost::UpdateTimerTimer() {
    static const char* const kTimeVars[] = {"[TIME]", "[TIME24]", "[HOUR]", "[MINUTE]", "[SECOND]"};
    static const char* const kDateVars[] = {"[DATESHORT]", "[DATELONG]", "[MONTH]", "[MONTHNUM]",
                                            "[DAY]",       "[DAYNUM]",   "[YEAR]"};
    for (const char* name : kTimeVars)
        NotifyVariableChanged(name, Vars.SubstituteVariables(name));
    // The date changes at midnight, and whenever the clock is set: a step of
    // the wall clock that differs from the steady one by more than a little
    // drift.
    constexpr qint64 kClockSetMs = 2000;
    const QDateTime wall = QDateTime::currentDateTime();
    const qint64 steady = TickClock.restart();
    // Example: the steady clock moved 1000 ms and the wall clock also moved 1000 ms, giving a
    // difference of 0 and no refresh. If the clock was set back an hour, the wall moved -3599000
    // ms, and minus 1000 that gives 3600000, far above 2000.
    const bool clockSet = std::llabs(LastTickWall.msecsTo(wall) - steady) > kClockSetMs;
    const QTime now = wall.time();
    // At midnight the time of day wraps, for example from 23:59:59.6 to 00:00:00.6, so now is
    // below LastTick.
    if (now < LastTick || clockSet)
        for (const char* name : kDateVars)
            NotifyVariableChanged(name, Vars.SubstituteVariables(name));
    LastTick = now;
    LastTickWall = wall;
}

void TVariableHost::NotifyWindowValues(std::initializer_list<const char*> names) {
    for (const char* name : names)
        NotifyVariableChanged(name, Vars.SubstituteVariables(name));
}

void TVariableHost::NotifyVariableChanged(const std::string& bracketedName,
                                          const std::string& value) {
    // The signal goes out before the object context's broadcast reaches the page objects.
    emit variableChanged(bracketedName, value);
    Objects.Broadcast(bracketedName, value);
}

void TVariableHost::ShowError(const std::string& text) {
    Boxes.ShowLastError(text);
}

int TVariableHost::PageCount() {
    // Navigable pages run from 1 to one below the list's count, so a count of 5 reports 4, and an
    // empty list reports 0 rather than -1.
    return std::max(0, Pages.PageCount() - 1);
}

int TVariableHost::CurrentPageIndex() {
    return Pages.PageIndex();
}

std::string TVariableHost::PageTitle() {
    TQVPage* page = Pages.Page(Pages.PageIndex());
    // Empty when the list holds no page at the current index.
    return page ? page->Name() : std::string();
}

IVarHost::TRect TVariableHost::ClientRect() {
    // The client area's top-left in screen coordinates, with the widget's inner size; WindowRect
    // uses the outer frame instead.
    const QPoint origin = Window.mapToGlobal(QPoint(0, 0));
    return {origin.x(), origin.y(), Window.width(), Window.height()};
}

IVarHost::TRect TVariableHost::PageArea() {
    // Measured in the page list's own coordinates, so the origin is 0,0.
    return {0, 0, Pages.width(), Pages.height()};
}

std::string TVariableHost::Caption() {
    // The title is converted by Utf8ToCp1252 into the variables' encoding; SetCaption converts
    // back with Cp1252ToUtf8.
    return Utf8ToCp1252(Window.windowTitle().toStdString());
}

void TVariableHost::SetCaption(const std::string& caption) {
    Window.setWindowTitle(QString::fromStdString(Cp1252ToUtf8(caption)));
}

std::string TVariableHost::AppTitle() {
    return Model.Settings.Title;
}

IVarHost::TRect TVariableHost::WindowRect() {
    const QRect frame = Window.frameGeometry();
    return {frame.x(), frame.y(), frame.width(), frame.height()};
}

std::string TVariableHost::WindowState() {
    // Qt's window state flags can mark a window both minimized and maximized, so the minimized
    // check comes first.
    if (Window.isMinimized())
        return "Minimized";
    return Window.isMaximized() ? "Maximized" : "Normal";
}

int TVariableHost::ScreenWidth() {
    // With no primary screen the width reads 0; ScreenHeight does the same.
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().width() : 0;
}

int TVariableHost::ScreenHeight() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().height() : 0;
}

// The focus sits on an object's inner control (an edit line, a list), so the
// object is the nearest one among the focused widget's parents; an object
// inside a group names itself, not the group.
std::string TVariableHost::FocusedObject() {
    for (QWidget* widget = QApplication::focusWidget(); widget; widget = widget->parentWidget())
        if (const auto* object = qobject_cast<const TQuarvelObj*>(widget))
            return object->Name();
    // Empty when nothing has focus or no parent of the focused widget is an object.
    return {};
}

} // namespace qv
