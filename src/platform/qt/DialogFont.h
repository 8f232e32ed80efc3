// The font a publication gives its boxes and windows ("CUSTOMFONTNAME=" and
// the rest): the query box, the progress window, the splash and the popups.
#pragma once

#include <QFont>
#include <optional>

namespace qv {

struct TPublicationModel;

// None when the publication names no font.
std::optional<QFont> PublicationDialogFont(const TPublicationModel& model);

} // namespace qv
