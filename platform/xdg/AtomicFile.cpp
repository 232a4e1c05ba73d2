// XDG backend: atomic file creation and replacement on POSIX calls relative to a directory
// descriptor: unnamed files linked into place, or locked temporary names renamed into place, and
// the sweep of temporaries that killed writers left; where the file system has neither unnamed
// files, hard links nor renames that refuse to replace (some FUSE file systems), an exclusive
// create of the final name written first-line-last. Leaves out any fallback for file systems
// without rename.
#include "platform/xdg/AtomicFile.h"

#include "platform/xdg/EntryFiles.h"
#include "platform/xdg/UniqueFd.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::xdg {
namespace {

constexpr std::string_view temporaryPrefix = ".tmp-";
constexpr std::string_view temporarySuffix = ".partial";
// No write takes this long: an older temporary that no writer holds was left by a killed one.
constexpr std::time_t staleAfterSeconds = 60;
// What createUnnamed() returns where the directory cannot hold an unnamed file.
constexpr int noUnnamedFiles = -1;

// Writes all of the content and makes it durable; 0 or an errno value.
int writeDurably(int file, std::string_view content) {
    for (std::size_t written = 0; written < content.size();) {
        const ssize_t count = ::write(file, content.data() + written, content.size() - written);
        if (count < 0 && errno != EINTR)
            return errno;
        if (count > 0)
            written += static_cast<std::size_t>(count);
    }
    return ::fsync(file) == 0 ? 0 : errno;
}

int syncDirectory(int directory) {
    return ::fsync(directory) == 0 ? 0 : errno;
}

// The names this file's writes use, and those of earlier versions of it: ".tmp-<digits>.partial".
bool isTemporaryName(std::string_view name) {
    if (name.size() <= temporaryPrefix.size() + temporarySuffix.size() ||
        !name.starts_with(temporaryPrefix) || !name.ends_with(temporarySuffix))
        return false;
    const std::string_view digits = name.substr(
        temporaryPrefix.size(), name.size() - temporaryPrefix.size() - temporarySuffix.size());
    return std::all_of(digits.begin(), digits.end(), [](char character) {
        return std::isdigit(static_cast<unsigned char>(character));
    });
}

// Removes what killed writers left: temporaries of ours by name and owner, old, and not locked by
// a writer that is still at work.
void removeStaleTemporaries(int directory) {
    const std::time_t now = std::time(nullptr);
    for (const std::string& name : namesInDirectory(directory)) {
        if (!isTemporaryName(name))
            continue;
        const UniqueFd file(::openat(directory, name.c_str(),
                                     O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
        struct stat status {};
        if (!file || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
            status.st_uid != ::geteuid() ||
            static_cast<std::size_t>(status.st_size) > largestEntry ||
            now - status.st_mtim.tv_sec < staleAfterSeconds ||
            ::flock(file.get(), LOCK_EX | LOCK_NB) != 0)
            continue;
        // Only the file just checked, should the name have been taken again meanwhile.
        struct stat named {};
        if (::fstatat(directory, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            named.st_dev == status.st_dev && named.st_ino == status.st_ino)
            ::unlinkat(directory, name.c_str(), 0);
    }
}

// Links an open unnamed file in as `name`, failing with EEXIST rather than replacing. Through
// /proc any process may do it; the descriptor itself needs a privilege.
int linkIntoPlace(int file, int directory, const std::string& name) {
    const std::string self = "/proc/self/fd/" + std::to_string(file);
    if (::linkat(AT_FDCWD, self.c_str(), directory, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return 0;
    if (errno != ENOENT)
        return errno;
    return ::linkat(file, "", directory, name.c_str(), AT_EMPTY_PATH) == 0 ? 0 : errno;
}

// The file is written without a name and appears whole under `name`, or not at all: a kill at any
// moment leaves nothing behind. 0, an errno value, or noUnnamedFiles.
int createUnnamed(int directory, const std::string& name, std::string_view content) {
    // The mode gives way to the user's umask, as for any file the user creates.
    const UniqueFd file(::openat(directory, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644));
    if (!file)
        return errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL ? noUnnamedFiles : errno;
    if (const int error = writeDurably(file.get(), content))
        return error;
    const int error = linkIntoPlace(file.get(), directory, name);
    return error == ENOENT ? noUnnamedFiles : error;
}

// A file under a name that no reader of the directory takes for an entry, locked for as long as
// it is held so that no sweep takes it for a dead writer's; removed when this goes out of scope
// unless it was renamed into place.
class TemporaryFile {
public:
    explicit TemporaryFile(int directory) : directory_(directory) {}
    ~TemporaryFile() {
        if (!name_.empty())
            ::unlinkat(directory_, name_.c_str(), 0);
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // Writes the content and makes it durable; 0 or an errno value.
    int write(std::string_view content) {
        if (const int error = open())
            return error;
        return writeDurably(file_.get(), content);
    }

    const std::string& name() const { return name_; }
    void release() { name_.clear(); }

private:
    int open() {
        std::random_device random;
        for (int attempt = 0; attempt < 16; ++attempt) {
            std::string name = std::string(temporaryPrefix) + std::to_string(random()) +
                               std::string(temporarySuffix);
            const int fd = ::openat(directory_, name.c_str(),
                                    O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
            if (fd >= 0) {
                file_ = UniqueFd(fd);
                name_ = std::move(name);
                return ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno;
            }
            if (errno != EEXIST)
                return errno;
        }
        return EEXIST;
    }

    int directory_;
    UniqueFd file_;
    std::string name_;
};

// What renameWithoutReplacing() returns where the file system can neither rename without
// replacing nor make hard links.
constexpr int noSafeRename = -2;

// rename() that fails with EEXIST instead of replacing; a hard link does the same where the file
// system lacks the rename flag. The file is our own new one, so a link refused with EPERM means
// the file system has no hard links, not that the user lacks a right.
int renameWithoutReplacing(int directory, const std::string& from, const std::string& to) {
    if (::renameat2(directory, from.c_str(), directory, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    if (::linkat(directory, from.c_str(), directory, to.c_str(), 0) != 0)
        return errno == EPERM || errno == EOPNOTSUPP || errno == ENOSYS ? noSafeRename : errno;
    ::unlinkat(directory, from.c_str(), 0);
    return 0;
}

int writeAllAt(int file, std::string_view content, off_t offset) {
    for (std::size_t written = 0; written < content.size();) {
        const ssize_t count = ::pwrite(file, content.data() + written, content.size() - written,
                                       offset + static_cast<off_t>(written));
        if (count < 0 && errno != EINTR)
            return errno;
        if (count > 0)
            written += static_cast<std::size_t>(count);
    }
    return 0;
}

// Removes `name` only if it is still the file just made there.
void removeIfSame(int directory, const std::string& name, int file) {
    struct stat made {};
    struct stat named {};
    if (::fstat(file, &made) == 0 &&
        ::fstatat(directory, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        made.st_dev == named.st_dev && made.st_ino == named.st_ino)
        ::unlinkat(directory, name.c_str(), 0);
}

// The last resort: the final name made exclusively, so that nothing is replaced. The first line
// (the group header) is written last, once the rest is durable: until then the file starts with
// zero bytes, which no desktop reads as an entry. A failure takes the file out again; a kill
// mid-write leaves such an unreadable file under the name.
int createInPlace(int directory, const std::string& name, std::string_view content) {
    const UniqueFd file(::openat(directory, name.c_str(),
                                 O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644));
    if (!file)
        return errno;
    const std::size_t firstLine = std::min(content.find('\n') + 1, content.size());
    int error = writeAllAt(file.get(), content.substr(firstLine), static_cast<off_t>(firstLine));
    if (error == 0)
        error = ::fsync(file.get()) == 0 ? 0 : errno;
    if (error == 0)
        error = writeAllAt(file.get(), content.substr(0, firstLine), 0);
    if (error == 0)
        error = ::fsync(file.get()) == 0 ? 0 : errno;
    if (error != 0)
        removeIfSame(directory, name, file.get());
    return error;
}

// Puts `content` under the new `name`; 0 or an errno value.
int placeNewFile(int directory, const std::string& name, std::string_view content) {
    if (const int result = createUnnamed(directory, name, content); result != noUnnamedFiles)
        return result;
    TemporaryFile temporary(directory);
    if (const int error = temporary.write(content))
        return error;
    const int result = renameWithoutReplacing(directory, temporary.name(), name);
    if (result == noSafeRename)
        return createInPlace(directory, name, content);
    if (result != 0)
        return result;
    temporary.release();
    return 0;
}

} // namespace

int createFileAtomically(int directory, const std::string& name, std::string_view content) {
    removeStaleTemporaries(directory);
    if (const int error = placeNewFile(directory, name, content))
        return error;
    // A file that may not outlast a crash is not reported as made: it is taken out again.
    if (const int error = syncDirectory(directory)) {
        ::unlinkat(directory, name.c_str(), 0);
        return error;
    }
    return 0;
}

int replaceFileAtomically(int directory, const std::string& name, std::string_view content,
                          const std::function<bool()>& stillExpected) {
    removeStaleTemporaries(directory);
    TemporaryFile temporary(directory);
    if (const int error = temporary.write(content))
        return error;
    if (!stillExpected())
        return ESTALE;
    if (::renameat(directory, temporary.name().c_str(), directory, name.c_str()) != 0)
        return errno;
    temporary.release();
    return syncDirectory(directory);
}

} // namespace platform::xdg
