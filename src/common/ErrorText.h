#pragma once

#include <string>

namespace qv {

// The code-to-message table of the file and store layer.
std::string ErrorText(int code);

} // namespace qv
