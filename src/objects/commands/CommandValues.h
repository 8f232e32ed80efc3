// The values object commands read from their parameters: whole numbers,
// colours by name or by components, font styles and character sets.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace qv {

// A decimal whole number; text that is none (or does not fit 32 bits)
// reads as 0.
int WholeParam(std::string_view text);
// The same, or nothing when the text is no decimal whole number.
std::optional<int> WholeParamIf(std::string_view text);

// A colour parameter as a colour reference (0x00BBGGRR, system colours
// 0xFF0000nn): a colour name ("Red" for clRed, any case) or up to three
// comma-separated components, red first, missing ones 0. Nothing when the
// text is neither.
std::optional<int32_t> ColorParam(std::string_view text);

// The style words "BOLD", "ITALIC", "UNDERLINE", "STRIKEOUT" found in the
// text, any case and order, as style bits 1, 2, 4 and 8.
int FontStyleParam(std::string_view text);

// A character set by its platform name ("ANSI_CHARSET") or number; text that
// is neither gives 1, the default set.
int CharsetParam(std::string_view text);

} // namespace qv
