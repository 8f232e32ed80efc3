/*
 * Shows the content objects: text objects, articles, pictures and animators, and placeholder
 * panels for the browser, media player and Flash. Each ApplyTypeKey maps numbered setting codes
 * onto fields and returns true when it used the key, otherwise passing it to a parent class or
 * ApplyCommonKey. Articles and pictures read those fields in Loaded to build their child widgets
 * (a QPlainTextEdit, or a QScrollArea holding a pre-rendered QLabel). Pictures draw through the
 * shared Shown object according to PaintMode, and mouse dragging moves them by the Pan offset.
 * RichTextToPlain reduces rich text for both text objects and articles.
 */
#include "objects/QuarvelViews.h"

#include "imaging/PictureCache.h"
#include "script/Vars.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <cctype>

namespace qv {

// ---------------------------------------------------------------------------
// Rich text as plain text

namespace {

// Destinations whose contents are never text.
bool SkippedDestination(std::string_view word) {
    for (const char* name : {"fonttbl", "colortbl", "stylesheet", "info", "pict", "object",
                             "header", "footer", "listtable", "listoverridetable", "rsidtbl",
                             "generator", "themedata", "datastore", "latentstyles"})
        if (word == name)
            return true;
    return false;
}

// Gives 0 to 15 for a hex digit of either case and -1 for anything else; for example 'B' is
// lowered to 'b' and gives 11.
int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

} // namespace

// Only input beginning with "{\rtf" is parsed; anything else comes back unchanged. The text is
// read in one pass, one character or control sequence at a time.
std::string RichTextToPlain(const std::string& text) {
    if (text.rfind("{\\rtf", 0) != 0)
        return text;
    std::string out;
    // Depth of each group and whether it is skipped.
    std::vector<bool> skip{false};
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '{') {
            // A group opened by "{\*" is an ignorable destination, and a group nested in a skipped
            // group is skipped too.
            const bool starred = text.compare(i + 1, 2, "\\*") == 0;
            skip.push_back(skip.back() || starred);
            continue;
        }
        if (c == '}') {
            if (skip.size() > 1)
                skip.pop_back();
            continue;
        }
        // Raw line breaks in the source are not text: only \par and \line produce breaks.
        if (c == '\r' || c == '\n')
            continue;
        if (c != '\\') {
            if (!skip.back())
                out += c;
            continue;
        }
        // A lone backslash at the very end stops the scan.
        if (i + 1 >= text.size())
            break;
        const char next = text[i + 1];
        // \'hh gives one byte from two hex digits, for example \'e9 gives 14*16+9 = 233. The three
        // characters after the backslash are consumed even when a digit is invalid, in which case
        // nothing is written.
        if (next == '\'' && i + 3 < text.size()) {
            const int hi = HexValue(text[i + 2]), lo = HexValue(text[i + 3]);
            if (hi >= 0 && lo >= 0 && !skip.back())
                out += static_cast<char>(hi * 16 + lo);
            i += 3;
            continue;
        }
        // Control symbols: \\, \{ and \} write the escaped character, and any other symbol such as
        // \~ is dropped. Both characters are consumed.
        if (!std::isalpha(static_cast<unsigned char>(next))) {
            if (!skip.back() && (next == '\\' || next == '{' || next == '}'))
                out += next;
            ++i;
            continue;
        }
        // Control word: a run of letters, then an optional parameter with an optional minus sign,
        // then one delimiting space. For example, in "\fs24 Hi" the word is "fs" and end lands on
        // 'H'.
        size_t end = i + 1;
        while (end < text.size() && std::isalpha(static_cast<unsigned char>(text[end])))
            ++end;
        const std::string_view word(text.data() + i + 1, end - i - 1);
        if (end < text.size() &&
            (text[end] == '-' || std::isdigit(static_cast<unsigned char>(text[end])))) {
            ++end;
            while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])))
                ++end;
        }
        if (end < text.size() && text[end] == ' ')
            ++end;
        // The loop's ++i moves on to end itself.
        i = end - 1;
        // A destination word skips the rest of the current group. \par and \line become CRLF and
        // \tab becomes a tab; every other word is ignored.
        if (SkippedDestination(word))
            skip.back() = true;
        else if (!skip.back() && (word == "par" || word == "line"))
            out += "\r\n";
        else if (!skip.back() && word == "tab")
            out += '\t';
    }
    // Trailing breaks are trimmed, so a closing \par leaves no empty last line.
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

