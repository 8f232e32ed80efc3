// TVariableHost: what the variables ask of the main window: the pages, the
// window's rectangles and caption, the screen size, the error display, and
// the broadcast of every change to the objects that show a variable (and,
// through variableChanged, to whatever else shows one). Once a second it
// refreshes the time variables, and the date variables when the day changes
// or the clock is set.
#pragma once

#include "script/VarHost.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QTime>
#include <QTimer>
#include <initializer_list>
#include <string>

class QWidget;

namespace qv {

class IWindowBoxes;
class TQVPageList;
class TVarStore;
class TObjectContext;
struct TPublicationModel;

class TVariableHost : public QObject, public IVarHost {
    Q_OBJECT

public:
    TVariableHost(TVarStore& vars, TObjectContext& objects, TQVPageList& pages,
                  const TPublicationModel& model, IWindowBoxes& boxes, QWidget& window);

    // "USEUPDATETIMER=": the time and date variables refresh every second.
    void StartUpdateTimer();
    void StopUpdateTimer() { UpdateTimer.stop(); }
    // Objects showing window values take them again.
    void NotifyWindowValues(std::initializer_list<const char*> names);

    // IVarHost
    void NotifyVariableChanged(const std::string& bracketedName, const std::string& value) override;
    void ShowError(const std::string& text) override;
    int PageCount() override;
    int CurrentPageIndex() override;
    std::string PageTitle() override;
    TRect ClientRect() override;
    TRect PageArea() override;
    std::string Caption() override;
    void SetCaption(const std::string& caption) override;
    std::string AppTitle() override;
    TRect WindowRect() override;
    std::string WindowState() override;
    int ScreenWidth() override;
    int ScreenHeight() override;
    std::string FocusedObject() override;

signals:
    // A variable changed, for what shows it beside the page objects (which
    // are told right after).
    void variableChanged(const std::string& bracketedName, const std::string& value);

private:
    void UpdateTimerTimer();

    TVarStore& Vars;
    TObjectContext& Objects;
    TQVPageList& Pages;
    const TPublicationModel& Model;
    IWindowBoxes& Boxes;
    QWidget& Window;
    QTimer UpdateTimer;
    QTime LastTick;
    // The wall clock against a steady one: a jump means the clock was set.
    QDateTime LastTickWall;
    QElapsedTimer TickClock;
};

} // namespace qv
