#pragma once

#include <string>

namespace platform {

// A file location.
class Url {
public:
    static Url fileURLWithPath(std::string path) { return Url(std::move(path)); }
    const std::string& path() const { return path_; }
    friend bool operator==(const Url&, const Url&) = default;

private:
    explicit Url(std::string path) : path_(std::move(path)) {}
    std::string path_;
};

// Whether two absolute locations name one file: the same device and inode where both exist, the
// same canonical path, byte for byte, where neither does. Two spellings of a name (Unicode normal
// form, letter case) are one file only where the file system makes them one.
bool isSameFile(const Url& left, const Url& right);

} // namespace platform
