// Reads arbitrary bytes as a publication definition the three ways it
// arrives: as a string, through a reader fed in small uneven pieces, and
// from a "RUNTIME.PUB" record of a store (stored and compressed). All must
// give the same model, and that model must hold together.
//
// Input: one option byte, then the text. The run mode is byte % 6, the
// publication type byte / 6 % 3, and the rest varies the piece sizes.
#include "store/Definition.h"
#include "FuzzCheck.h"
#include "StoreWriter.h"
#include "common/TextUtils.h"
#include "store/ByteSource.h"
#include "store/EmbeddedStore.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

using namespace qv;

namespace {

// The reader flattens blocks nested deeper than 256; a model deeper than
// this means the flattening failed somewhere.
constexpr size_t kMaxDepth = 257;

using qvfuzz::Check;

// Hands out the text in pieces that are mostly far smaller than asked for,
// so CR LF pairs and long lines fall across every kind of chunk boundary.
// With `failAt` set, the read fails once that many bytes are given.
struct TPieces {
    std::string_view Text;
    uint32_t State;
    size_t FailAt = SIZE_MAX;
    size_t Pos = 0;

    int64_t operator()(char* buf, size_t n) {
        if (Pos >= FailAt)
            return -1;
        State = State * 1103515245u + 12345u;
        const uint32_t r = State >> 16;
        size_t piece = (r & 7) == 0 ? n : 1 + (r >> 3) % 17;
        piece = std::min({piece, n, Text.size() - Pos, FailAt - Pos});
        std::copy_n(Text.data() + Pos, piece, buf);
        Pos += piece;
        return static_cast<int64_t>(piece);
    }
};

// The lines as the reader splits them; false when it failed.
bool SplitLines(std::string_view text, uint32_t seed, std::vector<std::string>& lines) {
    TPieces pieces{text, seed};
    TDefinitionLineReader reader([&](char* buf, size_t n) { return pieces(buf, n); },
                                 static_cast<int64_t>(text.size()));
    std::string_view line;
    while (reader.ReadLine(line))
        lines.emplace_back(line);
    return !reader.Failed();
}

struct TWalk {
    int32_t Lines = 0; // the text's line count
    int32_t Linked = 0;
};

void CheckKeys(const std::vector<TKeyValue>& keys, const TWalk& w) {
    int32_t last = 0;
    for (const TKeyValue& kv : keys) {
        const TKeyEntry* entry = FindCode(kv.Code);
        Check(entry != nullptr && entry->Kind == kv.Kind);
        // One key per line, kept in the order written.
        Check(kv.Line > last && kv.Line <= w.Lines);
        last = kv.Line;
        int32_t v = 0;
        switch (kv.Kind) {
        case kKeyMarker:
            Check(kv.Text.empty() && kv.Int == 0);
            break;
        case kKeyBoolean:
            Check(!kv.Text.empty() && kv.Int == (ParseDefinitionBool(kv.Text) ? 1 : 0));
            break;
        case kKeyInteger:
            Check(!kv.Text.empty() && kv.Int == (ParseDefinitionInt(kv.Text, v) ? v : 0));
            break;
        case kKeyText:
            Check(!kv.Text.empty());
            break;
        }
        // A line holds no CR LF, so one in a value came from a 0xB6 and the
        // whole value was converted.
        Check(kv.Text.find("\r\n") == std::string::npos ||
              kv.Text.find('\xB6') == std::string::npos);
    }
}

void WalkObjects(const std::vector<TDefObject>& objects, int32_t parentLine, size_t depth,
                 TWalk& w) {
    Check(depth <= kMaxDepth);
    int32_t last = parentLine;
    for (const TDefObject& o : objects) {
        Check(o.Type >= 2 && o.Type <= 24);
        Check(!o.Keys.empty() && o.Keys[0].Code == kCodeObjectType && o.Keys[0].Int == o.Type &&
              o.Keys[0].Line == o.Line);
        Check(o.Line > last);
        last = o.Line;
        CheckKeys(o.Keys, w);
        for (const TKeyValue& kv : o.Keys)
            Check(FindCode(kv.Code)->Group == TKeyGroup::kObject && kv.Kind != kKeyMarker);
        if (o.Type == 24)
            ++w.Linked;
        WalkObjects(o.Children, o.Line, depth + 1, w);
        (void)o.Find(98);
    }
}

void WalkMenu(const std::vector<TDefMenuItem>& items, size_t depth, const TWalk& w) {
    Check(depth <= kMaxDepth);
    for (const TDefMenuItem& item : items) {
        Check(!item.Keys.empty() && item.Keys[0].Code == kCodeMenuName);
        CheckKeys(item.Keys, w);
        for (const TKeyValue& kv : item.Keys)
            Check(FindCode(kv.Code)->Group == TKeyGroup::kMenu && kv.Kind != kKeyMarker);
        (void)item.Find(kCodeMenuAction);
        WalkMenu(item.Items, depth + 1, w);
    }
}

void WalkModel(const TPublicationModel& m, const TDefinitionOptions& options, int32_t lines) {
    TWalk w;
    w.Lines = lines;
    const TPublicationSettings& s = m.Settings;
    Check(s.CacheSize >= 1 && s.CacheSize <= 100);
    if (s.ScreenColors) {
        const int32_t c = *s.ScreenColors;
        Check(c == 2 || c == 16 || c == 256 || c == 32768 || c == 65536 || c == 16777216);
    }
    Check(!s.MouseExit || options.RunMode == kRunSaverShow);
    Check(m.HasMainMenu || m.MainMenu.empty());
    Check(m.HasTrayMenu || m.TrayMenu.empty());
    Check(!m.HasTrayMenu || options.PubType == 2);
    WalkMenu(m.MainMenu, 0, w);
    WalkMenu(m.TrayMenu, 0, w);

    Check(!m.Pages.empty() && m.Pages[0].Name.empty());
    std::unordered_set<std::string, TAnsiCaseHash, TAnsiCaseEqual> names;
    for (size_t i = 0; i < m.Pages.size(); ++i) {
        const TDefPage& page = m.Pages[i];
        Check((i == 0) == page.Name.empty());
        Check(names.insert(page.Name).second);
        CheckKeys(page.Keys, w);
        for (const TKeyValue& kv : page.Keys)
            Check(FindCode(kv.Code)->Group == TKeyGroup::kPage && kv.Code != kCodeNewPage &&
                  kv.Code != kCodeMasterPage);
        (void)page.Find(28);
        WalkObjects(page.Objects, 0, 0, w);
    }
    Check(w.Linked == m.LinkedArticles);
}

bool SameWarnings(const std::vector<TDefinitionWarning>& a,
                  const std::vector<TDefinitionWarning>& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].Line != b[i].Line || a[i].Text != b[i].Text)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const uint8_t option = data[0];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    const uint32_t seed = option / 18u * 2654435761u + static_cast<uint32_t>(size);

    // The reader gives back the text: its lines joined by CR LF, with one
    // more CR LF when the text ends in one.
    std::vector<std::string> lines;
    Check(SplitLines(text, seed, lines));
    {
        std::string joined;
        for (size_t i = 0; i < lines.size(); ++i)
            joined += (i ? "\r\n" : "") + lines[i];
        Check(joined == text || joined + "\r\n" == text);
    }
    const int32_t lineCount = static_cast<int32_t>(lines.size());

    TDefinitionOptions options;
    options.RunMode = static_cast<TRunMode>(option % 6);
    options.PubType = static_cast<uint8_t>(option / 6 % 3);
    std::vector<int> progress;
    options.Progress = [&](int p) { progress.push_back(p); };
    // Progress climbs to 100 once the whole text is read.
    auto checkProgress = [&] {
        int previous = 0;
        for (int p : progress) {
            Check(p >= previous && p <= 100);
            previous = p;
        }
        Check(text.empty() || (!progress.empty() && progress.back() == 100));
        progress.clear();
    };

    // From a string.
    std::vector<TDefinitionWarning> warnings;
    options.Warnings = &warnings;
    TPublicationModel model;
    ParseDefinitionText(text, options, model);
    WalkModel(model, options, lineCount);
    for (const TDefinitionWarning& warning : warnings)
        Check(warning.Line >= 1 && warning.Line <= lineCount && !warning.Text.empty());
    checkProgress();

    // From uneven pieces: the same model and the same warnings.
    {
        std::vector<TDefinitionWarning> pieceWarnings;
        options.Warnings = &pieceWarnings;
        TPieces pieces{text, seed ^ 0x9e3779b9u};
        TDefinitionLineReader reader([&](char* buf, size_t n) { return pieces(buf, n); },
                                     static_cast<int64_t>(text.size()));
        TPublicationModel fromPieces;
        ParseDefinition(reader, options, fromPieces);
        Check(!reader.Failed());
        Check(fromPieces == model);
        Check(SameWarnings(pieceWarnings, warnings));
    }

    // A read that fails half way stops the load with what it has read.
    if (text.size() >= 2) {
        options.Warnings = nullptr;
        TPieces pieces{text, seed, text.size() / 2};
        TDefinitionLineReader reader([&](char* buf, size_t n) { return pieces(buf, n); },
                                     static_cast<int64_t>(text.size()));
        TPublicationModel partial;
        ParseDefinition(reader, options, partial);
        Check(reader.Failed());
        WalkModel(partial, options, lineCount);
    }

    // From a store record, stored and compressed.
    for (TCompression compression : {TCompression::Never, TCompression::Always}) {
        TStoreWriter writer;
        writer.Add(kDefinitionName, kKindDefinition, text, compression);
        TEmbeddedStore store;
        Check(store.OpenStore(MemorySource(writer.Build(0)), "show.exe", "C:\\pubs", {}) == 0);
        std::vector<TDefinitionWarning> loadWarnings;
        options.Warnings = &loadWarnings;
        TPublicationModel loaded;
        Check(LoadDefinition(store, options, loaded));
        checkProgress();
        Check(loaded == model);
        Check(SameWarnings(loadWarnings, warnings));
        Check(store.FindEmbedded(kDefinitionName) == nullptr);
    }
    return 0;
}
