// The runtime's own boxes as the publication styles them: its dialog font
// ("CUSTOMFONTNAME=" and the rest) and an embedded picture beside the text.
#pragma once

#include "dialogs/QueryForm.h"
#include "store/Definition.h"

#include <optional>
#include <string>
#include <vector>

namespace qv {

class IFileSource;

// The font the publication gives its boxes ("CUSTOMFONTNAME=" and the
// rest); none when it names no font.
std::optional<QFont> PublicationDialogFont(const TPublicationModel& model);

// The publication's wording of a box's text (`L_OK` ... `L_PLEASEWAIT`);
// empty for a code outside them.
std::string PublicationLanguageText(const TPublicationModel& model, int code);

// A query with the publication's dialog font; `pictureName` names an
// embedded picture (none when empty or not decodable).
TQueryRequest DialogRequest(const TPublicationModel& model, IFileSource& files,
                            const std::string& title, const std::string& text,
                            std::vector<std::string> buttons, const std::string& pictureName);

} // namespace qv
