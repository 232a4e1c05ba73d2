// XDG backend: atomic file creation and replacement on POSIX calls relative to a directory
// descriptor. Leaves out locking and any fallback for file systems without rename.
#include "platform/xdg/AtomicFile.h"

#include "platform/xdg/UniqueFd.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::xdg {
namespace {

// A file under a name that no reader of the directory takes for an entry; removed when this
// goes out of scope unless it was renamed into place.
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
        UniqueFd file;
        if (const int error = open(file))
            return error;
        for (std::size_t written = 0; written < content.size();) {
            const ssize_t count =
                ::write(file.get(), content.data() + written, content.size() - written);
            if (count < 0 && errno != EINTR)
                return errno;
            if (count > 0)
                written += static_cast<std::size_t>(count);
        }
        if (::fsync(file.get()) != 0)
            return errno;
        return file.close();
    }

    const std::string& name() const { return name_; }
    void release() { name_.clear(); }

private:
    int open(UniqueFd& file) {
        std::random_device random;
        for (int attempt = 0; attempt < 16; ++attempt) {
            std::string name = ".tmp-" + std::to_string(random()) + ".partial";
            // The mode gives way to the user's umask, as for any file the user creates.
            const int fd = ::openat(directory_, name.c_str(),
                                    O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
            if (fd >= 0) {
                file = UniqueFd(fd);
                name_ = std::move(name);
                return 0;
            }
            if (errno != EEXIST)
                return errno;
        }
        return EEXIST;
    }

    int directory_;
    std::string name_;
};

int syncDirectory(int directory) {
    return ::fsync(directory) == 0 ? 0 : errno;
}

// rename() that fails with EEXIST instead of replacing; a hard link does the same where the file
// system lacks the rename flag.
int renameWithoutReplacing(int directory, const std::string& from, const std::string& to) {
    if (::renameat2(directory, from.c_str(), directory, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    if (::linkat(directory, from.c_str(), directory, to.c_str(), 0) != 0)
        return errno;
    ::unlinkat(directory, from.c_str(), 0);
    return 0;
}

} // namespace

int createFileAtomically(int directory, const std::string& name, std::string_view content) {
    TemporaryFile temporary(directory);
    if (const int error = temporary.write(content))
        return error;
    if (const int error = renameWithoutReplacing(directory, temporary.name(), name))
        return error;
    temporary.release();
    return syncDirectory(directory);
}

int replaceFileAtomically(int directory, const std::string& name, std::string_view content,
                          const std::function<bool()>& stillExpected) {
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
