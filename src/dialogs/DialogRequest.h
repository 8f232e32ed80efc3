// The runtime's own boxes as the publication styles them: its dialog font
// ("CUSTOMFONTNAME=" and the rest) and an embedded picture beside the text.
#pragma once

#include "dialogs/QueryForm.h"
#include "platform/qt/DialogFont.h"
#include "store/Definition.h"

#include <optional>
#include <string>
#include <vector>

namespace qv {

class IFileSource;

// A query with the publication's dialog font; `pictureName` names an
// embedded picture (none when empty or not decodable).
TQueryRequest DialogRequest(const TPublicationModel& model, IFileSource& files,
                            const std::string& title, const std::string& text,
                            std::vector<std::string> buttons, const std::string& pictureName);

} // namespace qv
