/*
 * Draws the shared 3-D bevel as `width` nested one-pixel rings inside `r`.
 */
#include "objects/ObjectPainting.h"

#include <QPainter>

namespace qv {

void DrawBevel(QPainter& painter, QRect r, int width, bool raised) {
    const QColor topLeft = raised ? QColor(Qt::white) : QColor(kShadowGrey);
    const QColor bottomRight = raised ? QColor(kShadowGrey) : QColor(Qt::white);
    for (int i = 0; i < width; ++i) {
        // Ring i is inset i pixels. Light edges are painted first, so the dark bottom and right
        // lines take the two corners they share with them.
        const QRect e = r.adjusted(i, i, -i, -i);
        painter.fillRect(QRect(e.left(), e.top(), e.width(), 1), topLeft);
        painter.fillRect(QRect(e.left(), e.top(), 1, e.height()), topLeft);
        painter.fillRect(QRect(e.left(), e.bottom(), e.width(), 1), bottomRight);
        painter.fillRect(QRect(e.right(), e.top(), 1, e.height()), bottomRight);
    }
}

} // namespace qv
