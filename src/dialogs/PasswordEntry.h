// The password entry that guards a publication's start and end: the
// language texts name it, and the text typed is compared without case.
#pragma once

#include "store/Definition.h"

#include <cstdint>
#include <string>

class QWidget;

namespace qv {

class IFileSource;

enum class TPasswordResult : uint8_t { Yes, No, Cancel };

// Yes when the text typed matches `expected`; No after a wrong one, which is
// reported in a box of its own; Cancel when nothing was typed or the box was
// dismissed.
TPasswordResult ShowPasswordEntry(QWidget* parent, const TPublicationModel& model,
                                  IFileSource& files, const std::string& expected);

} // namespace qv
