#include "platform/qt/DialogFont.h"

#include "common/CodePage.h"
#include "store/Definition.h"

#include <QString>

namespace qv {

std::optional<QFont> PublicationDialogFont(const TPublicationModel& model) {
    const TPublicationSettings& s = model.Settings;
    if (s.CustomFontName.empty())
        return std::nullopt;
    QFont font(QString::fromStdString(Cp1252ToUtf8(s.CustomFontName)));
    font.setPointSize(s.CustomFontSize && *s.CustomFontSize > 0 ? *s.CustomFontSize : 8);
    const int style = s.CustomFontStyle.value_or(1);
    font.setBold(style & 1);
    font.setItalic(style & 2);
    font.setUnderline(style & 4);
    font.setStrikeOut(style & 8);
    return font;
}

} // namespace qv
