// The list box commands, for list boxes and combo boxes alike.
#pragma once

#include <span>
#include <utility>

namespace qv {

class TActionEval;
class TListObj;

using TListCommand = void (*)(TActionEval& run, TListObj& list);

// Each list command's id with its handler.
std::span<const std::pair<int, TListCommand>> ListCommandHandlers();

} // namespace qv
