// The object commands of the action language: scripts show, hide, enable,
// place, recolour, re-caption and query page objects and drive lists, track
// bars, pictures, animations, timers, articles and players. The window
// supplies the lookup and what only it knows through TObjectCommandHost.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <functional>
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

struct TObjectCommandHost {
    // The object of that name, custom windows first, then the pages.
    std::function<TQuarvelObj*(std::string_view name, TObjectPlace& place)> Find;
    // The corner of the page area on `surface`: page objects are placed
    // relative to it.
    std::function<QPoint(const QWidget* surface)> PageOrigin;
    // The window that holds `surface` becomes the active window.
    std::function<void(QWidget* surface)> Activate;
    // Shows the page that holds `surface` through page navigation, unless it
    // is shown or is the master page.
    std::function<void(TActionEval& run, QWidget* surface)> ShowPageOf;
    // Draws the change of `rect` (in `surface`'s coordinates) from `before`
    // to `after` with a transition effect. Without it the change shows at
    // once (DrawChangeAtOnce).
    std::function<void(QWidget* surface, QRect rect, const std::string& effect,
                       const std::string& speed, const QImage& before, const QImage& after)>
        PlayTransition;
    // Bracket every change of what the window shows (cartoon players pause).
    std::function<void()> SuspendCartoons, ResumeCartoons;
};

void RegisterObjectCommands(TActionEngine& engine, TObjectCommandHost& host);

// Paints `rect` of `surface` now, without an effect.
void DrawChangeAtOnce(QWidget* surface, QRect rect);

// The report for an object name that finds nothing.
std::string NoSuchObjectText(std::string_view name);

} // namespace qv
