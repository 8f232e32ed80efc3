#include "objects/inputs/QuarvelEditField.h"

#include "objects/inputs/EditMask.h"
#include "objects/inputs/WholeNumber.h"
#include "system/PathMap.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QTextCursor>
#include <algorithm>

namespace qv {

namespace {

// The most a field without a maximum length takes from its variable.
constexpr int kLongestText = 60000;

// A one-line field hides its selection while another control has the
// focus and shows it again when the focus comes back (a Tab selects all, as
// ever). Meanwhile the selection still counts: scripts run from a click
// elsewhere read it.
class TFieldEdit : public QLineEdit {
public:
    explicit TFieldEdit(QWidget* parent) : QLineEdit(parent) {
        connect(this, &QLineEdit::textChanged, this, [this] {
            if (!hasFocus())
                KeptLength = 0;
        });
    }
    // The selection as the field holds it, focused or not: its start and
    // its length (0 without one).
    int SelectionStart() const {
        return hasSelectedText() || KeptLength == 0 ? selectionStart() : KeptStart;
    }
    int SelectionLength() const { return hasSelectedText() ? selectionLength() : KeptLength; }

protected:
    void focusOutEvent(QFocusEvent* event) override {
        KeptStart = selectionStart();
        KeptLength = selectionLength();
        KeptCaretAtStart = cursorPosition() == KeptStart;
        QLineEdit::focusOutEvent(event);
    }
    void focusInEvent(QFocusEvent* event) override {
        QLineEdit::focusInEvent(event);
        const bool tab =
            event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
        if (KeptLength > 0 && !tab && !hasSelectedText()) {
            if (KeptCaretAtStart)
                setSelection(KeptStart + KeptLength, -KeptLength);
            else
                setSelection(KeptStart, KeptLength);
        }
        KeptLength = 0;
    }

private:
    int KeptStart = -1;
    int KeptLength = 0;
    bool KeptCaretAtStart = false;
};

// A numbers-only field: typing takes digits, pasting takes an integer and
// inserts it as a number (leading zeros dropped); anything else beeps.
class TNumberEdit : public TFieldEdit {
public:
    explicit TNumberEdit(QWidget* parent) : TFieldEdit(parent) {
        setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), this));
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->matches(QKeySequence::Paste))
            PasteNumber();
        else
            TFieldEdit::keyPressEvent(event);
    }
    // The menu's paste takes the same way as the keys'.
    void contextMenuEvent(QContextMenuEvent* event) override {
        QMenu* menu = createStandardContextMenu();
        menu->setAttribute(Qt::WA_DeleteOnClose);
        // The paste item is the one showing the paste keys.
        const QString keys =
            '\t' + QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
        for (QAction* action : menu->actions())
            if (action->objectName() == QLatin1String("edit-paste") ||
                action->text().endsWith(keys)) {
                disconnect(action, &QAction::triggered, nullptr, nullptr);
                connect(action, &QAction::triggered, this, &TNumberEdit::PasteNumber);
            }
        menu->popup(event->globalPos());
    }

private:
    void PasteNumber() {
        const std::string pasted = QGuiApplication::clipboard()->text().trimmed().toStdString();
        long long number = 0;
        if (!ParseWholeNumber(pasted, number)) {
            QApplication::beep();
            return;
        }
        // The validator takes digits only; a pasted negative number is let in.
        const QValidator* digits = validator();
        setValidator(nullptr);
        insert(QString::number(number));
        setValidator(digits);
    }
};

// A field with an input mask. Esc while what is typed does not fill the
// mask brings back the text the field had when editing began; leaving the
// field changed and incomplete reports the invalid value.
class TMaskedEdit : public TFieldEdit {
    Q_OBJECT

public:
    explicit TMaskedEdit(QWidget* parent) : TFieldEdit(parent) {}

signals:
    // The field lost the focus changed, with a value that does not fill the mask.
    void leftInvalid();

protected:
    void focusInEvent(QFocusEvent* event) override {
        Before = text();
        TFieldEdit::focusInEvent(event);
    }
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape && !hasAcceptableInput()) {
            setText(Before);
            event->accept();
            return;
        }
        QLineEdit::keyPressEvent(event);
    }
    void focusOutEvent(QFocusEvent* event) override {
        TFieldEdit::focusOutEvent(event);
        if (text() != Before && !hasAcceptableInput())
            emit leftInvalid();
    }

