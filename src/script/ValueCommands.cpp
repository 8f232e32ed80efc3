// The commands that work on texts, variables, numbers and dates, and the few
// that steer the evaluator itself or read system information.
#include "script/ActionEval.h"

namespace qv {

void RegisterValueCommands(TActionEngine& /*engine*/) {}

} // namespace qv
