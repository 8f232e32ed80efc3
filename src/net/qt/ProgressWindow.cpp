/*
 * A Qt progress window. TProgressWindow holds at most one TProgressForm: a stay-on-top dialog with
 * a message, a progress bar or a byte-count label in the same place, and a Cancel button. Update
 * shows values from 0 up on the bar and negative values as a byte count, and reports whether
 * cancel was asked. The dialog never closes itself: Cancel, the close box and Escape only set a
 * flag the caller reads through Update, and the caller then calls Close.
 */
#include "net/qt/ProgressWindow.h"

#include "common/CodePage.h"
#include "platform/qt/DialogFont.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

namespace qv {

namespace {

// Texts are taken as Windows-1252 and converted to UTF-8 for Qt.
QString FromAnsi(const std::string& text) {
    return QString::fromStdString(Cp1252ToUtf8(text));
}

constexpr int kBarWidth = 300;
constexpr int kBarHeight = 16;

} // namespace

std::string ByteCountText(int64_t bytes) {
    // The sign is dropped and a comma is placed every three digits from the right: 1234567 gives
    // "1,234,567 bytes", and 999 gives "999 bytes".
    const std::string digits = std::to_string(bytes < 0 ? -bytes : bytes);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return out + " bytes";
}

TProgressForm::TProgressForm(const std::string& caption, const std::string& message,
                             const std::string& cancelCaption, bool showBar, int maximum,
                             const std::optional<QFont>& font)
    : QDialog(nullptr, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint |
                           Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setWindowTitle(FromAnsi(caption));
    // The form is deleted by TProgressWindow::Close, not by Qt when it closes.
    setAttribute(Qt::WA_DeleteOnClose, false);
    if (font)
        setFont(*font);
    Prompt = new QLabel(this);
    // The prompt is bold only when the publication's dialog font is MS Sans Serif.
    if (font && font->family().compare("MS Sans Serif", Qt::CaseInsensitive) == 0) {
        QFont bold = *font;
        bold.setBold(true);
        Prompt->setFont(bold);
    }
    std::string shown = message;
    for (char& c : shown)
        if (c == '|')
            c = '\n';
    Prompt->setText(FromAnsi(shown));
    ByteCount = new QLabel(this);
    ByteCount->hide();
    ProgressBar = new QProgressBar(this);
    // A maximum of 0 or less falls back to 100.
    ProgressBar->setRange(0, maximum > 0 ? maximum : 100);
    ProgressBar->setValue(0);
    ProgressBar->setTextVisible(false);
    ProgressBar->setVisible(showBar);
    ProgressBar->resize(kBarWidth, kBarHeight);
    CancelBtn = new QPushButton(FromAnsi(cancelCaption), this);
    connect(CancelBtn, &QPushButton::clicked, this, [this] {
        // The click only records the request; the busy cursor stays until the caller reacts and
        // closes the window.
        CancelPressed = true;
        CancelBtn->setCursor(Qt::BusyCursor);
    });
    Layout();
}

// Client width = max(bar + 24, prompt + 24); the bar 8 pixels below the
// prompt; the button 12 below the bar, centred; 12 pixels below the button.
void TProgressForm::Layout() {
    Prompt->adjustSize();
    // A 200-pixel prompt gives max(324, 224) = 324. A 400-pixel prompt gives 424, so the bar
    // widens with long text.
    const int width = std::max(kBarWidth + 24, Prompt->width() + 24);
    Prompt->move(12, 12);
    const int barTop = Prompt->geometry().bottom() + 1 + 8;
    ProgressBar->setGeometry(12, barTop, width - 24, kBarHeight);
    ByteCount->setGeometry(12, barTop, width - 24, kBarHeight);
    const QFontMetrics metrics(CancelBtn->font());
    const int buttonWidth = metrics.horizontalAdvance(CancelBtn->text()) + 16;
    // The button is at least 25 pixels high; the width is the caption plus 16.
    const int buttonHeight = std::max(25, metrics.boundingRect('M').height() + 4);
    const int buttonTop = barTop + kBarHeight + 12;
    CancelBtn->setGeometry((width - buttonWidth) / 2, buttonTop, buttonWidth, buttonHeight);
    setFixedSize(width, buttonTop + buttonHeight + 12);
}

bool TProgressForm::UpdateProgress(int64_t value) {
    if (value < 0) {
        ProgressBar->hide();
        ByteCount->setText(QString::fromStdString(ByteCountText(-value)));
        ByteCount->show();
    } else {
        ByteCount->hide();
        ProgressBar->show();
        // Values above the maximum are clamped; for example 130 shows as a full bar at 100.
        ProgressBar->setValue(static_cast<int>(std::min<int64_t>(value, ProgressBar->maximum())));
    }
    // Update also answers false once the application is closing down, so a running request is
    // cancelled on quit.
    return !CancelPressed && !QCoreApplication::closingDown();
}

// Ignoring the event keeps the dialog open; the close box acts like Cancel.
void TProgressForm::closeEvent(QCloseEvent* event) {
    CancelPressed = true;
    event->ignore();
}

// Escape lands here and only marks cancel, without hiding the dialog.
void TProgressForm::reject() {
    CancelPressed = true;
}

void TProgressWindow::Show(const std::string& caption, const std::string& message,
                           const std::string& cancelCaption, bool showBar, int maximum) {
    // A second Show while a form exists is ignored, and the first texts stay.
    if (Window)
        return;
    Window = new TProgressForm(caption, message, cancelCaption, showBar, maximum,
                               Model ? PublicationDialogFont(*Model) : std::nullopt);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        Window->move(area.center() - QPoint(Window->width() / 2, Window->height() / 2));
    }
    Window->show();
    Window->raise();
}

bool TProgressWindow::Update(int64_t value) {
    // With no form open, Update answers true and never cancels.
    return Window ? Window->UpdateProgress(value) : true;
}

void TProgressWindow::Close() {
    if (Window) {
        Window->hide();
        delete Window.data();
    }
}

} // namespace qv