private:
    QString Before;
};

// A multi-line field with a maximum length: typing and pasting stop at it,
// each line break counting two characters as in the value.
class TLinesEdit : public QPlainTextEdit {
public:
    TLinesEdit(QWidget* parent, int maxLength) : QPlainTextEdit(parent), MaxLength(maxLength) {}

protected:
    void keyPressEvent(QKeyEvent* event) override {
        QString typed = event->text();
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            typed = QStringLiteral("\n");
        const bool inserts = !typed.isEmpty() && (typed[0].isPrint() || typed[0] == '\n') &&
                             !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        if (MaxLength > 0 && inserts && Room() < Length(typed)) {
            QApplication::beep();
            return;
        }
        QPlainTextEdit::keyPressEvent(event);
    }
    void insertFromMimeData(const QMimeData* source) override {
        if (MaxLength <= 0 || !source->hasText()) {
            QPlainTextEdit::insertFromMimeData(source);
            return;
        }
        QString text = source->text();
        text.replace("\r\n", "\n").replace('\r', '\n');
        // Cut to what still fits, never through a line break's two characters.
        int room = Room();
        qsizetype keep = 0;
        for (; keep < text.size(); ++keep) {
            room -= text[keep] == '\n' ? 2 : 1;
            if (room < 0)
                break;
        }
        if (keep < text.size())
            QApplication::beep();
        textCursor().insertText(text.left(keep));
    }

private:
    static int Length(const QString& text) {
        return static_cast<int>(text.size() + text.count('\n') +
                                text.count(QChar::ParagraphSeparator));
    }
    int Room() const {
        return MaxLength - Length(toPlainText()) + Length(textCursor().selectedText());
    }
    int MaxLength;
};

} // namespace

TQuarvelEditField::TQuarvelEditField(TObjectContext* context, QWidget* parent)
    : THostingObj(kObjTypeEntryField, context, parent) {
    FillC = Qt::white;
}

const TPropertyTable& TQuarvelEditField::ClassProperties() {
    static const TObjProperty kOwn[] = {
        // The text is shown once the field is initialised.
        TextField<&TQuarvelEditField::Text>("TEXT="),
        TextField<&TQuarvelEditField::ChangeAction>("OBJACTION="),
        BoolField<&TQuarvelEditField::WordWrap>("WORDWRAP="),
        BoolField<&TQuarvelEditField::ScrollBar>("SCROLLBAR="),
        IntField<&TQuarvelEditField::MaxLength, 0>("EDITLEN="),
        TextField<&TQuarvelEditField::EditMask>("EDITMASK="),
        BoolField<&TQuarvelEditField::MultiLine>("EDITMULTILINE="),
        IntField<&TQuarvelEditField::CharCase>("EDITCASE="),
        // Passwords and numbers take no mask; numbers are no password.
        SetterProperty<TQuarvelEditField>(
            "EDITPASSWORD=", TPropertyKind::Boolean,
            [](TQuarvelEditField& o, const TKeyValue& v) {
                o.Password = v.Bool();
                if (o.Password)
                    o.EditMask.clear();
            },
            [](const TQuarvelEditField& o) { return std::string(o.Password ? "Yes" : "No"); }),
        SetterProperty<TQuarvelEditField>(
            "EDITNUMBER=", TPropertyKind::Boolean,
            [](TQuarvelEditField& o, const TKeyValue& v) {
                o.Number = v.Bool();
                if (o.Number) {
                    o.EditMask.clear();
                    o.Password = false;
                }
            },
            [](const TQuarvelEditField& o) { return std::string(o.Number ? "Yes" : "No"); }),
    };
    static const TPropertyTable table(staticMetaObject, &TQuarvelObj::ClassProperties(),
                                      {FontProperties(), HintProperties(), EnterExitProperties(),
                                       ShortcutProperties(), VarProperties(), kOwn});
    return table;
}

