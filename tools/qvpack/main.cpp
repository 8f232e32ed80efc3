// qvpack: compiles a publication source folder into a runnable file, lists
// the directory of a compiled publication and extracts records from it.

#include "Compiler.h"

#include "common/CodePage.h"
#include "common/ErrorText.h"
#include "store/EmbeddedStore.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace qv;

namespace {

// Exit code 2 marks a usage error, apart from 1 for a failed run.
int Usage() {
    std::cerr << "usage:\n"
                 "  qvpack SOURCE_DIR -o OUT [--data-only] [--runtime PATH]\n"
                 "         [--type normal|saver|tray] [--single-instance]\n"
                 "  qvpack list FILE\n"
                 "  qvpack extract FILE NAME -o PATH\n";
    return 2;
}

// The default runtime is "quarvel" in qvpack's own folder. The folder comes from /proc/self/exe,
// or, when that cannot be read, from argv[0] made absolute against the current directory.
std::string DefaultRuntime(const char* argv0) {
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec)
        self = fs::absolute(argv0, ec);
    return (self.parent_path() / "quarvel").string();
}

// Draws only when stderr is a terminal. For example, done 5 of total 20 fills 5*30/20 = 7 cells
// and shows 25%. A total of 0 shows a full bar at 100%. The closing (total, total) call ends the
// line.
void ShowProgress(size_t done, size_t total, const std::string& name) {
    if (!::isatty(STDERR_FILENO))
        return;
    const int width = 30;
    int filled = total ? static_cast<int>(done * width / total) : width;
    std::fprintf(stderr, "\r[%s%s] %3d%% %-40.40s", std::string(filled, '#').c_str(),
                 std::string(width - filled, ' ').c_str(),
                 total ? static_cast<int>(done * 100 / total) : 100, name.c_str());
    if (done == total)
        std::fputc('\n', stderr);
    std::fflush(stderr);
}

// Return code 8 is passed on as success without a message; any other nonzero code is printed
// through ErrorText.
int OpenOrReport(TEmbeddedStore& store, const std::string& file) {
    int rc = store.OpenStore(file);
    if (rc != 0 && rc != 8)
        std::cerr << "qvpack: " << file << ": " << ErrorText(rc) << "\n";
    return rc == 8 ? 0 : rc;
}

int List(const std::string& file) {
    TEmbeddedStore store;
    if (OpenOrReport(store, file) != 0)
        return 1;
    const TStoreHeader& h = store.Header();
    // The temporary splash string lives until the end of the full expression, so its c_str stays
    // valid during printf.
    std::printf("type %d%s%s%s\n", h.PubType, h.SingleInstance ? ", single instance" : "",
                h.IsPreview() ? ", preview" : "",
                h.SplashPicture.empty() ? ""
                                        : (", splash " + Cp1252ToUtf8(h.SplashPicture)).c_str());
    std::printf("%-4s %12s %12s %-10s %s\n", "kind", "size", "stored", "", "name");
    for (const LibRec& rec : store.Records()) {
        std::string extra = rec.Kind == kKindPicture
                                ? "  (" + std::to_string(rec.Width) + "x" +
                                      std::to_string(rec.Height) + (rec.Alpha ? ", alpha)" : ")")
                                : "";
        // Pictures get a "  (WxH[, alpha])" suffix, which the command line test looks for as
        // "back.png  (3x2, alpha)".
        std::printf("%-4d %12lld %12d %-10s %s%s\n", rec.Kind,
                    static_cast<long long>(rec.FileSize()), rec.StoredSize,
                    rec.IsCompressed() ? "compressed" : "stored", Cp1252ToUtf8(rec.Name).c_str(),
                    extra.c_str());
    }
    return 0;
}

int Extract(const std::string& file, const std::string& name, const std::string& out) {
    TEmbeddedStore store;
    if (OpenOrReport(store, file) != 0)
        return 1;
    std::string data;
    // The name is converted to CP1252 to match stored record names. A return of 1 is reported as a
    // missing record; every other failure is reported as ErrorText(100).
    int rc = store.LoadEmbeddedToMemory(Utf8ToCp1252(name), data);
    if (rc != 0) {
        std::cerr << "qvpack: " << name << ": " << (rc == 1 ? "no such record" : ErrorText(100))
                  << "\n";
        return 1;
    }
    std::ofstream os(out, std::ios::binary | std::ios::trunc);
    os.write(data.data(), static_cast<std::streamsize>(data.size()));
    if (!os.flush()) {
        std::cerr << "qvpack: cannot write " << out << "\n";
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty() || args[0] == "-h" || args[0] == "--help")
        return Usage();
    try {
        // Subcommand words are checked first, so a source folder literally named "list" or
        // "extract" cannot be compiled by that name.
        if (args[0] == "list")
            return args.size() == 2 ? List(args[1]) : Usage();
        if (args[0] == "extract") {
            if (args.size() != 5 || args[3] != "-o")
                return Usage();
            return Extract(args[1], args[2], args[4]);
        }

        std::string source, out, runtime = DefaultRuntime(argv[0]);
        bool dataOnly = false;
        TCompileOptions options;
        // A value option without a following argument falls through to the later branches and ends
        // in Usage. The first argument not starting with "-" is the source; a second one is a
        // usage error.
        for (size_t i = 0; i < args.size(); ++i) {
            const std::string& a = args[i];
            bool hasValue = i + 1 < args.size();
            if (a == "-o" && hasValue) {
                out = args[++i];
            } else if (a == "--runtime" && hasValue) {
                runtime = args[++i];
            } else if (a == "--data-only") {
                dataOnly = true;
            } else if (a == "--single-instance") {
                options.SingleInstance = true;
            } else if (a == "--type" && hasValue) {
                std::string t = args[++i];
                if (t == "normal")
                    options.PubType = kPubNormal;
                else if (t == "saver")
                    options.PubType = kPubScreenSaver;
                else if (t == "tray")
                    options.PubType = kPubTray;
                else
                    return Usage();
            } else if (source.empty() && a[0] != '-') {
                source = a;
            } else {
                return Usage();
            }
        }
        if (source.empty() || out.empty())
            return Usage();
        // A runtime file must exist unless --data-only drops the prefix.
        if (!dataOnly && !fs::is_regular_file(runtime)) {
            std::cerr << "qvpack: runtime not found: " << runtime
                      << " (give --runtime PATH or --data-only)\n";
            return 1;
        }
        // Progress and warnings are always on here. Warnings print with the definition's path and
        // line after compiling and before anything is written.
        options.Progress = ShowProgress;
        std::vector<TDefinitionWarning> warnings;
        options.Warnings = &warnings;
        TStoreWriter writer = CompilePublication(source, options);
        const std::string defPath = (fs::path(source) / "publication.pub").string();
        for (const TDefinitionWarning& w : warnings)
            std::cerr << defPath << ":" << w.Line << ": warning: " << Cp1252ToUtf8(w.Text) << "\n";
        // An empty runtime path makes WritePublication write the store alone with mode 0644.
        WritePublication(writer, dataOnly ? std::string() : runtime, out);
        std::cout << "qvpack: wrote " << out << " (" << writer.Entries().size() << " records)\n";
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "qvpack: " << e.what() << "\n";
        return 1;
    }
}
