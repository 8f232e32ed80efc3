// Converts arbitrary bytes from caret-code markup to RTF. The result must be
// plain 7-bit RTF whose groups balance, that the RTF reader reads back, and
// whose every link target was written by a "^L" code.
//
// Input: one option byte (bit 0: word wrap), then the text.
#include "FuzzCheck.h"
#include "text/CaretCode.h"
#include "text/RtfReader.h"

#include <cstdint>
#include <string>
#include <string_view>

using namespace qv;
using qvfuzz::Check;

namespace {

class TCountingSink : public IRtfSink {
public:
    void Text(std::string_view, const TRtfCharFormat&) override {}
    void Paragraph(const TRtfParaFormat&, const TRtfCharFormat&) override {}
    void End(const TRtfParaFormat&, const TRtfCharFormat&) override {}
    void Bookmark(std::string_view, bool) override {}
    void Picture(const TRtfPicture&, const TRtfCharFormat&) override { Check(false); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string rtf = CaretCodeToRtf(text, (data[0] & 1) != 0);
    for (char c : rtf)
        Check(static_cast<unsigned char>(c) < 0x80);
    TCountingSink sink;
    const TRtfDocInfo info = ReadRtf(rtf, sink);
    Check(info.Balanced);
    size_t links = 0;
    for (size_t i = 0; i + 1 < text.size(); ++i)
        if (text[i] == '^') {
            links += text[i + 1] == 'L';
            ++i;
        }
    Check(info.Links.size() <= links);
    Check(info.Colors.size() == 17);
    return 0;
}