// ---------------------------------------------------------------------------
// Text objects

TQuarvelText::TQuarvelText(TObjectContext* context, QWidget* parent)
    : TQuarvelDragObj(8, context, parent) {}

bool TQuarvelText::ApplyTypeKey(const TKeyValue& key) {
    // Code 26 is the text and 301/302 are the inner margins. Other codes go to the font and
    // enter/exit keys first, then to the drag object's keys.
    switch (key.Code) {
    case 26:
        SetTxt(key.Text);
        return true;
    case 301:
        HorzMargin = key.Int;
        return true;
    case 302:
        VertMargin = key.Int;
        return true;
    default:
        // No click action, hint or word wrap: links carry the actions.
        return ApplyCommonKey(key, kFontKeys | kEnterExitKeys) ||
               TQuarvelDragObj::ApplyTypeKey(key);
    }
}

QString TQuarvelText::ShownText() const {
    // Rich text is reduced before substitution, so substituted values are never parsed as rich
    // text. Without a context, the plain text is shown as it is.
    const std::string plain = RichTextToPlain(Text);
    return ToUnicode(Ctx ? Ctx->Substitute(plain) : plain);
}

void TQuarvelText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    PaintObject(painter);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(palette().color(QPalette::WindowText));
    // The text is inset by the frame width plus the margin on each side; for example, LineW 1 and
    // HorzMargin 3 leave 4 pixels left and right.
    const QRect area = rect().adjusted(LineW + HorzMargin, LineW + VertMargin, -LineW - HorzMargin,
                                       -LineW - VertMargin);
    painter.drawText(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, ShownText());
}

// ---------------------------------------------------------------------------
// Articles

bool TBaseArticle::ApplyTypeKey(const TKeyValue& key) {
    // Code 22 is the text file, 20 word wrap, 104 scroll bars, 550 copying and 551 the font
    // override. Loaded reads these fields when it builds the view.
    switch (key.Code) {
    case 22:
        TextFile = key.Text;
        return true;
    case 20:
        WordWrap = key.Bool();
        return true;
    case 104:
        ScrollBars = key.Bool();
        return true;
    case 550:
        AllowCopy = key.Bool();
        return true;
    case 551:
        OverrideFont = key.Bool();
        return true;
    default:
        return ApplyCommonKey(key, kFontKeys | kEnterExitKeys | kHintKey);
    }
}

bool TQuarvelLinkedArticle::ApplyTypeKey(const TKeyValue& key) {
    // Code 26 sets the text directly. Codes 20, 104 and 99 are refused, so a linked article keeps
    // the default wrap and scroll bars; all other codes go to the base article.
    switch (key.Code) {
    case 26:
        SetTxt(key.Text);
        return true;
    case 20:
    case 104:
    case 99:
        return false;
    default:
        return TBaseArticle::ApplyTypeKey(key);
    }
}

