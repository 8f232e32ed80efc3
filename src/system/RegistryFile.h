// The contents of one registry hive and its text file. The file is line
// based and plain ASCII, so it survives any editor and round-trips every
// byte of 8-bit text:
//
//   QUARVEL-REGISTRY 1
//   key "Software\\Demo"
//   value "Title" text "Caf\xe9"
//   value "" dword 42
//   value "Path" expand "%HOME%\\demo"
//   value "Blob" binary "A\x00B"
//
// Strings are quoted; inside them "\\", "\"" and "\xHH" are the only escapes,
// and every byte outside printable ASCII is written as "\xHH". A value line
// belongs to the key line above it. Blank lines and lines starting with ";"
// are ignored; a CR before the LF is accepted.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace qv {

enum class TRegType : uint8_t { Text, ExpandText, Number, Binary };

struct TRegValue {
    std::string Name; // as first written; looked up without case
    TRegType Type = TRegType::Text;
    std::string Data;    // text and binary values
    uint32_t Number = 0; // dword values
};

struct TRegKey {
    std::string Path;                        // as first written, components joined by "\"
    std::map<std::string, TRegValue> Values; // by FoldRegName(name)
};

// Every key of a hive by FoldRegName(path); the root key is "". A key's
// parents are always present, as a key cannot exist without them.
using TRegKeys = std::map<std::string, TRegKey>;

// The lookup form of a key path or value name: Windows-1252 upper case.
std::string FoldRegName(std::string_view name);

// A key path with one leading and one trailing "\" removed; false when a
// component is empty ("a\\b") or too long (255 bytes a name, 1024 the path).
bool NormalizeRegKeyPath(std::string_view path, std::string& out);

// Adds the key and its missing parents; `path` must be normalized. Returns
// the key.
TRegKey& AddRegKey(TRegKeys& keys, const std::string& path);

// Reads a hive file; false with a short reason (line number included) when
// the text is not a hive file. `keys` is left empty on failure.
bool ParseRegistryFile(std::string_view text, TRegKeys& keys, std::string& error);

// The file text of a hive; ParseRegistryFile reads it back unchanged.
std::string FormatRegistryFile(const TRegKeys& keys);

} // namespace qv
