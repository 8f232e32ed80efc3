// The main window's side of the objects and of the object commands: where
// objects are found, the files they read, and what only the window knows
// (the page area, the pages, activation, whether it closes). Long work of the
// objects is told through a signal, which the window shows in its progress
// window.
#pragma once

#include "objects/QuarvelObj.h"
#include "objects/commands/ObjectCommands.h"
#include "shell/host/WindowServices.h"

#include <QObject>
#include <functional>

namespace qv {

class TActionEngine;
class TEmbeddedStore;
class TQVPageList;

class TObjectHost : public QObject, public IObjectCommandHost, public IObjectWindow {
    Q_OBJECT

public:
    TObjectHost(const TQVPageList& pages, IPageNavigator& navigator, TEmbeddedStore& store,
                IWindowBoxes& boxes, const IWindowState& state);

    void RegisterCommands(TActionEngine& engine);

    // Plays the transitions of objects shown and hidden with an effect; a
    // test seam, so that a test can see the images a transition is handed.
    std::function<void(QWidget* surface, QRect rect, const std::string& effect,
                       const std::string& speed, const QImage& before, const QImage& after)>
        Transitions;

    // IObjectCommandHost
    TQuarvelObj* FindObject(std::string_view name, TObjectPlace& place) override;
    QPoint PageOrigin(const QWidget* surface) const override;
    void Activate(QWidget* surface) override;
    void ShowPageOf(TActionEval& run, QWidget* surface) override;
    void PlayTransition(QWidget* surface, QRect rect, const std::string& effect,
                        const std::string& speed, const QImage& before,
                        const QImage& after) override;

    // IObjectWindow
    bool LoadFile(const std::string& file, std::string& bytes) override;
    bool Closing() const override;
    void ShowError(const std::string& text) override;
    void ShowPageOf(QWidget* widget) override;
    void ReportProgress(int done, int total) override;

signals:
    // Long work of an object made `done` of its `total` steps.
    void progressed(int done, int total);

private:
    const TQVPageList& Pages;
    IPageNavigator& Navigator;
    TEmbeddedStore& Store;
    IWindowBoxes& Boxes;
    const IWindowState& State;
};

} // namespace qv
