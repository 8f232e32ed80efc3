// Radio buttons: the buttons that share a variable, or without one the
// buttons of one parent, form a group; the variable holds the chosen caption.
#pragma once

#include "objects/buttons/QuarvelCheckBox.h"

namespace qv {

class TQuarvelRadioBtn : public TQuarvelCheckBox {
    Q_OBJECT

public:
    TQuarvelRadioBtn(TObjectContext* context, QWidget* parent);

protected:
    void DoClick() override;
    void Init() override;
    void VarChanged(const std::string& name, const std::string& value) override;
    void TextVarChanged() override;
    bool Radio() const override { return true; }

private:
    std::string CaptionValue() const;
};

} // namespace qv
