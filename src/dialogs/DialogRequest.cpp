#include "dialogs/DialogRequest.h"

#include "common/CodePage.h"
#include "imaging/qt/PagePicture.h"

#include <QFont>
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

std::string PublicationLanguageText(const TPublicationModel& model, int code) {
    if (code < kCodeLanguageFirst || code > kCodeLanguageLast)
        return {};
    return model.LanguageText(code);
}

TQueryRequest DialogRequest(const TPublicationModel& model, IFileSource& files,
                            const std::string& title, const std::string& text,
                            std::vector<std::string> buttons, const std::string& pictureName) {
    TQueryRequest request{title, text, std::move(buttons), {}, {}};
    if (!pictureName.empty())
        request.Picture = LoadPagePicture(files, pictureName);
    request.Font = PublicationDialogFont(model);
    return request;
}

} // namespace qv
