// Track bars: a thumb on a track, drawn or pictured, between a minimum and
// a maximum; the bound variable holds the position.
#pragma once

#include "objects/QuarvelObj.h"

namespace qv {

class TQuarvelTrackBar : public TQuarvelObj {
    Q_OBJECT

public:
    TQuarvelTrackBar(TObjectContext* context, QWidget* parent);
    static const TPropertyTable& ClassProperties();
    const TPropertyTable& Properties() const override { return ClassProperties(); }

    bool Vertical = false;
    int Minimum = 0, Maximum = 100, InitialValue = 0;
    int TrackWidth = 3, TrackHeight = 3, ThumbWidth = 10, ThumbHeight = 10;
    std::string ThumbImageFile, TrackImageFile;
    int32_t ThumbTransColor = kDefaultTransparentColor;
    int32_t TrackTransColor = kDefaultTransparentColor;
    std::string ChangeAction, ChangingAction;
    int Value() const { return Position; }
    void SetValue(int value);
    // Scripts move one bound; the other stays where it is.
    void SetMinimum(int value);
    void SetMaximum(int value);
    bool IsTransparent() const override { return true; }
    TCursorKind CursorKind() const override { return kHotspotCursor; }

protected:
    void Loaded() override;
    void Init() override;
    void VarChanged(const std::string& name, const std::string& value) override;
    bool PaintsShape() const override { return false; }
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void ReleasePictures() override;

private:
    void BoundsChanged();
    QRect ThumbRect() const;
    QRect TrackRect() const;
    TObjectPicture TrackPicture, ThumbPicture;
    void UserChanged(bool dragging);
    int Position = 0;
    bool Dragging = false;
    bool InChanging = false;
    int DragOffset = 0;
    int ValueAtPress = 0;
};

} // namespace qv
