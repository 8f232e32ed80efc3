#include "shell/window/KeyPreview.h"

#include "objects/QuarvelObj.h"
#include "platform/qt/KeyCodes.h"
#include "script/ActionEval.h"
#include "shell/app/RunMode.h"
#include "shell/host/WindowServices.h"
#include "shell/pages/QVPageList.h"
#include "shell/pages/QuarvelBackground.h"
#include "store/Definition.h"
#include "system/Registry.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace qv {

namespace {

// Edit fields keep Escape, Home and End for themselves.
bool IsEditField(const QWidget* widget) {
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget) ||
           qobject_cast<const QPlainTextEdit*>(widget);
}

constexpr std::string_view kPolicyKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\System";
constexpr std::string_view kTaskMgrValue = "DisableTaskMgr";

void WriteTaskMgrSwitch(uint32_t value) {
    Registry().SetValue(TRegRoot::CurrentUser, kPolicyKey, kTaskMgrValue, TRegType::Number, {},
                        value);
}

} // namespace

TKeyPreview::TKeyPreview(QWidget& window, const TPublicationModel& model, const TQVPageList& pages,
                         const IWindowState& state, IActionHost& actions, ICloseRequests& closer,
                         IHelpOpener& help)
    : Window(window), Model(model), Pages(pages), State(state), Actions(actions), Closer(closer),
      Help(help) {}

TKeyPreview::~TKeyPreview() {
    Uninstall();
}

void TKeyPreview::Install() {
    qApp->installEventFilter(this);
}

void TKeyPreview::Uninstall() {
    if (qApp)
        qApp->removeEventFilter(this);
    if (PointerHidden) {
        QGuiApplication::restoreOverrideCursor();
        PointerHidden = false;
    }
}

// No desktop here reads the task manager switch; it is still set in our
// registry, where scripts that look for it find it.
void TKeyPreview::BlockKeys() {
    const TPublicationSettings& s = Model.Settings;
    if (s.NoCtrlAltDel || ProcessEntry().RunMode.Mode == kRunSaverShow) {
        KeyGrab.GrabTaskSwitch();
        if (!SavedTaskMgrSwitch) {
            const TRegValue* old =
                Registry().FindValue(TRegRoot::CurrentUser, kPolicyKey, kTaskMgrValue);
            SavedTaskMgrSwitch = old && old->Type == TRegType::Number ? old->Number : 0;
            WriteTaskMgrSwitch(1);
        }
    }
    if (s.NoPrintScrn)
        KeyGrab.GrabPrintScreen();
}

void TKeyPreview::HidePointer() {
    if (PointerHidden)
        return;
    QGuiApplication::setOverrideCursor(Qt::BlankCursor);
    PointerHidden = true;
}

void TKeyPreview::Release() {
    KeyGrab.ReleaseAll();
    if (SavedTaskMgrSwitch) {
        WriteTaskMgrSwitch(*SavedTaskMgrSwitch);
        SavedTaskMgrSwitch.reset();
    }
    if (PointerHidden) {
        QGuiApplication::restoreOverrideCursor();
        PointerHidden = false;
    }
    SaverMouseRect.reset();
}

bool TKeyPreview::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (Model.Settings.MouseExit && SaverInputEnds(watched, event))
        return true;
    if (type == QEvent::Wheel && watched->isWidgetType()) {
        // The control under the pointer takes the focus with the wheel.
        auto* widget = static_cast<QWidget*>(watched);
        if (widget->window() == &Window && !widget->hasFocus() &&
            (widget->focusPolicy() & Qt::ClickFocus))
            widget->setFocus(Qt::MouseFocusReason);
        return false;
    }
    const bool input = type == QEvent::KeyPress || type == QEvent::MouseMove ||
                       type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
                       type == QEvent::MouseButtonDblClick;
    if (!input || !watched->isWidgetType())
        return false;
    Actions.RestartInactivityTimer();
    if (type != QEvent::KeyPress || static_cast<QWidget*>(watched)->window() != &Window)
        return false;
    return HandleKey(static_cast<QKeyEvent*>(event));
}

