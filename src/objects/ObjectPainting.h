// Drawing that several object families share: the grey of shadows and
// disabled text, and the 3-D bevel of classic buttons and track bars.
#pragma once

#include <QColor>
#include <QRect>

class QPainter;

namespace qv {

constexpr QRgb kShadowGrey = 0xFF808080;

// `width` rings inside `r`: white top and left with grey bottom and right
// when raised, the other way round when sunken.
void DrawBevel(QPainter& painter, QRect r, int width, bool raised);

} // namespace qv
