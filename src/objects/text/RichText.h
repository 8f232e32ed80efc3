// Rich text as plain text, for the objects that cannot show it yet.
#pragma once

#include <string>

namespace qv {

// Words of rich text: control words and groups that hold no text are dropped,
// \par and \line become line breaks, \'hh the byte it names. Plain text comes
// back as it is.
std::string RichTextToPlain(const std::string& text);

} // namespace qv