// A screen saver with mouse exit ends at a key, a click, or a move of the
// pointer past the pixels around where it first was.
bool TKeyPreview::SaverInputEnds(QObject* watched, QEvent* event) {
    if (!State.IsCreated() || State.ShuttingDown() || State.FirstPaintPending() ||
        !watched->isWidgetType())
        return false;
    bool ends = false;
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        ends = true;
        break;
    case QEvent::MouseMove: {
        const QPoint at = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        if (!SaverMouseRect)
            SaverMouseRect = QRect(at.x() - 1, at.y() - 1, 2, 2);
        else
            ends = !SaverMouseRect->contains(at);
        break;
    }
    default:
        return false;
    }
    if (ends)
        QMetaObject::invokeMethod(
            &Window, [this] { Closer.CloseWith(kCloseWindows); }, Qt::QueuedConnection);
    return ends;
}

// Escape closes, the page keys post a page change so that it happens with
// the page change and exit actions.
bool TKeyPreview::HandleKey(QKeyEvent* key) {
    const TPublicationSettings& s = Model.Settings;
    const QWidget* focus = QApplication::focusWidget();
    const bool editing = IsEditField(focus);
    if (key->key() == Qt::Key_Escape) {
        if (editing)
            return false;
        if (s.AllowEsc || ProcessEntry().RunMode.Mode != kRunNormal) {
            QMetaObject::invokeMethod(
                &Window, [this] { Closer.CloseWith(kCloseWindows); }, Qt::QueuedConnection);
            return true;
        }
        return false;
    }
    if (State.FirstPaintPending() || State.ShuttingDown())
        return false;
    if (key->key() == Qt::Key_F1 && !s.HelpFile.empty() && key->modifiers() == Qt::NoModifier) {
        Help.OpenHelp({});
        return true;
    }
    if (!s.AllowPageUpDn)
        return OfferShortcut(key);
    const int current = Pages.PageIndex();
    const int last = Pages.PageCount() - 1;
    int target = -1;
    switch (key->key()) {
    case Qt::Key_PageUp:
        target = current > 1 ? current - 1 : -1;
        break;
    case Qt::Key_PageDown:
        target = current < last ? current + 1 : -1;
        break;
    case Qt::Key_Home:
        if (editing)
            return false;
        target = current != 1 && last >= 1 ? 1 : -1;
        break;
    case Qt::Key_End:
        if (editing)
            return false;
        target = current != last && last >= 1 ? last : -1;
        break;
    default:
        return OfferShortcut(key);
    }
    if (target >= 1)
        Actions.PostPageChange(target);
    return true;
}

// A key nothing else took may be an object's shortcut: the current page's
// objects are asked first, then the master page's when the page shows it.
bool TKeyPreview::OfferShortcut(QKeyEvent* key) {
    const int value = ShortcutOf(*key);
    if (value == 0 || key->isAutoRepeat())
        return false;
    const QWidget* focus = QApplication::focusWidget();
    if ((value & 0xFF) == 0x0D && qobject_cast<const QPlainTextEdit*>(focus))
        return false; // Enter belongs to a multi-line field
    // What is typed into a field is the field's, unless it is a command key.
    const bool commandKey = (value & (kShortcutCtrl | kShortcutAlt)) ||
                            ((value & 0xFF) >= 0x70 && (value & 0xFF) <= 0x87);
    if (IsEditField(focus) && !commandKey)
        return false;
    TQVPage* page = Pages.Page(Pages.PageIndex());
    if (!page)
        return false;
    const bool master = Pages.PageIndex() >= 1 && page->Surface()->ShowMasterPage;
    TQuarvelObj* object = FindShortcutIn(page->Surface(), value);
    if (!object && master)
        object = FindShortcutIn(Pages.Page(0)->Surface(), value);
    // Alt with the letter a button's caption marks clicks it, as in dialogs.
    if (!object && (value & ~0xFF) == kShortcutAlt) {
        object = FindAccessKeyIn(page->Surface(), value & 0xFF);
        if (!object && master)
            object = FindAccessKeyIn(Pages.Page(0)->Surface(), value & 0xFF);
    }
    return object && object->TakeShortcut();
}

} // namespace qv
