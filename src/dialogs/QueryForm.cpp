/*
 * Builds and runs the message boxes and input boxes. ShowQueryForm lets an installed responder
 * answer; where boxes cannot show it prints the title and text on stderr and answers 0. Otherwise
 * it restores a minimised owner, creates a TQueryBox with the request's title and font, forces the
 * arrow pointer while the box is up, and lays the box out with LayOutEntry when the request
 * carries an entry or with LayOutQuery otherwise, both placing widgets at fixed positions computed
 * from font metrics. Buttons end the box with their 1-based number; after OK the typed text is
 * written back to the entry.
 */
#include "dialogs/QueryForm.h"

#include "common/CodePage.h"
#include "common/ServiceSlot.h"
#include "dialogs/ModalRun.h"
#include "platform/qt/AnsiText.h"
#include "platform/qt/Headless.h"

#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <algorithm>
#include <cstdio>
#include <utility>

namespace qv {

namespace {

TServiceSlot<TQueryResponder>& ResponderSlot() {
    static TServiceSlot<TQueryResponder> slot;
    return slot;
}

TQueryResponder& Responder() {
    return ResponderSlot().Get();
}

// Set through ShowBoxesWithoutScreen; true lets boxes show even on a headless platform.
bool& ShownWithoutScreen() {
    static bool shown = false;
    return shown;
}

// "|", CR and CR LF all break lines.
QString ShownText(const std::string& text) {
    // Example: "a|b\r\nc" becomes "a\nb\nc"; a CR LF pair gives one break, and a lone LF is kept
    // as it is.
    std::string plain;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '|') {
            plain += '\n';
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            plain += text[i];
        }
    }
    return FromAnsi(plain);
}

// The runtime's own icons: a warning sign for boxes that only inform, a
// question mark for boxes that ask.
QPixmap BuiltInIcon(bool ask) {
    QPixmap icon(32, 32);
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(ask ? QColor(0, 96, 192) : QColor(255, 204, 0));
    // The circle is inset by 1.5 so that the 1-pixel pen stays inside the 32x32 image.
    p.drawEllipse(QRectF(1.5, 1.5, 29, 29));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(22);
    font.setBold(true);
    p.setFont(font);
    p.setPen(ask ? Qt::white : Qt::black);
    p.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter,
               ask ? QStringLiteral("?") : QStringLiteral("!"));
    return icon;
}

int ButtonHeight(const QFontMetrics& fm) {
    // At least 25 pixels, taller with large fonts.
    return std::max(25, fm.height() + 4);
}

// The part of the screen a box may use.
QRect ScreenArea(QWidget* parent) {
    QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

class TQueryBox : public QDialog {
public:
    explicit TQueryBox(QWidget* parent) : QDialog(parent) {
        // CustomizeWindowHint keeps only the title and close button on the box's frame.
        setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                       Qt::WindowCloseButtonHint);
    }

protected:
    void showEvent(QShowEvent* event) override {
        QDialog::showEvent(event);
        // Raised and activated on show so that the box comes to the front.
        raise();
        activateWindow();
    }
};

