// Reading one MCI command string ("play music from 0 to 2000 notify") into
// a request. Only the words are checked here; whether the device exists and
// can do it is the interpreter's business.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

enum class TMciVerb {
    Open,
    Close,
    Play,
    Stop,
    Pause,
    Resume,
    Seek,
    Status,
    Set,
    Window,
    Put,
    Where,
    Capability,
};

struct TMciRect {
    int32_t Left = 0, Top = 0, Width = 0, Height = 0;
};

struct TMciRequest {
    TMciVerb Verb = TMciVerb::Open;
    std::string Device; // as written, quotes removed
    bool Notify = false;
    bool Wait = false;

    // open: "type", "alias", "shareable"; a "type!element" device is split.
    std::string Type;
    std::string Alias;
    bool Shareable = false;

    // play and seek. Seek: exactly one of To, ToStart, ToEnd.
    std::optional<uint32_t> From;
    std::optional<uint32_t> To;
    bool ToStart = false;
    bool ToEnd = false;
    bool Repeat = false;

    // status, capability, where, put: the item words, lower-case, one
    // space between them ("time format", "destination").
    std::string Item;
    // set: the time format word, lower-case; "audio all on|off".
    std::string TimeFormat;
    std::optional<bool> AudioOn;

    // window: "state" word, "handle" (empty optional: "default").
    std::string State;
    bool HandleGiven = false;
    std::optional<uint64_t> Handle;
    std::optional<std::string> Text;

    // put ... at x y w h
    std::optional<TMciRect> At;
};

// Splits a command string into its words: spaces and tabs separate them,
// double quotes keep a word together. 0 or an MCI error number.
int SplitMciWords(std::string_view text, std::vector<std::string>& words);

// Reads a command string; 0 or the MCI error number of the first fault.
int ParseMciCommand(std::string_view text, TMciRequest& request);

// An unsigned 32-bit decimal number as MCI reads it, or up to four parts
// of a position with colons between them ("1:02:30"), packed one part a
// byte with the first part lowest; false for anything else (signs, other
// characters, values beyond 32 bits, parts beyond a byte).
bool ParseMciInteger(std::string_view word, uint32_t& value);

} // namespace qv