void TBaseArticle::Loaded() {
    // The view is a read-only child whose wrap, scroll bars and selectability come from the
    // fields. Its background is FillC, it sits inside the frame, and Reload fills it.
    View = new QPlainTextEdit(this);
    View->setReadOnly(true);
    View->setFrameShape(QFrame::NoFrame);
    View->setLineWrapMode(WordWrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    const Qt::ScrollBarPolicy bars = ScrollBars ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
    View->setVerticalScrollBarPolicy(bars);
    View->setHorizontalScrollBarPolicy(bars);
    View->setTextInteractionFlags(AllowCopy
                                      ? Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard
                                      : Qt::NoTextInteraction);
    QPalette p = View->palette();
    p.setColor(QPalette::Base, FillC);
    View->setPalette(p);
    View->setFont(font());
    View->document()->setDocumentMargin(4);
    View->setGeometry(rect().adjusted(LineW, LineW, -LineW, -LineW));
    Reload();
}

// Does nothing until Loaded has created the view.
void TBaseArticle::Reload() {
    if (!View)
        return;
    std::string content;
    // The named file is used when TextFile is set and a file loader exists, with variables
    // substituted into the name; otherwise the stored Text is shown.
    if (!TextFile.empty() && Ctx && Ctx->Files)
        Ctx->Files(Ctx->Substitute(TextFile), content);
    else
        content = Text;
    QString shown = ToUnicode(RichTextToPlain(content));
    // QPlainTextEdit breaks lines at \n, so the CRLF pairs that RichTextToPlain writes are
    // reduced.
    shown.replace("\r\n", "\n");
    View->setPlainText(shown);
}

void TBaseArticle::resizeEvent(QResizeEvent* event) {
    // Keeps the view inside the frame as the object changes size.
    TQuarvelObj::resizeEvent(event);
    if (View)
        View->setGeometry(rect().adjusted(LineW, LineW, -LineW, -LineW));
}

// ---------------------------------------------------------------------------
// Pictures and animators

TQuarvelPicture::TQuarvelPicture(TObjectContext* context, QWidget* parent, int objType)
    : TQuarvelObj(objType, context, parent) {}

bool TQuarvelPicture::ApplyTypeKey(const TKeyValue& key) {
    // A new file (22) drops the rendered image and the pan offset, so the new picture starts from
    // its corner. PaintMode is clamped to the seven enum values (for example, 9 becomes pAuto),
    // zoom to at least 10 percent and opacity to 1 to 255.
    switch (key.Code) {
    case 22:
        ImageFile = key.Text;
        Shown.Release();
        Pan = QPoint();
        UpdateWatch();
        return true;
    case 27:
        ClickAction = key.Text;
        return true;
    case 210:
        RClickAction = key.Text;
        return true;
    case 104:
        ScrollBars = key.Bool();
        return true;
    case 400:
        PaintMode = static_cast<uint8_t>(std::clamp(key.Int, 0, 6));
        return true;
    case 402:
        TransColor = key.Int;
        return true;
    case 403:
        MouseScrollable = key.Bool();
        return true;
    case 404:
        ZoomFactor = std::max(10, key.Int);
        return true;
    case 406:
        Centered = key.Bool();
        return true;
    case 407:
        Opacity = std::clamp(key.Int, 1, 255);
        return true;
    case 408:
        Resample = key.Bool();
        return true;
    default:
        return ApplyCommonKey(key, kHintKey | kEnterExitKeys);
    }
}

// A variable of the file name changed: the name may now stand for another
// picture, examined again when next shown.
void TQuarvelPicture::TextVarChanged() {
    // The scroll box holds a pixmap rendered from the old name, so it is rebuilt; without one, a
    // repaint is enough.
    if (Scroll)
        BuildScrollBox();
    update();
}

void TQuarvelPicture::Loaded() {
    // A picture that scrolls paints its background: no hollow or
    // see-through fill.
    if ((ScrollBars || MouseScrollable) && (Pattern == 1 || TransparentFill)) {
        // Pattern 1 becomes 0; any other pattern stays as it is.
        Pattern = Pattern == 1 ? 0 : Pattern;
        TransparentFill = false;
    }
    BuildScrollBox();
}

QSize TQuarvelPicture::ZoomedSize() const {
    // Zoom is a percentage: for example, 200x100 at 150 gives 300x150.
    return ImageSize() * (ZoomFactor / 100.0);
}

// Scroll bars serve pictures shown at their own size only.
void TQuarvelPicture::BuildScrollBox() {
    // Any old box is deleted first. A new one is built only with scroll bars, normal paint mode
    // and an existing picture. The image is rendered once at the zoomed size and at
    // kOpacityNormal, whatever Opacity is set to.
    delete Scroll;
    Scroll = nullptr;
    if (!ScrollBars || PaintMode != pNormal || !Picture())
        return;
    const QImage image =
        Shown.Render(ZoomedSize(), Resample, kOpacityNormal, PictureColour(TransColor));
    if (image.isNull())
        return; // drawn without scrolling
    Scroll = new QScrollArea(this);
    Scroll->setFrameShape(QFrame::NoFrame);
    QPalette back = Scroll->palette();
    back.setColor(QPalette::Window, FillC);
    Scroll->setPalette(back);
    auto* view = new QLabel;
    view->setPixmap(QPixmap::fromImage(image));
    view->resize(image.size());
    Scroll->setWidget(view);
    Scroll->setGeometry(ImageArea());
    Scroll->show();
}

void TQuarvelPicture::Refresh(int param) {
    // Only parameter 0 rebuilds the box; other parameters change nothing.
    if (param == 0 && ScrollBars)
        BuildScrollBox(); // shown again: the scroll positions start over
}

// Off the screen a picture holds neither its image nor its scroll box;
// showing the page again builds them anew.
void TQuarvelPicture::ReleasePictures() {
    // Both are rebuilt on demand: Picture() re-examines the file and Loaded or Refresh builds the
    // box.
    delete Scroll;
    Scroll = nullptr;
    Shown.Release();
}

void TQuarvelPicture::resizeEvent(QResizeEvent* event) {
    TQuarvelObj::resizeEvent(event);
    if (Scroll)
        Scroll->setGeometry(ImageArea());
}

void TQuarvelPicture::mousePressEvent(QMouseEvent* event) {
    // PanFrom holds the pointer's last position; it stays empty unless panning is allowed for this
    // press.
    if (MouseScrollable && event->button() == Qt::LeftButton && Picture())
        PanFrom = event->position().toPoint();
}

// Dragging moves the image with the pointer, as far as it reaches.
void TQuarvelPicture::mouseMoveEvent(QMouseEvent* event) {
    if (!PanFrom)
        return;
    const QPoint at = event->position().toPoint();
    // Room is how far the zoomed image exceeds the inner area. For example, zoomed 300x200, LineW
    // 1 and widget 102x102 give room 200x100. Dragging right by 10 lowers Pan.x by 10, within 0 to
    // 200.
    const QSize room = ZoomedSize() + QSize(2 * LineW, 2 * LineW) - size();
    Pan = QPoint(std::clamp(Pan.x() - (at.x() - PanFrom->x()), 0, std::max(0, room.width())),
                 std::clamp(Pan.y() - (at.y() - PanFrom->y()), 0, std::max(0, room.height())));
    PanFrom = at;
    update();
}

TQuarvelObj::TCursorKind TQuarvelPicture::CursorKind() const {
    // The pan cursor wins over the click cursor when dragging is possible.
    if (MouseScrollable && Picture())
        return kPanCursor;
    return ClickAction.empty() ? kAppCursor : kHotspotCursor;
}

bool TQuarvelPicture::IsTransparent() const {
    const TQVPicture* picture = Picture();
    // True with no picture, an alpha channel, partial opacity, or a transparent colour in use.
    return !picture || picture->Alpha() || Opacity < 255 ||
           PictureColour(TransColor) != kNoTransparentColour;
}

void TQuarvelPicture::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const TQVPicture* picture = Picture();
    const uint32_t colour = PictureColour(TransColor);
    // A see-through picture without a fill shows the page around its pixels.
    const bool seeThrough = picture && (colour != kNoTransparentColour || picture->Alpha());
    // The background is drawn unless a scroll box covers it or a see-through picture sits over a
    // hollow fill; with no picture it is always drawn.
    if (!picture || !(Scroll || (seeThrough && Pattern == 1)))
        PaintObject(painter);
    if (!picture || Scroll)
        return;
    const QRect area = ImageArea();
    if (area.isEmpty())
        return;
    painter.setClipRect(area);
    // Full opacity is passed as kOpacityNormal.
    const int opacity = Opacity < 255 ? Opacity : kOpacityNormal;
    const QSize natural = ImageSize();
    const QSize zoomed = ZoomedSize();
    // Fits the natural size, not the zoomed size, into the area keeping its proportions, placed at
    // the top left or centred.
    auto aspect = [&] {
        QRect fit(area.topLeft(), natural.scaled(area.size(), Qt::KeepAspectRatio));
        if (Centered)
            fit.moveCenter(area.center());
        return fit;
    };
    // Zoomed size at the top left, centred only without scroll bars, then shifted by the pan
    // offset.
    auto normal = [&] {
        QRect place(area.topLeft(), zoomed);
        if (Centered && !ScrollBars)
            place.moveCenter(area.center());
        return place.translated(-Pan);
    };
    switch (PaintMode) {
    case pStretch:
        Shown.Draw(painter, area, Resample, opacity, colour);
        break;
    case pStretchAspect:
        Shown.Draw(painter, aspect(), Resample, opacity, colour);
        break;
    case pTile:
    case pTileHorz:
    case pTileVert: {
        // One tile, drawn once and laid side by side from the corner.
        const QSize tile = PaintMode == pTileHorz   ? QSize(zoomed.width(), area.height())
                           : PaintMode == pTileVert ? QSize(area.width(), zoomed.height())
                                                    : zoomed;
        const QImage piece = Shown.Render(tile, Resample, opacity, colour);
        if (!piece.isNull())
            painter.drawTiledPixmap(area, QPixmap::fromImage(piece));
        break;
    }
    case pAuto:
        // The image is fitted by aspect if the zoomed image overflows the area in either
        // direction; otherwise it is drawn at its zoomed size.
        Shown.Draw(painter,
                   zoomed.width() > area.width() || zoomed.height() > area.height() ? aspect()
                                                                                    : normal(),
                   Resample, opacity, colour);
        break;
    default:
        Shown.Draw(painter, normal(), Resample, opacity, colour);
        break;
    }
}