// The message, its picture and one button per caption, laid out around the
// text: the box is as wide as the text or the buttons, and a text wider than
// the screen wraps (a text taller than it scrolls).
void LayOutQuery(QDialog& box, const TQueryRequest& request, const QFontMetrics& fm) {
    const int buttonHeight = ButtonHeight(fm);
    std::vector<QString> captions;
    int buttonWidth = 45;
    for (const std::string& caption : request.Buttons) {
        // Captions beyond kMaxQueryButtons are dropped; every button shares one width, at least 45
        // and the widest caption plus 16.
        if (captions.size() == kMaxQueryButtons)
            break;
        captions.push_back(FromAnsi(caption));
        buttonWidth = std::max(buttonWidth, fm.horizontalAdvance(captions.back()) + 16);
    }
    // Two or more buttons make the box a question, which picks the question-mark icon.
    const bool ask = captions.size() >= 2;

    auto* image = new QLabel(&box);
    image->setObjectName(QStringLiteral("ImagePanel"));
    const QPixmap picture =
        request.Picture.isNull() ? BuiltInIcon(ask) : QPixmap::fromImage(request.Picture);
    image->setPixmap(picture);
    QRect imageRect(12, 16, picture.width(), picture.height());

    const QString text = ShownText(request.Text);
    const QRect screen = ScreenArea(box.parentWidget());
    const int frame = 16; // the window's frame and a margin around it
    // Example: a 32-pixel icon at x=12 ends at 43, so the prompt starts at 52.
    QRect prompt(imageRect.right() + 1 + 8, 14, 0, 0);
    QRect measured = fm.boundingRect(QRect(0, 0, 1 << 20, 1 << 20), Qt::TextExpandTabs, text);
    bool wrap = false;
    // Example: a 1024-wide screen and a 1000-pixel line give 52+1000+12 > 1008, so the text wraps
    // at max(50, 1024-16-52-12)=944.
    if (prompt.left() + measured.width() + 12 > screen.width() - frame) {
        wrap = true;
        const int width = std::max(50, screen.width() - frame - prompt.left() - 12);
        measured = fm.boundingRect(QRect(0, 0, width, 1 << 20),
                                   Qt::TextWordWrap | Qt::TextExpandTabs, text);
        // The wrap width is kept even when the wrapped lines are narrower, so the label wraps
        // exactly where it was measured.
        measured.setWidth(width);
    }
    prompt.setSize(measured.size());
    // Taller than the screen: the text scrolls inside the box.
    const int chrome = 24 + buttonHeight + 16 + 48;
    // Example: a 768-high screen and 25-pixel buttons leave 768-113=655 pixels for the text, never
    // fewer than three lines.
    const int maxPromptHeight = std::max(fm.height() * 3, screen.height() - chrome);
    const bool scroll = prompt.height() > maxPromptHeight;
    QRect promptFrame = prompt;
    if (scroll)
        promptFrame.setSize(
            QSize(prompt.width() + box.style()->pixelMetric(QStyle::PM_ScrollBarExtent),
                  maxPromptHeight));
    // The shorter of icon and text is centred vertically against the taller one.
    if (promptFrame.height() < imageRect.height())
        promptFrame.moveTop(imageRect.top() + imageRect.height() / 2 - promptFrame.height() / 2);
    else
        imageRect.moveTop(promptFrame.height() / 2 - imageRect.height() / 2 + 16);

    const int bottom = std::max(imageRect.bottom() + 1, promptFrame.bottom() + 1);
    int extent = 0;
    int clientHeight = bottom + 16;
    std::vector<QPushButton*> buttons;
    if (!captions.empty()) {
        // The buttons sit 24 pixels below the taller of icon and text, with 16 below them; without
        // buttons only the 16-pixel margin remains.
        clientHeight = bottom + 24 + buttonHeight + 16;
        int left = 12;
        for (size_t i = 0; i < captions.size(); ++i) {
            auto* button = new QPushButton(captions[i], &box);
            button->setObjectName(QStringLiteral("Button%1").arg(i + 1));
            button->setGeometry(left, bottom + 24, buttonWidth, buttonHeight);
            button->setAutoDefault(false);
            const int answer = static_cast<int>(i) + 1;
            QObject::connect(button, &QPushButton::clicked, &box,
                             [&box, answer] { box.done(answer); });
            buttons.push_back(button);
            left += buttonWidth + 8;
        }
        // Example: three 75-pixel buttons leave left at 12+3×83=261, so the row needs
        // 261-8+12=265.
        extent = left - 8 + 12;
        // With auto-default off on every button, Enter always picks the first.
        buttons.front()->setDefault(true);
    }
    const int textExtent = promptFrame.right() + 1 + 12;
    const int clientWidth = std::max(extent, textExtent);
    // The narrower of the text block and the button row is centred in the box's width.
    if (textExtent < clientWidth) {
        const int shift = (clientWidth - textExtent) / 2;
        imageRect.translate(shift, 0);
        promptFrame.translate(shift, 0);
    } else if (!buttons.empty() && extent < clientWidth) {
        const int shift = clientWidth / 2 - extent / 2;
        for (QPushButton* button : buttons)
            button->move(button->x() + shift, button->y());
    }
    image->setGeometry(imageRect);

    auto* label = new QLabel(text, &box);
    label->setObjectName(QStringLiteral("Prompt"));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wrap);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    if (scroll) {
        auto* area = new QScrollArea(&box);
        area->setFrameShape(QFrame::NoFrame);
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The label keeps the full text size inside a frameless scroll area that scrolls only
        // vertically.
        label->setFixedSize(prompt.size());
        area->setWidget(label);
        area->setGeometry(promptFrame);
    } else {
        label->setGeometry(promptFrame);
    }
    box.setFixedSize(clientWidth, clientHeight);
    if (!buttons.empty())
        buttons.front()->setFocus();
}

