// The drawn shapes: rectangles, rounded rectangles, circles, lines with
// arrow heads, and polygons (which are also non-rectangular hot spots).
#pragma once

#include "objects/QuarvelObj.h"

#include <QPolygon>

namespace qv {

// Adds no drawing of its own, so the base object's shape painting is used.
class TQuarvelRect : public TQuarvelObj {
    Q_OBJECT

public:
    TQuarvelRect(TObjectContext* context, QWidget* parent)
        : TQuarvelObj(kObjTypeRectangle, context, parent) {}
};

class TQuarvelRoundRect : public TQuarvelObj {
    Q_OBJECT

public:
    TQuarvelRoundRect(TObjectContext* context, QWidget* parent)
        : TQuarvelObj(kObjTypeRoundRect, context, parent) {}

protected:
    void DrawShape(QPainter& painter, const QPen& pen, const QBrush& brush) override;
};

class TQuarvelCircle : public TQuarvelObj {
    Q_OBJECT

public:
    TQuarvelCircle(TObjectContext* context, QWidget* parent)
        : TQuarvelObj(kObjTypeCircle, context, parent) {}

protected:
    void DrawShape(QPainter& painter, const QPen& pen, const QBrush& brush) override;
};

// A line's widget covers only its end points' box plus a margin; SetPoints keeps that box in step
// with the points, width and arrows.
class TQuarvelLine : public TQuarvelObj {
    Q_OBJECT

public:
    TQuarvelLine(TObjectContext* context, QWidget* parent);
    static const TPropertyTable& ClassProperties();
    const TPropertyTable& Properties() const override { return ClassProperties(); }

    bool StartArrow = false, EndArrow = false;
    // The end points in the parent's coordinates.
    QPoint Start() const { return P1; }
    QPoint End() const { return P2; }
    void SetPoints(QPoint start, QPoint end);
    // Top-level lines have the page area's origin added to their points.
    QPoint Origin;

protected:
    void SetLineWidth(int width) override;
    void DrawShape(QPainter& painter, const QPen& pen, const QBrush& brush) override;

private:
    // Four times one more than the width, at least 8: LineW 3 gives 16.
    int HeadLength() const { return (std::max(1, LineW) + 1) * 4; }
    QPoint P1, P2;
    // Raw key values held until Y2= arrives and sets both points.
    int X1 = 0, Y1 = 0, X2 = 0;
    // False until SetPoints first runs; width and arrow changes lay the line out again only once
    // it is true.
    bool HasPoints = false;
};

// A polygon hot spot whose mask is its outline or its picture's alpha, so only those pixels take
// clicks.
class TQuarvelPolygon : public TQuarvelDragObj {
    Q_OBJECT

public:
    TQuarvelPolygon(TObjectContext* context, QWidget* parent);
    static const TPropertyTable& ClassProperties();
    const TPropertyTable& Properties() const override { return ClassProperties(); }
    bool IsTransparent() const override { return true; }
    QPolygon Vertices() const;
    std::string ImageFile;
    // Set by PICTSTYLE= 1: the picture's alpha, not the points, becomes the mask, and no outline
    // is drawn.
    bool UseImageRgn = false;
    int32_t TransColor = kDefaultTransparentColor;
    int Opacity = 255;
    bool SetFileName(const std::string& file) override;
    void ReloadContents() override;

protected:
    void Loaded() override;
    void DrawShape(QPainter& painter, const QPen& pen, const QBrush& brush) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Drops the cached picture only; the mask stays until UpdateRegion runs again.
    void ReleasePictures() override { Image.Release(); }

private:
    void UpdateRegion();
    // Empty means the whole widget rectangle, as Vertices returns.
    QPolygon Points;
    TObjectPicture Image;
};

// "POINTS=": the vertex count, then x, y pairs; anything not a number is 0.
QPolygon ParsePolygonPoints(const std::string& text);

} // namespace qv
