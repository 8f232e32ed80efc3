// Reads arbitrary bytes as RTF. The reader must never fail, and what it hands
// its sink must hold together: well-formed UTF-8 runs without paragraph
// marks, links and fonts that exist when the text using them arrives,
// pictures no larger than the input, and one End at the very end.
#include "FuzzCheck.h"
#include "common/CodePage.h"
#include "text/RtfReader.h"

#include <cstdint>
#include <string_view>

using namespace qv;
using qvfuzz::Check;

namespace {

class TCheckingSink : public IRtfSink {
public:
    explicit TCheckingSink(size_t inputSize) : InputSize(inputSize) {}
    bool Ended = false;

    void Text(std::string_view utf8, const TRtfCharFormat& f) override {
        Check(!Ended && !utf8.empty() && IsValidUtf8(utf8));
        Check(utf8.find('\r') == std::string_view::npos &&
              utf8.find('\n') == std::string_view::npos);
        CheckFormat(f);
    }
    void Paragraph(const TRtfParaFormat& p, const TRtfCharFormat& mark) override {
        Check(!Ended && p.Tabs.size() <= 64);
        CheckFormat(mark);
    }
    void End(const TRtfParaFormat&, const TRtfCharFormat&) override {
        Check(!Ended);
        Ended = true;
    }
    void Bookmark(std::string_view name, bool) override { Check(!Ended && name.size() <= 65536); }
    void Picture(const TRtfPicture& picture, const TRtfCharFormat& f) override {
        Check(!Ended && picture.Data.size() <= InputSize);
        CheckFormat(f);
    }

private:
    size_t InputSize;

    void CheckFormat(const TRtfCharFormat& f) const {
        Check(Tables != nullptr);
        Check(f.Link >= -1 && f.Link < static_cast<int>(Tables->Links.size()));
        Check(f.Font >= -1 && f.Font < static_cast<int>(Tables->Fonts.size()));
        Check(f.HalfPoints >= 2 && f.HalfPoints <= 3276);
        Check(f.Color >= 0 && f.Background >= 0);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view rtf(reinterpret_cast<const char*>(data), size);
    TCheckingSink sink(size);
    const TRtfDocInfo info = ReadRtf(rtf, sink);
    Check(sink.Ended && sink.Tables == nullptr);
    Check(!info.Colors.empty());
    for (const TRtfFont& font : info.Fonts)
        Check(IsValidUtf8(font.Name));
    for (const std::string& link : info.Links)
        Check(!link.empty() && IsValidUtf8(link));
    return 0;
}