// A text line under the message, with OK and Cancel: the input box, and the
// password entry (a padlock beside the message, the prompt beside the line,
// bullets for what is typed, OK only once something is typed).
QLineEdit* LayOutEntry(QDialog& box, const TQueryRequest& request, const QFontMetrics& fm) {
    const int buttonHeight = ButtonHeight(fm);
    // OK and Cancel take the first two captions, empty when absent, and share the wider caption's
    // width.
    const QString ok = FromAnsi(request.Buttons.size() > 0 ? request.Buttons[0] : "");
    const QString cancel = FromAnsi(request.Buttons.size() > 1 ? request.Buttons[1] : "");
    const int buttonWidth = std::max(fm.horizontalAdvance(ok), fm.horizontalAdvance(cancel)) + 16;

    int top = 12;
    int clientWidth = 0;
    auto* message = new QLabel(ShownText(request.Text), &box);
    message->setObjectName(QStringLiteral("Prompt"));
    message->setTextFormat(Qt::PlainText);
    message->adjustSize();
    if (request.SecretEntry) {
        auto* lock = new QLabel(&box);
        lock->setObjectName(QStringLiteral("LockImage"));
        lock->setPixmap(request.Picture.isNull() ? BuiltInIcon(false)
                                                 : QPixmap::fromImage(request.Picture));
        // The lock is at least 32 pixels high and as tall as the message, which sits to its right
        // at x=52.
        const int lockHeight = std::max(32, message->height());
        lock->setGeometry(12, 12, 32, lockHeight);
        lock->setAlignment(Qt::AlignCenter);
        message->move(52, 12);
        top = 12 + lockHeight + 18;
        clientWidth = 32 + message->width() + 32;
    } else {
        message->move(12, 12);
        top = message->y() + message->height() + 8;
        // The plain input box is at least 293 pixels wide.
        clientWidth = std::max(269 + 24, message->width() + 24);
    }

    auto* edit = new QLineEdit(FromAnsi(request.Entry ? *request.Entry : std::string()), &box);
    edit->setObjectName(QStringLiteral("EditBox"));
    QLabel* prompt = nullptr;
    if (request.SecretEntry) {
        edit->setEchoMode(QLineEdit::Password);
        edit->setFixedWidth(145);
        prompt = new QLabel(FromAnsi(request.EntryPrompt), &box);
        prompt->adjustSize();
        // The width fits the message, the prompt-and-line row and both buttons; that row is then
        // centred.
        clientWidth =
            std::max({clientWidth, prompt->width() + edit->width() + 4 + 24, 2 * buttonWidth + 24});
        const int block = prompt->width() + 4 + edit->width();
        prompt->move(clientWidth / 2 - block / 2,
                     top + (edit->sizeHint().height() - prompt->height()) / 2);
        edit->setGeometry(prompt->x() + prompt->width() + 4, top, edit->width(),
                          edit->sizeHint().height());
    } else {
        edit->setGeometry(12, top, clientWidth - 24, edit->sizeHint().height());
    }
    // The password entry leaves 12 more pixels above its buttons.
    const int buttonTop = edit->y() + edit->height() + 12 + (request.SecretEntry ? 12 : 0);
    auto* okButton = new QPushButton(ok, &box);
    okButton->setObjectName(QStringLiteral("OKBtn"));
    // The two buttons sit as a centred pair, 8 pixels apart.
    okButton->setGeometry(clientWidth / 2 - buttonWidth - 4, buttonTop, buttonWidth, buttonHeight);
    okButton->setDefault(true);
    auto* cancelButton = new QPushButton(cancel, &box);
    cancelButton->setObjectName(QStringLiteral("CancelBtn"));
    cancelButton->setGeometry(clientWidth / 2 + 4, buttonTop, buttonWidth, buttonHeight);
    cancelButton->setAutoDefault(false);
    // OK answers 1 and Cancel 2, the numbers ShowQueryForm checks before writing back the entry.
    QObject::connect(okButton, &QPushButton::clicked, &box, [&box] { box.done(1); });
    QObject::connect(cancelButton, &QPushButton::clicked, &box, [&box] { box.done(2); });
    if (request.SecretEntry) {
        // OK stays disabled while the password line is empty.
        okButton->setEnabled(!edit->text().isEmpty());
        QObject::connect(edit, &QLineEdit::textChanged, okButton, [okButton](const QString& typed) {
            okButton->setEnabled(!typed.isEmpty());
        });
    }
    box.setFixedSize(clientWidth, buttonTop + buttonHeight + 12);
    edit->setFocus();
    // Selecting the starting text lets the first keystroke replace it.
    edit->selectAll();
    return edit;
}

} // namespace

