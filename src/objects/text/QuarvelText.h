// Text objects: a rich (or plain) text with variable fields, inside margins,
// shown through a rich-text label that exists while the page is shown. They
// can be dragged by their text.
#pragma once

#include "objects/QuarvelObj.h"
#include "objects/text/SpecialWPRichText.h"

#include <QPointer>

class QTextDocument;

namespace qv {

class TQuarvelText : public TQuarvelDragObj {
    Q_OBJECT

public:
    TQuarvelText(TObjectContext* context, QWidget* parent);
    ~TQuarvelText() override;
    static const TPropertyTable& ClassProperties();
    const TPropertyTable& Properties() const override { return ClassProperties(); }
    int HorzMargin = 0, VertMargin = 0;
    // The text as shown: variables substituted in its fields.
    QString ShownText() const;
    bool IsTransparent() const override { return Pattern == 1; }
    void SetTxt(const std::string& text) override;
    // The label, while the page is shown.
    TSpecialWPRichText* WPLabel() const { return Label; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void PageEnter() override;
    void PageExit() override;
    // The start page is shown without a page-enter message.
    void showEvent(QShowEvent* event) override {
        TQuarvelDragObj::showEvent(event);
        if (!Label)
            PageEnter();
    }
    void Refresh(int param) override;
    void TextVarChanged() override;
    void FontChanged() override;

private:
    QPointer<TSpecialWPRichText> Label;
    int AppliedStyle = -1; // the font style the text was last set to

    // Loads Txt into `doc` with the object's font, colour and fields.
    void BuildContent(QTextDocument& doc) const;
    void Rebuild();
    QRect LabelRect() const;
};

} // namespace qv
