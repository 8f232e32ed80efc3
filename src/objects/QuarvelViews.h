// Objects that show content: text objects, articles, pictures, animators,
// and the media player, web browser and Flash objects, which show what they
// are until their players exist.
#pragma once

#include "objects/QuarvelObj.h"

class QPlainTextEdit;
class QScrollArea;

namespace qv {

class TQuarvelText : public TQuarvelDragObj {
    Q_OBJECT

public:
    TQuarvelText(TObjectContext* context, QWidget* parent);
    int HorzMargin = 0, VertMargin = 0;
    // The text as shown: variables substituted, rich text reduced to its words.
    QString ShownText() const;
    bool IsTransparent() const override { return Pattern == 1; }

protected:
    bool ApplyTypeKey(const TKeyValue& key) override;
    void paintEvent(QPaintEvent* event) override;
};

// Articles show their file as plain text for now.
class TBaseArticle : public TQuarvelObj {
    Q_OBJECT

public:
    using TQuarvelObj::TQuarvelObj;
    std::string TextFile;
    bool WordWrap = true, ScrollBars = true, AllowCopy = false, OverrideFont = false;
    void Reload();

protected:
    bool ApplyTypeKey(const TKeyValue& key) override;
    void Loaded() override;
    bool PaintsShape() const override { return false; }
    void resizeEvent(QResizeEvent* event) override;
    QPlainTextEdit* View = nullptr;
};

class TQuarvelArticle : public TBaseArticle {
    Q_OBJECT

public:
    TQuarvelArticle(TObjectContext* context, QWidget* parent) : TBaseArticle(2, context, parent) {}
};

class TQuarvelLinkedArticle : public TBaseArticle {
    Q_OBJECT

public:
    TQuarvelLinkedArticle(TObjectContext* context, QWidget* parent)
        : TBaseArticle(24, context, parent) {}

protected:
    bool ApplyTypeKey(const TKeyValue& key) override;
};

enum TPicturePaintMode : uint8_t {
    pNormal,
    pStretch,
    pStretchAspect,
    pTile,
    pTileHorz,
    pTileVert,
    pAuto
};

class TQuarvelPicture : public TQuarvelObj {
    Q_OBJECT

public:
    TQuarvelPicture(TObjectContext* context, QWidget* parent, int objType = 4);
    std::string ImageFile;
    uint8_t PaintMode = pNormal;
    int ZoomFactor = 100;
    int Opacity = 255; // 1 to 255
    int32_t TransColor = 0x1FFFFFFF;
    bool ScrollBars = false, MouseScrollable = false, Centered = false, Resample = false;
    bool IsTransparent() const override;
    TCursorKind CursorKind() const override;
    QPoint PanOffset() const { return Pan; }
    // The picture shows its image in a scrolling box.
    bool Scrolls() const { return Scroll != nullptr; }

    // The image, examined when first asked for (its file name's variables
    // substituted): a missing file has none, and a size of 0 x 0.
    bool FileExists() const { return Picture() != nullptr; }
    int ImageWidth() const { return ImageSize().width(); }
    int ImageHeight() const { return ImageSize().height(); }
    bool HasAlphaMask() const { return Picture() && Picture()->Alpha().has_value(); }

protected:
    bool ApplyTypeKey(const TKeyValue& key) override;
    const std::string& WatchedText() const override { return ImageFile; }
    void TextVarChanged() override;
    void Loaded() override;
    bool PaintsShape() const override { return false; }
    void Refresh(int param) override;
    void ReleasePictures() override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    const TQVPicture* Picture() const { return ShownPicture(Shown, ImageFile); }
    QSize ImageSize() const { return Picture() ? Shown.Size() : QSize(0, 0); }
    QSize ZoomedSize() const;
    // Where the image may show: inside the frame.
    QRect ImageArea() const { return rect().adjusted(LineW, LineW, -LineW, -LineW); }

private:
    void BuildScrollBox();
    mutable TObjectPicture Shown;
    QPoint Pan;
    std::optional<QPoint> PanFrom;
    QScrollArea* Scroll = nullptr;
};

// Shows the first frame of its animation.
class TQuarvelAnimator : public TQuarvelPicture {
    Q_OBJECT

public:
    TQuarvelAnimator(TObjectContext* context, QWidget* parent);
    bool AutoSizing = true, AutoStart = true, AutoRewind = true;
    int LoopCount = 0;
    std::string DoneAction;

protected:
    bool ApplyTypeKey(const TKeyValue& key) override;
    void Loaded() override;
};

// Media player, web browser and Flash: they keep their settings and paint
// the note of what they need until their players exist.
class TPlaceholderObj : public TQuarvelObj {
    Q_OBJECT

public:
    TPlaceholderObj(int objType, TObjectContext* context, QWidget* parent);
    std::string FileName;
    QString Note() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

class TQuarvelWebBrowser : public TPlaceholderObj {
    Q_OBJECT

public:
    TQuarvelWebBrowser(TObjectContext* context, QWidget* parent)
        : TPlaceholderObj(14, context, parent) {}
    std::string DefaultURL;
    std::string BeforeAction, AfterAction, DownloadBeginAction, DownloadCompleteAction;
    // The variables the browser writes: status text, title and address.
    std::string StatusVarName, TitleVarName, URLVarName;
    bool HideScrollBars = false, AllowContextMenu = true, SilentMode = false;
    bool TrapPopupWindows = false, ShowToolBar = false, ShowStatusBar = false;
    bool EnhancedSecurity = true;

protected:
    bool ApplyTypeKey(const TKeyValue& key) override;
};

// The media player and Flash play a file, once or in a loop, and run an
// action when it is done or cancelled.
class TPlayerPlaceholder : public TPlaceholderObj {
    Q_OBJECT

public:
    using TPlaceholderObj::TPlaceholderObj;
    std::string DoneAction, CancelAction;
    bool Loop = false;

protected:
    // The keys both players share; false for any other.
    bool ApplyPlayerKey(const TKeyValue& key);
};

class TQuarvelMediaPlayer : public TPlayerPlaceholder {
    Q_OBJECT

public:
    TQuarvelMediaPlayer(TObjectContext* context, QWidget* parent)
        : TPlayerPlaceholder(18, context, parent) {}
    std::string PlayAction;
    uint8_t PaintMode = 1; // stretched
    bool ShowControls = true;

protected:
    bool ApplyTypeKey(const TKeyValue& key) override;
};

class TQuarvelFlash : public TPlayerPlaceholder {
    Q_OBJECT

public:
    TQuarvelFlash(TObjectContext* context, QWidget* parent)
        : TPlayerPlaceholder(22, context, parent) {}
    int ScaleMode = 0;
    bool AutoStart = true, AutoRewind = true, UseFlashLoopSettings = false;
    bool UseBackgroundColor = false, AllowContextMenu = false, AllowScriptAccess = true;
    std::string LoadedAction;

protected:
    bool ApplyTypeKey(const TKeyValue& key) override;
};

// Words of rich text: control words and groups that hold no text are dropped,
// \par and \line become line breaks, \'hh the byte it names. Plain text comes
// back as it is.
std::string RichTextToPlain(const std::string& text);

} // namespace qv
