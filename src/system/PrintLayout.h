// The arithmetic of printing: where a picture lands on the paper, how the
// size parameters of the picture commands read, and the codes of page
// headers and footers. Sizes are in printer pixels.
#pragma once

#include <string>
#include <string_view>

namespace qv {

struct TPrintSize {
    int Width = 0;
    int Height = 0;
    bool operator==(const TPrintSize&) const = default;
};

// The largest size of the picture's proportions that fits the page: from the
// picture's own width, one pixel at a time down until it fits or up while it
// still does. Never below one pixel wide; never taller than the page when it
// grows.
TPrintSize FitToPage(TPrintSize picture, TPrintSize page);

// A size in inches: "," and "." both mark decimals and every other character
// is ignored; nothing readable and negative values are 0.
double ReadInches(std::string_view text);
// A percentage: only its digits and "-" count; nothing readable is 0.
int ReadScalePercent(std::string_view text);

// The size a picture prints at. Inches (either may be 0, which follows the
// other with the picture's proportions) win over a percentage; with neither
// the picture is fitted to the page. `dpi` is the printer's resolution.
TPrintSize PrintedPictureSize(TPrintSize picture, TPrintSize page, double widthInches,
                              double heightInches, int percent, int dpi);

// A header or footer with "&p" (page), "&n" (pages), "&t" (time), "&d"
// (date) and "&f" (the file's name) replaced.
struct TPageFields {
    int Page = 1;
    int Pages = 1;
    std::string Time;
    std::string Date;
    std::string File;
};
std::string ExpandPageCodes(std::string_view text, const TPageFields& fields);

} // namespace qv