// The inner control is made once the keys are known: single and multi-line
// fields are different controls here.
void TQuarvelEditField::Loaded() {
    if (!EditMask.empty() && !MultiLine && !Number)
        Mask = ConvertEditMask(ToUnicode(EditMask).toStdU16String());
    if (MultiLine) {
        Lines = new TLinesEdit(this, MaxLength);
        Lines->setFrameShape(QFrame::NoFrame);
        Lines->setLineWrapMode(WordWrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
        Lines->setVerticalScrollBarPolicy(ScrollBar ? Qt::ScrollBarAlwaysOn
                                                    : Qt::ScrollBarAlwaysOff);
        Lines->setHorizontalScrollBarPolicy(ScrollBar && !WordWrap ? Qt::ScrollBarAlwaysOn
                                                                   : Qt::ScrollBarAlwaysOff);
        connect(Lines, &QPlainTextEdit::textChanged, this, &TQuarvelEditField::UserEdited);
        AdoptInner(Lines);
    } else {
        if (Number)
            Line = new TNumberEdit(this);
        else if (!Mask.QtMask.empty()) {
            auto* masked = new TMaskedEdit(this);
            connect(masked, &TMaskedEdit::leftInvalid, this, [this] {
                if (Ctx)
                    Ctx->ReportError("Invalid input value. Use ESC to abandon changes.");
            });
            Line = masked;
        } else
            Line = new TFieldEdit(this);
        Line->setFrame(false);
        // Without a maximum a field still holds what a variable can give it,
        // more than the line edit's own limit.
        Line->setMaxLength(MaxLength > 0 ? MaxLength : kLongestText);
        if (Password) {
            Line->setEchoMode(QLineEdit::Password);
            Line->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
        }
        if (!Mask.QtMask.empty())
            Line->setInputMask(QString::fromStdU16String(Mask.QtMask));
        connect(Line, &QLineEdit::textChanged, this, &TQuarvelEditField::UserEdited);
        AdoptInner(Line);
    }
    Inner->setEnabled(Enabled);
    Inner->setAcceptDrops(false);
    Inner->installEventFilter(this);
    FillChanged();
    FontChanged();
}

void TQuarvelEditField::PageEnter() {
    if (Inner)
        Inner->setAcceptDrops(true);
}

void TQuarvelEditField::PageExit() {
    if (Inner)
        Inner->setAcceptDrops(false);
}

// Dropped files replace the text with their names, one a line; dropped text
// goes in where it falls, as the control does it.
bool TQuarvelEditField::eventFilter(QObject* watched, QEvent* event) {
    if (watched != Inner || !Inner->acceptDrops())
        return THostingObj::eventFilter(watched, event);
    if (event->type() != QEvent::DragEnter && event->type() != QEvent::DragMove &&
        event->type() != QEvent::Drop)
        return false;
    auto* drop = static_cast<QDropEvent*>(event);
    QStringList names;
    if (drop->mimeData()->hasUrls())
        for (const QUrl& url : drop->mimeData()->urls())
            if (url.isLocalFile())
                names << QString::fromStdString(HostToWindowsPath(url.toLocalFile().toStdString()));
    if (names.isEmpty())
        return false;
    drop->acceptProposedAction();
    if (event->type() == QEvent::Drop)
        SetEditText(FromUnicode(names.join("\r\n")));
    return true;
}

void TQuarvelEditField::PlaceInner() {
    if (!Inner)
        return;
    if (Lines) {
        THostingObj::PlaceInner();
        return;
    }
    const int h = QFontMetrics(font()).size(0, "Mg").height() + 1;
    Inner->setGeometry(LineW + 4, (height() - h) / 2, std::max(0, width() - 2 * LineW - 5), h);
}

std::string TQuarvelEditField::SelectedText() const {
    if (Lines) {
        QString text = Lines->textCursor().selectedText();
        text.replace(QChar::ParagraphSeparator, "\r\n");
        return FromUnicode(text);
    }
    if (!Line)
        return {};
    // Every one-line field is a TFieldEdit.
    if (Line->hasSelectedText())
        return FromUnicode(Line->selectedText());
    // The kept selection counts in shown positions (a mask's blanks too).
    const auto* field = static_cast<const TFieldEdit*>(Line);
    const QString shown =
        Line->echoMode() == QLineEdit::Normal ? Line->displayText() : Line->text();
    return FromUnicode(shown.mid(field->SelectionStart(), field->SelectionLength()));
}

int TQuarvelEditField::CursorPosition() const {
    if (Lines)
        return Lines->textCursor().selectionEnd() + 1;
    if (!Line)
        return 1;
    const auto* field = static_cast<const TFieldEdit*>(Line);
    if (field->SelectionLength() == 0)
        return Line->cursorPosition() + 1;
    return field->SelectionStart() + field->SelectionLength() + 1;
}

std::string TQuarvelEditField::EditText() const {
    if (Lines) {
        QString text = Lines->toPlainText();
        text.replace('\n', "\r\n");
        return FromUnicode(text);
    }
    if (Line && !Mask.QtMask.empty())
        return FromUnicode(
            QString::fromStdU16String(MaskedValue(Mask, Line->displayText().toStdU16String())));
    return Line ? FromUnicode(Line->text()) : Text;
}

void TQuarvelEditField::SetEditText(const std::string& text) {
    const QString shown = ToUnicode(text);
    if (Lines) {
        QString plain = shown;
        plain.replace("\r\n", "\n").replace('\r', '\n');
        Lines->setPlainText(plain);
        Lines->moveCursor(QTextCursor::End);
    } else if (Line) {
        Line->setText(Mask.QtMask.empty()
                          ? shown
                          : QString::fromStdU16String(MaskInput(shown.toStdU16String())));
        Line->end(false);
    }
}

void TQuarvelEditField::UserEdited() {
    if (Taking)
        return;
    if (CharCase == 1 || CharCase == 2) {
        const QString typed = Line ? Line->text() : Lines->toPlainText();
        const QString cased = CharCase == 1 ? typed.toUpper() : typed.toLower();
        // The new text comes back through this handler.
        if (cased != typed && Line) {
            const int pos = Line->cursorPosition();
            Line->setText(cased);
            Line->setCursorPosition(pos);
            return;
        }
        if (cased != typed && Lines) {
            const int pos = Lines->textCursor().position();
            Lines->setPlainText(cased);
            QTextCursor cursor = Lines->textCursor();
            cursor.setPosition(std::min(pos, static_cast<int>(cased.size())));
            Lines->setTextCursor(cursor);
            return;
        }
    }
    const std::string text = EditText();
    if (!BoundVar.empty() && Ctx) {
        if (Ctx->GetVariable(BoundVar) == text)
            return;
        PublishValue(text);
    }
    if (Ctx && !Ctx->IsClosing())
        FireAction(ChangeAction, kObjEditChange);
}

void TQuarvelEditField::Init() {
    Taking = true;
    SetEditText(Text);
    Taking = false;
    if (!Text.empty())
        PublishValue(EditText());
    else if (Ctx && Ctx->Chained)
        PublishValue("");
}

void TQuarvelEditField::VarChanged(const std::string&, const std::string& value) {
    if (value == EditText())
        return;
    std::string text;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\n' && (i == 0 || value[i - 1] != '\r'))
            text += '\r';
        text += value[i];
        if (value[i] == '\r' && (i + 1 >= value.size() || value[i + 1] != '\n'))
            text += '\n';
    }
    text.resize(std::min(text.size(), size_t(MaxLength > 0 ? MaxLength : kLongestText)));
    Taking = true;
    SetEditText(text);
    Taking = false;
}

} // namespace qv

#include "QuarvelEditField.moc"
