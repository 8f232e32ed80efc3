#include "objects/buttons/QuarvelRadioBtn.h"

#include "common/TextUtils.h"

namespace qv {

TQuarvelRadioBtn::TQuarvelRadioBtn(TObjectContext* context, QWidget* parent)
    : TQuarvelCheckBox(context, parent, kObjTypeRadioButton) {}

std::string TQuarvelRadioBtn::CaptionValue() const {
    std::string text = Ctx ? Ctx->Substitute(Text) : Text;
    std::string out;
    for (char c : text) {
        if (c == '&')
            out += "&&";
        else
            out += c == '^' ? '&' : c;
    }
    return out;
}

void TQuarvelRadioBtn::DoClick() {
    if (StateBeforePress == qvbsDown) {
        State = qvbsDown;
        return; // an already selected button fires nothing
    }
    State = qvbsDown;
    update();
    if (!BoundVar.empty())
        PublishValue(CaptionValue());
    else // without a variable the buttons of one parent form the group
        for (TQuarvelObj* sibling : ObjectsOf(parentWidget()))
            if (auto* radio = qobject_cast<TQuarvelRadioBtn*>(sibling);
                radio && radio != this && radio->BoundVar.empty() && radio->State != qvbsUp) {
                radio->State = qvbsUp;
                radio->update();
            }
    FireAction(ClickAction, kObjClick);
}

void TQuarvelRadioBtn::Init() {
    State = InitialState;
    update();
    if (State == qvbsDown) {
        PublishValue(CaptionValue());
        return;
    }
    // A new publication clears what the old one left in the group's
    // variable, but never the choice of a button of its own group.
    if (!Ctx || !Ctx->Chained || BoundVar.empty())
        return;
    for (TQuarvelObj* member : Ctx->BoundTo(UpperVar))
        if (auto* radio = qobject_cast<TQuarvelRadioBtn*>(member);
            radio && radio->InitialState == qvbsDown)
            return;
    PublishValue("");
}

void TQuarvelRadioBtn::VarChanged(const std::string&, const std::string& value) {
    const uint8_t state = SameTextLocale(value, CaptionValue()) ? qvbsDown : qvbsUp;
    if (state == State)
        return;
    State = state;
    update();
}

void TQuarvelRadioBtn::TextVarChanged() {
    TQuarvelCheckBox::TextVarChanged();
    if (State == qvbsDown && !BoundVar.empty() && Ctx &&
        Ctx->GetVariable(BoundVar) != CaptionValue())
        PublishValue(CaptionValue());
}

} // namespace qv
