// Fonts the publications name that Debian does not have, each replaced by an
// installed font whose letters take the same room, so that pixel layouts hold.
#pragma once

namespace qv {

// Installs the substitutions once; later calls do nothing.
void InstallFontSubstitutes();

} // namespace qv