void TQuarvelPicture::mouseReleaseEvent(QMouseEvent* event) {
    // A release that ends a drag runs no click action.
    if (PanFrom) {
        PanFrom.reset();
        return;
    }
    // Clicks inside a scrolling box belong to the box.
    if (Scroll || !Enabled || (Ctx && Ctx->IsClosing()) ||
        !rect().contains(event->position().toPoint()))
        return;
    if (event->button() == Qt::LeftButton)
        FireAction(ClickAction, kObjClick);
    else if (event->button() == Qt::RightButton && Type == 4)
        FireAction(RClickAction, kObjRightClick);
}

TQuarvelAnimator::TQuarvelAnimator(TObjectContext* context, QWidget* parent)
    : TQuarvelPicture(context, parent, 19) {
    TransColor = 0x20000000;
}

bool TQuarvelAnimator::ApplyTypeKey(const TKeyValue& key) {
    // Only the file and click codes reach the picture's keys, so an animator keeps the default
    // scroll bars, paint mode, zoom and opacity.
    switch (key.Code) {
    case 22:
    case 27:
        return TQuarvelPicture::ApplyTypeKey(key);
    case 652:
        DoneAction = key.Text;
        return true;
    case 121:
        AutoStart = key.Bool();
        return true;
    case 852:
        AutoRewind = key.Bool();
        return true;
    case 850:
        LoopCount = key.Int;
        return true;
    case 851:
        AutoSizing = key.Bool();
        return true;
    default:
        return ApplyCommonKey(key, kHintKey | kEnterExitKeys);
    }
}

