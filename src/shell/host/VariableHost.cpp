#include "shell/host/VariableHost.h"

#include "common/CodePage.h"
#include "shell/pages/QVPageList.h"
#include "shell/window/WorkForm.h"

#include <QGuiApplication>
#include <QScreen>
#include <cstdlib>

namespace qv {

TVariableHost::TVariableHost(TWorkForm& form) : Form(form) {
    UpdateTimer.setInterval(1000);
    connect(&UpdateTimer, &QTimer::timeout, this, &TVariableHost::UpdateTimerTimer);
}

void TVariableHost::StartUpdateTimer() {
    LastTickWall = QDateTime::currentDateTime();
    LastTick = LastTickWall.time();
    TickClock.start();
    UpdateTimer.start();
}

void TVariableHost::UpdateTimerTimer() {
    static const char* const kTimeVars[] = {"[TIME]", "[TIME24]", "[HOUR]", "[MINUTE]", "[SECOND]"};
    static const char* const kDateVars[] = {"[DATESHORT]", "[DATELONG]", "[MONTH]", "[MONTHNUM]",
                                            "[DAY]",       "[DAYNUM]",   "[YEAR]"};
    TVarStore& vars = Form.Vars();
    for (const char* name : kTimeVars)
        NotifyVariableChanged(name, vars.SubstituteVariables(name));
    // The date changes at midnight, and whenever the clock is set: a step of
    // the wall clock that differs from the steady one by more than a little
    // drift.
    constexpr qint64 kClockSetMs = 2000;
    const QDateTime wall = QDateTime::currentDateTime();
    const qint64 steady = TickClock.restart();
    const bool clockSet = std::llabs(LastTickWall.msecsTo(wall) - steady) > kClockSetMs;
    const QTime now = wall.time();
    if (now < LastTick || clockSet)
        for (const char* name : kDateVars)
            NotifyVariableChanged(name, vars.SubstituteVariables(name));
    LastTick = now;
    LastTickWall = wall;
}

void TVariableHost::NotifyWindowValues(std::initializer_list<const char*> names) {
    for (const char* name : names)
        NotifyVariableChanged(name, Form.Vars().SubstituteVariables(name));
}

void TVariableHost::NotifyVariableChanged(const std::string& bracketedName,
                                          const std::string& value) {
    if (Form.Hooks.VariableChanged)
        Form.Hooks.VariableChanged(bracketedName, value);
    Form.Objects().Broadcast(bracketedName, value);
}

void TVariableHost::ShowError(const std::string& text) {
    Form.ShowError(text);
}

int TVariableHost::PageCount() {
    return std::max(0, Form.PageList().PageCount() - 1);
}

int TVariableHost::CurrentPageIndex() {
    return Form.CurrentPage();
}

std::string TVariableHost::PageTitle() {
    TQVPage* page = Form.PageList().Page(Form.CurrentPage());
    return page ? page->Name() : std::string();
}

IVarHost::TRect TVariableHost::ClientRect() {
    const QPoint origin = Form.mapToGlobal(QPoint(0, 0));
    return {origin.x(), origin.y(), Form.width(), Form.height()};
}

IVarHost::TRect TVariableHost::PageArea() {
    const TQVPageList& pages = Form.PageList();
    return {0, 0, pages.width(), pages.height()};
}

std::string TVariableHost::Caption() {
    return Utf8ToCp1252(Form.windowTitle().toStdString());
}

void TVariableHost::SetCaption(const std::string& caption) {
    Form.setWindowTitle(QString::fromStdString(Cp1252ToUtf8(caption)));
}

std::string TVariableHost::AppTitle() {
    return Form.Definition().Settings.Title;
}

IVarHost::TRect TVariableHost::WindowRect() {
    const QRect frame = Form.frameGeometry();
    return {frame.x(), frame.y(), frame.width(), frame.height()};
}

std::string TVariableHost::WindowState() {
    if (Form.isMinimized())
        return "Minimized";
    return Form.isMaximized() ? "Maximized" : "Normal";
}

int TVariableHost::ScreenWidth() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().width() : 0;
}

int TVariableHost::ScreenHeight() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().height() : 0;
}

} // namespace qv
