// Reads arbitrary text as media control command strings, one a line, and
// carries them out in order over a back-end that plays into nothing, so
// that sequences (open, play, seek, close, notices) are explored too.
#include "FuzzCheck.h"
#include "media/MciErrors.h"
#include "media/MciInterpreter.h"
#include "media/MciParser.h"
#include "support/NullMediaBackend.h"

#include <cstdint>
#include <string>
#include <string_view>

using namespace qv;
using qvfuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    qvtest::TNullMediaBackend backend;
    backend.Synth = true; // MIDI files open too, for their time formats
    TMciInterpreter mci(backend);
    // Every file name stands for the same short wave file in memory.
    auto wave = std::make_shared<const std::string>(qvtest::WaveFixture(40));
    mci.ResolveElement = [&wave](const std::string& name) {
        TMediaSource source;
        source.Name = name;
        source.Bytes = wave;
        return source;
    };
    int notices = 0;
    const TMciNotifyFn notify = [&notices](int flags, uint16_t) {
        Check(flags == kMciNotifySuccessful || flags == kMciNotifySuperseded ||
              flags == kMciNotifyAborted || flags == kMciNotifyFailure);
        ++notices;
    };
    size_t start = 0;
    int lines = 0;
    while (start <= text.size() && lines++ < 64) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(start, end - start);
        TMciRequest request;
        const int parsed = ParseMciCommand(line, request);
        const TMciReply reply = mci.Send(line, notify);
        Check(parsed == 0 || reply.Error == parsed);
        Check(reply.Error == 0 || reply.Text.empty());
        Check(reply.Text.size() < TMciInterpreter::kReturnLength);
        Check(reply.Error == 0 || !MciErrorText(reply.Error).empty());
        backend.Drain();
        start = end + 1;
    }
    mci.CloseAll();
    backend.Drain();
    Check(mci.OpenCount() == 0 && backend.Devices.empty());
    return 0;
}