// An animator that sizes itself takes its picture's size inside its frame.
void TQuarvelAnimator::Loaded() {
    TQuarvelPicture::Loaded();
    // The frame's width is added on both sides; for example, a 64x48 image with LineW 2 gives
    // 68x52.
    if (AutoSizing && FileExists())
        resize(ImageSize() + QSize(2 * LineW, 2 * LineW));
}

// ---------------------------------------------------------------------------
// Placeholders

TPlaceholderObj::TPlaceholderObj(int objType, TObjectContext* context, QWidget* parent)
    : TQuarvelObj(objType, context, parent) {}

namespace {

std::string VarNameOf(const std::string& text) {
    return TVarStore::NormalizeVarName(text);
}

} // namespace

bool TQuarvelWebBrowser::ApplyTypeKey(const TKeyValue& key) {
    switch (key.Code) {
    case 22:
        // The address key sets both the default address and FileName.
        DefaultURL = FileName = key.Text;
        return true;
    case 27:
        BeforeAction = key.Text;
        return true;
    case 607:
        AfterAction = key.Text;
        return true;
    // The browser's download actions use the enter and exit keys.
    case 100:
        DownloadBeginAction = key.Text;
        return true;
    case 101:
        DownloadCompleteAction = key.Text;
        return true;
    case 56:
        StatusVarName = VarNameOf(key.Text);
        return true;
    case 600:
        TitleVarName = VarNameOf(key.Text);
        return true;
    case 601:
        URLVarName = VarNameOf(key.Text);
        return true;
    case 104:
        HideScrollBars = key.Bool();
        return true;
    case 602:
        AllowContextMenu = key.Bool();
        return true;
    case 603:
        SilentMode = key.Bool();
        return true;
    case 604:
        TrapPopupWindows = key.Bool();
        return true;
    case 605:
        ShowToolBar = key.Bool();
        return true;
    case 606:
        ShowStatusBar = key.Bool();
        return true;
    case 608:
        EnhancedSecurity = key.Bool();
        return true;
    default:
        return ApplyCommonKey(key, kFontKeys);
    }
}

