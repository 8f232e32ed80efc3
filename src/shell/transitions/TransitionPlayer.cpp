#include "shell/transitions/TransitionPlayer.h"

#include "script/qt/PlainEventPump.h"
#include "shell/transitions/TransitionFrames.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPainter>
#include <QRandomGenerator>
#include <QTimer>
#include <memory>
#include <utility>
#include <vector>

namespace qv {

namespace {

IPluginEffects*& PluginEffects() {
    static IPluginEffects* effects = nullptr;
    return effects;
}

// While the effect runs, input aimed at the changing window waits: keys are
// handed on once it is over (a key pressed during a change still counts),
// clicks and the wheel on a page that is changing are dropped. Other
// windows (a box the close asks with) keep theirs; paint and close pass.
class TInputBlock : public QObject {
public:
    explicit TInputBlock(QWidget* window) : Window(window) { qApp->installEventFilter(this); }
    ~TInputBlock() override {
        qApp->removeEventFilter(this);
        for (auto& [receiver, event] : Keys)
            if (receiver)
                QCoreApplication::postEvent(receiver, event.release());
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel: {
            auto* widget = qobject_cast<QWidget*>(watched);
            if (!widget || !Window || widget->window() != Window)
                return false;
            if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)
                Keys.emplace_back(widget, std::unique_ptr<QEvent>(event->clone()));
            return true;
        }
        default:
            return false;
        }
    }

private:
    QPointer<QWidget> Window;
    std::vector<std::pair<QPointer<QObject>, std::unique_ptr<QEvent>>> Keys;
};

} // namespace

bool PauseTransition(int milliseconds, const QPointer<TTransitionOverlay>& overlay,
                     const bool& superseded) {
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    timer.start(milliseconds);
    if (!CurrentPump().WaitUntil([&] { return !timer.isActive() || !overlay || superseded; },
                                 false))
        return false;
    return !overlay.isNull() && !superseded;
}

void SetPluginEffects(IPluginEffects* effects) {
    PluginEffects() = effects;
}

TTransitionOverlay::TTransitionOverlay(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
    setFocusPolicy(Qt::NoFocus);
}

void TTransitionOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(0, 0, Frame);
}

void TTransitionOverlay::mousePressEvent(QMouseEvent* event) {
    event->accept();
}

void TTransitionOverlay::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
}

void TTransitionOverlay::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
}

bool RenderTransition(const TTransitionRequest& request) {
    QWidget* host = request.Host;
    if (!host || request.Area.width() <= 0 || request.Area.height() <= 0)
        return false;
    if (request.Name.isEmpty())
        return false;
    const int effect = EffectIndex(request.Name);
    if (effect < 0)
        return PluginEffects() && PluginEffects()->PlayEffect(request);
    // A change asked for while an effect runs (a timer's action) ends the
    // running effect and shows plainly: the newest picture wins at once.
    static bool running = false;
    static bool superseded = false;
    if (running)
        superseded = true;
    if (effect == kEffectNone || running)
        return false;

    // Without a picture of what is there now, the host paints it off-screen.
    const QImage old = request.Old.isNull() ? host->grab(request.Area).toImage() : request.Old;
    const TTransitionFrames frames(effect, old, request.New, request.Area.size(), request.Direction,
                                   EffectSpeed(request.Speed), request.Region,
                                   QRandomGenerator::global()->generate());
    if (!frames.Animates())
        return false;
    struct TRunning {
        bool& Flag;
        ~TRunning() { Flag = false; }
    } guard{running};
    running = true;
    superseded = false;

    QPointer<TTransitionOverlay> overlay = new TTransitionOverlay(host);
    overlay->setGeometry(request.Area);
    frames.Render(0, overlay->Frame);
    overlay->show();
    overlay->raise();
    TInputBlock block(host->window());

    // Frame k is due once the pauses before it have passed; a frame whose
    // successor is already due is skipped, so a slow machine keeps time.
    QElapsedTimer clock;
    clock.start();
    qint64 due = 0;
    bool cut = false;
    for (int k = 0; k < frames.Count();) {
        while (k + 1 < frames.Count() && clock.elapsed() >= due + frames.Pause(k))
            due += frames.Pause(k++);
        frames.Render(k, overlay->Frame);
        overlay->repaint();
        due += frames.Pause(k++);
        const qint64 wait = due - clock.elapsed();
        if ((wait > 0 && !PauseTransition(int(wait), overlay, superseded)) || superseded) {
            cut = true;
            break;
        }
    }
    if (!overlay)
        return false;
    if (!cut) {
        frames.RenderFinal(overlay->Frame);
        overlay->repaint();
    }
    delete overlay.data();
    return !cut;
}

} // namespace qv
