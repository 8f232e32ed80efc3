// The base of entry fields, list boxes and combo boxes.
#pragma once

#include "objects/QuarvelObj.h"

namespace qv {

// Objects that host a Qt control inside their frame.
class THostingObj : public TQuarvelObj {
    Q_OBJECT

public:
    using TQuarvelObj::TQuarvelObj;
    void SetEnabledState(bool enabled) override;
    bool TakeShortcut() override;
    void UpdateTabStop() override;

protected:
    // The inner control becomes the object's focus: made once it exists.
    void AdoptInner(QWidget* inner);
    // The inner control's place: inside the frame.
    virtual void PlaceInner();
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void FillChanged() override;
    void LineChanged() override;
    void FontChanged() override;
    QWidget* Inner = nullptr;
};

} // namespace qv
