#include "dialogs/DialogRequest.h"

#include "common/CodePage.h"
#include "imaging/qt/PagePicture.h"

#include <QFont>
#include <QString>

namespace qv {

// Builds a query request from title, text and buttons, loads the named picture only when a name is
// given, and attaches the publication's dialog font.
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
