// The caret-code markup of plain ".TXT" article files, turned into rich text.
//
// The file is 8-bit text in lines. An empty line ends a paragraph; with word
// wrap the lines of a paragraph are joined by a space, without it each line
// is a paragraph. "^" and one letter switch formatting: B/b bold, I/i italic,
// U/u underline, X/x strike-out, C centre, G right, c/g left, F<n> size in
// points and f back to 10, P<n> colour n of the 16 named colours and p the
// default colour, S/T/s/t (digits ignored) a tab, L<text>=<target> ... l a
// link ("|" outside double quotes in the target separates action lines),
// M<name> ... m a bookmark whose name is shown, and ^^ a caret.
#pragma once

#include <string>
#include <string_view>

namespace qv {

// The colours of ^P0 to ^P15 as 0xRRGGBB: black, maroon, green, olive, navy,
// purple, teal, grey, silver, red, lime, blue, fuchsia, aqua, yellow, white.
extern const unsigned kCaretColors[16];

// The RTF of a caret-code text: code page 1252, the 16 colours (after an
// empty default entry, so ^p gives the default colour) and tab stops every
// 1440 twips. Every byte above 0x7F is written as \'hh.
std::string CaretCodeToRtf(std::string_view text, bool wordWrap);

} // namespace qv
