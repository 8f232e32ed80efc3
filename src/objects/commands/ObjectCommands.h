// The object commands of the action language: scripts show, hide, enable,
// place, recolour, re-caption and query page objects and drive lists, track
// bars, pictures, animations, timers, articles and players. The window
// supplies the lookup and what only it knows through IObjectCommandHost.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <string>
#include <string_view>

class QWidget;

namespace qv {

class TActionEngine;
class TActionEval;
class TQuarvelObj;

// Where a command found its object: the surface it lies on (a page or the
// surface of a custom window).
struct TObjectPlace {
    QWidget* Surface = nullptr;
    bool Floating = false;
};

// What the object commands ask of the window that shows the objects.
class IObjectCommandHost {
public:
    virtual ~IObjectCommandHost() = default;
    // The object of that name, custom windows first, then the pages;
    // `place` receives where it lies. Null when there is none.
    virtual TQuarvelObj* FindObject(std::string_view name, TObjectPlace& place) = 0;
    // The corner of the page area on `surface`: page objects are placed
    // relative to it.
    virtual QPoint PageOrigin(const QWidget* surface) const = 0;
    // The window that holds `surface` becomes the active window.
    virtual void Activate(QWidget* surface) = 0;
    // Shows the page that holds `surface` through page navigation, unless it
    // is shown or is the master page.
    virtual void ShowPageOf(TActionEval& run, QWidget* surface) = 0;
    // Draws the change of `rect` (in `surface`'s coordinates) from `before`
    // to `after` with a transition effect.
    virtual void PlayTransition(QWidget* surface, QRect rect, const std::string& effect,
                                const std::string& speed, const QImage& before,
                                const QImage& after) = 0;
};

// The commands ask `host`, which outlives the engine's handlers.
void RegisterObjectCommands(TActionEngine& engine, IObjectCommandHost& host);

// Paints `rect` of `surface` now, without an effect.
void DrawChangeAtOnce(QWidget* surface, QRect rect);

// The report for an object name that finds nothing.
std::string NoSuchObjectText(std::string_view name);

} // namespace qv