bool TPlayerPlaceholder::ApplyPlayerKey(const TKeyValue& key) {
    // Code 22 is the file, 651 looping, 652 the done action and 653 the cancel action.
    switch (key.Code) {
    case 22:
        FileName = key.Text;
        return true;
    case 651:
        Loop = key.Bool();
        return true;
    case 652:
        DoneAction = key.Text;
        return true;
    case 653:
        CancelAction = key.Text;
        return true;
    default:
        return false;
    }
}

bool TQuarvelMediaPlayer::ApplyTypeKey(const TKeyValue& key) {
    // The player's own codes come first, then the shared player keys, then the common enter/exit
    // and variable keys. PaintMode is clamped as for pictures.
    switch (key.Code) {
    case 27:
        ClickAction = key.Text;
        return true;
    case 654:
        PlayAction = key.Text;
        return true;
    case 400:
        PaintMode = static_cast<uint8_t>(std::clamp(key.Int, 0, 6));
        return true;
    case 650:
        ShowControls = key.Bool();
        return true;
    default:
        return ApplyPlayerKey(key) || ApplyCommonKey(key, kEnterExitKeys | kVarKey);
    }
}

bool TQuarvelFlash::ApplyTypeKey(const TKeyValue& key) {
    // Unknown codes go only to the shared player keys, so font, hint and enter/exit codes are
    // refused.
    switch (key.Code) {
    case 200:
        ScaleMode = key.Int;
        return true;
    case 121:
        AutoStart = key.Bool();
        return true;
    case 852:
        AutoRewind = key.Bool();
        return true;
    case 854:
        UseFlashLoopSettings = key.Bool();
        return true;
    case 853:
        UseBackgroundColor = key.Bool();
        return true;
    case 602:
        AllowContextMenu = key.Bool();
        return true;
    case 608: // the setting names the opposite of what it sets
        AllowScriptAccess = !key.Bool();
        return true;
    case 607:
        LoadedAction = key.Text;
        return true;
    default:
        return ApplyPlayerKey(key);
    }
}

QString TPlaceholderObj::Note() const {
    // The text is chosen by Type: 14 for the browser, 22 for Flash, and any other type gets the
    // media player line with its file name.
    switch (Type) {
    case 14:
        return QStringLiteral("Requires Internet Explorer 4+");
    case 22:
        return QStringLiteral("Requires Flash Player");
    default:
        return QStringLiteral("Media Player: ") +
               (FileName.empty() ? QStringLiteral("no file") : ToUnicode(FileName));
    }
}

void TPlaceholderObj::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    PaintObject(painter);
    painter.setRenderHint(QPainter::Antialiasing, false);
    QFont note("Arial");
    note.setPointSize(10);
    painter.setFont(note);
    painter.setPen(Qt::black);
    painter.setBackgroundMode(Qt::OpaqueMode);
    painter.setBackground(QColor(0xC0, 0xC0, 0xC0));
    // drawText places a point on the baseline, so adding the ascent puts the top of the text just
    // inside the frame.
    const QPoint at(LineW + 2, LineW + QFontMetrics(note).ascent());
    painter.drawText(at, Note());
}

} // namespace qv
