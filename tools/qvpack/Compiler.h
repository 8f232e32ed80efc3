// Compiles a publication source folder into store data: the definition
// ("publication.pub", UTF-8 with "¶" between action lines, or already
// 8-bit) becomes "RUNTIME.PUB", and every file it names is embedded under
// the name the definition uses for it.
#pragma once

#include "StoreWriter.h"
#include "store/Definition.h"

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace qv {

// A compile failure that names the file and, where there is one, the line.
class ECompileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TCompileOptions {
    uint8_t PubType = kPubNormal;
    bool SingleInstance = false;
    // When set, receives the definition's questionable lines (unknown keys,
    // keys out of place, malformed numbers) with their line numbers.
    std::vector<TDefinitionWarning>* Warnings = nullptr;
    // Called once per embedded file: (done, total, name).
    std::function<void(size_t, size_t, const std::string&)> Progress;
};

// Source definition text as stored: 8-bit Windows-1252 with CR LF line ends
// and 0xB6 between the lines of an action.
std::string NormaliseDefinition(const std::string& source);

// The record kind for a file, from its extension.
uint8_t KindForFile(const std::string& name);

// Reads the source folder and fills a writer. Throws ECompileError.
TStoreWriter CompilePublication(const std::string& sourceDir, const TCompileOptions& options);

// Appends the store to a copy of `runtimePath` (or writes it alone when the
// path is empty) at `outPath`, keeping the runtime's permission bits.
void WritePublication(const TStoreWriter& writer, const std::string& runtimePath,
                      const std::string& outPath);

} // namespace qv
