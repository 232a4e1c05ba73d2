// File identity for locations, on stat(2): what makes two paths one program. Leaves out any
// comparison of names as text where the files themselves can be asked.
#include "platform/Url.h"

#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <system_error>

namespace platform {
namespace {

std::optional<struct stat> statusOf(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return std::nullopt;
    return status;
}

// Links and dot components resolved as far as the path exists, the rest as written.
std::string placeOf(const std::string& path) {
    std::error_code error;
    std::filesystem::path place = std::filesystem::weakly_canonical(path, error);
    return error ? std::string() : place.string();
}

} // namespace

bool isSameFile(const Url& left, const Url& right) {
    if (!left.path().starts_with('/') || !right.path().starts_with('/'))
        return false;
    const std::optional<struct stat> leftStatus = statusOf(left.path());
    const std::optional<struct stat> rightStatus = statusOf(right.path());
    if (leftStatus && rightStatus)
        return leftStatus->st_dev == rightStatus->st_dev &&
               leftStatus->st_ino == rightStatus->st_ino;
    if (leftStatus || rightStatus)
        return false;
    const std::string leftPlace = placeOf(left.path());
    return !leftPlace.empty() && leftPlace == placeOf(right.path());
}

} // namespace platform
