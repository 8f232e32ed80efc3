// The speech balloon: TQuarvelBalloon draws a rounded body with a stem that
// points at a spot, over a copy of what lay behind it; TPopUpBalloonForm is
// the popup that carries one.
#pragma once

#include "dialogs/PopUpPalette.h"

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

namespace qv {

enum TStemPos : uint8_t { spLeft, spTop, spRight, spBottom };

class TQuarvelBalloon : public QWidget {
    Q_OBJECT

public:
    explicit TQuarvelBalloon(QWidget* parent = nullptr);

    QColor BackgroundColor = Qt::white;
    int CornerSize = 16;
    int XOffset = 5;
    int YOffset = 3;
    TStemPos StemPos = spBottom;
    int StemSize = 12;
    int StemWidth = 5;
    // How far the stem's tip lies from the middle of its edge.
    int StemOffset = 0;
    Qt::Alignment Alignment = Qt::AlignLeft;
    QString Text;
    // What the screen showed where the balloon lies; black when none.
    QImage Behind;

    // The body: all but the stem's strip on its side.
    QRect Body() const;
    // The stem's tip, on the control's edge.
    QPoint StemTip() const;
    // The height the text takes, wrapped to the body, as last drawn.
    int TextHeight() const { return MeasuredTextHeight; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int MeasuredTextHeight = 0;
};

class TPopUpBalloonForm : public TPopUpPalette {
    Q_OBJECT

public:
    explicit TPopUpBalloonForm(QWidget* owner);

    TQuarvelBalloon* TextBalloon;

    // The size the text needs unwrapped, with tabs expanded and "&" as it is.
    static QSize TextSize(const QFont& font, const QString& text);

protected:
    void AboutToShow() override;
    void resizeEvent(QResizeEvent* event) override;
};

// Where a balloon of `client` size goes so that its stem's tip is at `tip`
// on `screen`: above the spot with the stem at the bottom, below it with the
// stem at the top when there is no room above.
struct TBalloonPlace {
    QPoint TopLeft;
    TStemPos Stem = spBottom;
    int StemOffset = 0;
};
TBalloonPlace PlaceBalloon(const QPoint& tip, const QSize& client, const QRect& screen);

} // namespace qv
