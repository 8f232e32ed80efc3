// The parsing of ours in the Internet commands (libcurl parses the rest):
// the address split, the status line, the content length header
// and the progress value.
//
// Input: one selector byte, two bytes of HTTPPort, then the text. Invariants:
// a valid target has a plain host, a port from 1 to 65535 and a path that
// starts with "/" and holds no space or control byte; a status line gives a
// three-digit code and a trimmed text; a length is never negative; progress
// stays within 0 to 100 for a known length.
#include "FuzzCheck.h"
#include "net/HttpRequest.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

using namespace qv;
using qvfuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3)
        return 0;
    const uint8_t selector = data[0];
    const int port = (data[1] << 8 | data[2]) - 1; // -1 to 65534
    const std::string_view text(reinterpret_cast<const char*>(data + 3), size - 3);

    const THttpTarget target = SplitAddress(text, selector & 1 ? port : -1);
    if (target.Valid) {
        Check(!target.Host.empty());
        Check(target.Port >= 1 && target.Port <= 65535);
        Check(!target.Path.empty() && target.Path[0] == '/');
        for (const char c : target.Path)
            Check(static_cast<unsigned char>(c) > 0x20 && static_cast<unsigned char>(c) < 0x7F);
        for (const char c : target.Host)
            Check(c != '/' && c != ' ' && c != '@');
        Check(target.ErrorText.empty());
    } else {
        Check(!target.ErrorText.empty());
    }

    int code = -1;
    std::string reason;
    if (ParseStatusLine(text, code, reason)) {
        Check(code >= 0 && code <= 999);
        Check(reason.empty() || (reason.front() != ' ' && reason.back() != '\n' &&
                                 reason.back() != '\r' && reason.back() != ' '));
    }
    int64_t length = -1;
    if (ParseContentLength(text, length))
        Check(length >= 0);

    (void)PortFromVariable(text);
    Check(TimeoutFromVariable(text) >= 0);

    if (size >= 19) {
        int64_t total = 0, known = 0;
        std::memcpy(&total, data + 3, 8);
        std::memcpy(&known, data + 11, 8);
        if (total < 0)
            total = -(total + 1);
        const int64_t progress = ProgressValue(total, known);
        if (known > 0)
            Check(progress >= 0 && progress <= 100);
        else
            Check(progress == -total);
    }
    return 0;
}
