// Where a library keeps one of the process-wide services (picture cache,
// entry plan, dialog responder …): the instance a services object installed,
// or a fallback of its own while none is installed.
#pragma once

#include <utility>

namespace qv {

template <class T> class TServiceSlot {
public:
    T& Get() { return Installed ? *Installed : Fallback; }
    // Makes `instance` the current one (null: the fallback again) and returns
    // the one installed before.
    T* Install(T* instance) { return std::exchange(Installed, instance); }

private:
    T* Installed = nullptr;
    T Fallback{};
};

} // namespace qv
