// Text objects: a text, plain or rich, with variables substituted, inside
// margins; they can be dragged and dropped.
#pragma once

#include "objects/QuarvelObj.h"

namespace qv {

class TQuarvelText : public TQuarvelDragObj {
    Q_OBJECT

public:
    TQuarvelText(TObjectContext* context, QWidget* parent);
    static const TPropertyTable& ClassProperties();
    const TPropertyTable& Properties() const override { return ClassProperties(); }
    int HorzMargin = 0, VertMargin = 0;
    // The text as shown: variables substituted, rich text reduced to its words.
    QString ShownText() const;
    bool IsTransparent() const override { return Pattern == 1; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace qv