void SetQueryResponder(TQueryResponder responder) {
    Responder() = std::move(responder);
}

TQueryResponder* InstallQueryResponder(TQueryResponder* responder) {
    return ResponderSlot().Install(responder);
}

void ShowBoxesWithoutScreen(bool shown) {
    ShownWithoutScreen() = shown;
}

bool BoxesCanShow() {
    // Boxes need a QApplication and either a screen or the permission set by
    // ShowBoxesWithoutScreen.
    return qApp && (ShownWithoutScreen() || !HeadlessPlatform());
}

QFont DefaultDialogFont() {
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSize(8);
    font.setBold(true);
    return font;
}

int ShowQueryForm(QWidget* parent, const TQueryRequest& request) {
    // A responder's answer is returned unchanged, and no box is built.
    if (Responder())
        return Responder()(request);
    if (!BoxesCanShow()) {
        // With nobody to answer, the title and text go to stderr and the answer is 0.
        std::fprintf(stderr, "%s: %s\n", Cp1252ToUtf8(request.Title).c_str(),
                     ShownText(request.Text).toUtf8().constData());
        return 0;
    }
    // A box asked for while the application is minimised brings it back.
    if (QWidget* top = parent ? parent->window() : nullptr; top && top->isMinimized())
        top->showNormal();
    // Without a parent the box belongs to the active window, if any.
    if (!parent)
        parent = QApplication::activeWindow();
    TQueryBox box(parent);
    box.setObjectName(request.Entry ? QStringLiteral("InputBox") : QStringLiteral("QueryForm"));
    box.setWindowTitle(FromAnsi(request.Title));
    box.setFont(request.Font ? *request.Font : DefaultDialogFont());
    // The pointer shows while the box is up, even where the publication hides it.
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    // Its destructor restores the cursor on every way out of this function.
    struct TRestoreCursor {
        ~TRestoreCursor() { QApplication::restoreOverrideCursor(); }
    } restoreCursor;
    const QFontMetrics fm(box.font());
    QLineEdit* entry = nullptr;
    if (request.Entry)
        entry = LayOutEntry(box, request, fm);
    else
        LayOutQuery(box, request, fm);
    const int result = RunModal(box);
    // Only OK (result 1) writes the edited text back, converted to CP1252.
    if (entry && result == 1)
        *request.Entry = Utf8ToCp1252(entry->text().toStdString());
    // Any result not above 0 becomes 0.
    return result > 0 ? result : 0;
}

} // namespace qv
