// A fresh folder under the system's temp folder, removed with the object.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

namespace qvtest {

class TTempDir {
public:
    // mkdtemp rewrites the trailing XXXXXX of the pattern in place and creates that folder, so
    // Path holds the unique name it chose.
    TTempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "qvtest-XXXXXX").string();
        Path = mkdtemp(pattern.data());
    }
    // The error_code form of remove_all keeps the destructor from throwing if the folder or its
    // files cannot be removed.
    ~TTempDir() {
        std::error_code ec;
        std::filesystem::remove_all(Path, ec);
    }
    // Copying is deleted because each copy's destructor would remove the same folder.
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;

    std::string operator/(const std::string& name) const { return Path + "/" + name; }
    const std::string& Str() const { return Path; }

    // Missing parent folders are made first, so names such as "in/src.bin" work; the file is
    // written in binary and replaces any earlier contents.
    void Write(const std::string& name, const std::string& bytes) const {
        std::filesystem::create_directories(std::filesystem::path(*this / name).parent_path());
        std::ofstream(*this / name, std::ios::binary) << bytes;
    }
    // A file that cannot be opened reads as an empty string.
    std::string Read(const std::string& name) const {
        std::ifstream in(*this / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    std::string Path;
};

} // namespace qvtest
