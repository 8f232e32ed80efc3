// Groups and containers, and the base they share. A group is only its
// members; a container has a frame, margins and a size action, and docks
// its anchored members.
#pragma once

#include "objects/QuarvelObj.h"

namespace qv {

// Groups and containers: they hold objects, forward every object message to
// them, and pass their enabled state on.
class TQuarvelRepositor : public TQuarvelObj {
    Q_OBJECT

public:
    using TQuarvelObj::TQuarvelObj;
    void SetEnabledState(bool enabled) override;
    // The member objects in component order.
    std::vector<TQuarvelObj*> Members() const;

protected:
    bool event(QEvent* event) override;
};

class TQuarvelGroup : public TQuarvelRepositor {
    Q_OBJECT

public:
    TQuarvelGroup(TObjectContext* context, QWidget* parent);
    bool IsTransparent() const override { return true; }
    void SetFillPattern(int) override {}
    void SetTransparent(bool) override {}

protected:
    bool PaintsShape() const override { return false; }
};

class TQuarvelContainer : public TQuarvelRepositor {
    Q_OBJECT

public:
    TQuarvelContainer(TObjectContext* context, QWidget* parent);
    static const TPropertyTable& ClassProperties();
    const TPropertyTable& Properties() const override { return ClassProperties(); }
    int HorzMargin = 0, VertMargin = 0;
    std::string SizeAction;

protected:
    QRect ClientArea() const override;
    void Init() override { RecordedSize = size(); }
    void resizeEvent(QResizeEvent* event) override;

private:
    QSize RecordedSize;
};

} // namespace qv
