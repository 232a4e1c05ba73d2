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

} // namespace platform
