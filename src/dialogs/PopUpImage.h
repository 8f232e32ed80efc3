// TPopUpImageForm: a picture in a popup of its size. With an effect it is
// brought in over a copy of what lay behind the popup by that page
// transition; "Transparent" lets what lay behind show through the picture's
// transparent colour.
#pragma once

#include "dialogs/PopUpPalette.h"

#include <QImage>
#include <QRegion>
#include <QString>
#include <QWidget>
#include <string>

namespace qv {

class IPopUpHost;

class TPopUpImageForm : public TPopUpPalette {
    Q_OBJECT

public:
    TPopUpImageForm(QWidget* owner, IPopUpHost& host);

    // Shows the picture; empty names none.
    std::string FileName;
    QString EffectName;
    QString EffectParam;

    // What the popup shows now.
    QImage Shown() const { return Frame; }

protected:
    void AboutToShow() override;
    void PopupShown() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class TImageArea;

    IPopUpHost& Host;
    TImageArea* ImageArea;
    QImage Frame;
    // The picture at full opacity, and what the popup ends up showing.
    QImage Picture, Final;
    QImage Behind;
    QRegion Opaque;
};

} // namespace qv
