// Check boxes: a glyph and a caption; the bound variable holds "Checked" or
// nothing.
#pragma once

#include "objects/buttons/QuarvelButton.h"

namespace qv {

class TQuarvelCheckBox : public TQuarvelButton {
    Q_OBJECT

public:
    TQuarvelCheckBox(TObjectContext* context, QWidget* parent,
                     TObjectType objType = kObjTypeCheckBox);
    bool IsTransparent() const override { return true; }
    void SetFillPattern(int) override {}
    void SetTransparent(bool) override {}
    void SetTxt(const std::string& text) override;

protected:
    void DoClick() override;
    void Init() override;
    void VarChanged(const std::string& name, const std::string& value) override;
    void TextVarChanged() override;
    bool PaintsShape() const override { return false; }
    void paintEvent(QPaintEvent* event) override;
    void Loaded() override { FitSize(); }
    void FontChanged() override { FitSize(); }
    virtual bool Radio() const { return false; }

private:
    // With auto size: the size of glyph and caption.
    void FitSize();
    void DrawClassicGlyph(QPainter& painter, QRect glyph, bool pressing);
};

} // namespace qv
