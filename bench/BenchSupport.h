// Helpers the benchmark programs share: a repeatable random source, a
// temporary file that removes itself and a small vocabulary for texts.
#pragma once

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace qv::bench {

// Deterministic, so every run measures the same bytes.
class TRandom {
public:
    // Each call advances State by a fixed step and scrambles the sum with shifts and multiplies,
    // so one seed always gives one sequence, on any platform.
    explicit TRandom(uint64_t seed) : State(seed) {}
    uint64_t Next() {
        uint64_t z = (State += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // n must be above zero; the result lies in 0..n-1, so Below(3) is 0, 1 or 2.
    uint32_t Below(uint32_t n) { return static_cast<uint32_t>(Next() % n); }

private:
    uint64_t State;
};

class TTempFile {
public:
    // mkstemp fills in the X's of the pattern in place, so afterwards the pattern holds the
    // created file's path. The loop goes on after short writes and retries on EINTR; any other
    // failure closes the descriptor and throws.
    explicit TTempFile(const std::string& bytes) {
        std::string pattern = (std::filesystem::temp_directory_path() / "qv-bench-XXXXXX").string();
        int fd = ::mkstemp(pattern.data());
        if (fd < 0)
            throw std::runtime_error("cannot create a temporary file");
        Path = pattern;
        const char* p = bytes.data();
        size_t left = bytes.size();
        while (left > 0) {
            ssize_t put = ::write(fd, p, left);
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0) {
                ::close(fd);
                throw std::runtime_error("cannot write " + Path);
            }
            p += put;
            left -= static_cast<size_t>(put);
        }
        ::close(fd);
    }
    ~TTempFile() { ::unlink(Path.c_str()); }
    // Copying is deleted so that only one object unlinks the file.
    TTempFile(const TTempFile&) = delete;
    TTempFile& operator=(const TTempFile&) = delete;

    std::string Path;
};

// A small vocabulary with a skewed choice, so text compresses like prose.
class TWords {
public:
    explicit TWords(TRandom& rng) : Rng(rng) {
        static const char* const syllables[] = {
            "an", "be", "con", "de", "el",  "for", "ga",  "hi", "in",  "ka",  "lo",
            "ma", "ne", "or",  "pa", "qui", "re",  "sto", "ta", "un",  "ve",  "wi",
            "xa", "yo", "ze",  "th", "ing", "er",  "ly",  "st", "ion", "ment"};
        for (int i = 0; i < 600; ++i) {
            std::string w;
            for (uint32_t n = 1 + Rng.Below(3); n > 0; --n)
                w += syllables[Rng.Below(std::size(syllables))];
            List.push_back(w);
        }
    }
    // Multiplying two uniform draws and dividing by 600 favours the early entries: a = b = 300
    // gives index 150, and the largest index reachable is 599 × 599 / 600 = 598.
    const std::string& Pick() {
        uint32_t a = Rng.Below(600), b = Rng.Below(600);
        return List[a * b / 600];
    }

private:
    TRandom& Rng;
    std::vector<std::string> List;
};

} // namespace qv::bench
