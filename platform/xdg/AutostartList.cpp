// XDG backend: the login-items list as the user's effective freedesktop autostart list, one
// Desktop Entry file per item; failures are reported with the folder they concern. Leaves out
// removable-media autostart.
//
// Which files are items: the user's directory ($XDG_CONFIG_HOME/autostart, or
// ~/.config/autostart), then each $XDG_CONFIG_DIRS/autostart (default /etc/xdg/autostart); a
// *.desktop name in a more important directory hides the same name further down. Of those, every
// enabled Type=Application entry (not Hidden, not X-GNOME-Autostart-enabled=false) is an item, and
// so is every file that cannot be read as an entry (unreadable, oversized, binary, malformed,
// a dangling link): such items fail to resolve and are never touched.
//
// List order: by the modification time of the entry itself (a link's own time), oldest first,
// then by file name; an item inserted now is therefore last.
//
// An entry for another desktop (OnlyShowIn, NotShowIn) or with a missing TryExec program is still
// an item, so that removal finds it; inserting does not count it as starting its program.
//
// Inserting: a location that an enabled item already starts on this desktop is not added again
// (that item is returned and keeps its place); of two copies inserting at once, the later writer
// finds the other's entry. A path holding '%' is refused: no launcher starts such an entry.
// Otherwise a new entry holds Type, Name, Exec and TryExec for the program and is named after the
// program's file name ("orvanta-clock-2016.desktop"), which stays the same across versions; if
// any autostart directory already has a file of that name, it is someone else's and "-2", "-3",
// ... is tried instead. Nothing is ever overwritten.
//
// Removing: a user's entry is deleted (a link as a link), or replaced by a Hidden entry when a
// same-named system entry would otherwise come back; a system entry is hidden by a same-named
// Hidden entry in the user's directory and never touched itself. Only the file that was listed is
// removed: one changed since the snapshot stays.
//
// Opening the list looks at the user's directory first, for 5 s at most: one on a file system that
// does not answer (a network mount whose server went) fails with ETIMEDOUT rather than holding
// the caller for as long as it hangs.
//
// Opening the list creates nothing: a missing user's directory lists nothing of the user's, and
// only a write (an insertion, or the Hidden entry over a system one) makes it.
//
// In a Flatpak sandbox the desktop reads the host's autostart folder, out of the program's reach,
// and the desktop portal keeps the program's one entry there without showing it: the list is then
// the running program's item alone, and inserting and removing ask the portal.
#include "platform/SharedFileList.h"

#include "platform/Bundle.h"
#include "platform/xdg/AtomicFile.h"
#include "platform/xdg/BackgroundPortal.h"
#include "platform/xdg/BaseDirectories.h"
#include "platform/xdg/DesktopEntry.h"
#include "platform/xdg/EntryFiles.h"
#include "platform/xdg/Launcher.h"
#include "platform/xdg/UniqueFd.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>
#include <utility>
#include <vector>

namespace platform {
namespace xdg {

namespace {
// The count of the SharedFileListHandleCounter that tests installed last; none otherwise.
std::shared_ptr<std::atomic<std::size_t>> installedCount;
} // namespace

// Counts the handle that holds it, copies included, in the counter installed when it was made,
// which it keeps alive so that a handle outliving its counter touches nothing freed.
struct LiveHandle {
    LiveHandle() : count(installedCount) { add(); }
    LiveHandle(const LiveHandle& other) : count(other.count) { add(); }
    LiveHandle& operator=(const LiveHandle& other) {
        if (count != other.count) {
            release();
            count = other.count;
            add();
        }
        return *this;
    }
    ~LiveHandle() { release(); }

    void add() const {
        if (count)
            ++*count;
    }
    void release() const {
        if (count)
            --*count;
    }
    std::shared_ptr<std::atomic<std::size_t>> count;
};

// The entry's own identity and age; any rewrite or replacement of the file changes it.
struct EntryIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;
    friend bool operator==(const EntryIdentity&, const EntryIdentity&) = default;
};

struct ListState {
    // Not open while the directory does not exist.
    UniqueFd userDirectory;
    std::filesystem::path userPath;
    std::vector<std::filesystem::path> systemDirectories;
};

} // namespace xdg

struct ResolvedLocation::Impl {
    xdg::LiveHandle live;
    Url url;
};

struct SharedFileListItem::Impl {
    xdg::LiveHandle live;
    std::shared_ptr<const xdg::ListState> list;
    std::string fileName;
    bool inUserDirectory = false;
    // A less important directory holds an entry of the same name, which deleting this one
    // would bring back to life.
    bool hidesLowerEntry = false;
    xdg::EntryIdentity identity;
    // `resolved` when the file was read as an entry, else `unreadable`.
    int readStatus = SharedFileListItem::resolved;
    std::optional<std::string> program;
    // The desktop would start it at this login: meant for the current desktop, its TryExec there.
    bool startsHere = false;
};

struct SharedFileListSnapshot::Impl {
    xdg::LiveHandle live;
    std::vector<SharedFileListItem> items;
};

struct SharedFileList::Impl {
    xdg::LiveHandle live;
    std::shared_ptr<xdg::ListState> state;
    // The list the desktop portal keeps for a sandboxed program; `state` is then empty.
    bool sandboxed = false;
};

namespace xdg {
namespace {

constexpr std::string_view entrySuffix = ".desktop";
constexpr int nameAttempts = 99;
// Rounds of insertion when other writers keep taking the chosen name first.
constexpr int insertRounds = 4;

using ItemImpl = SharedFileListItem::Impl;

std::filesystem::path userAutostartDirectory() {
    const std::filesystem::path configHome = userBaseDirectory("XDG_CONFIG_HOME", ".config");
    return configHome.empty() ? configHome : configHome / "autostart";
}

std::vector<std::filesystem::path> systemAutostartDirectories() {
    std::vector<std::filesystem::path> directories =
        systemBaseDirectories("XDG_CONFIG_DIRS", "/etc/xdg");
    for (std::filesystem::path& directory : directories)
        directory /= "autostart";
    return directories;
}

using Reason = SharedFileListError::Reason;

// The folder as a user reads it, the home folder written "~".
std::string displayFolder(const std::filesystem::path& folder) {
    std::string home = homeDirectory().string();
    while (home.size() > 1 && home.back() == '/')
        home.pop_back();
    const std::string path = folder.string();
    if (home.size() <= 1 || !path.starts_with(home))
        return path;
    if (path.size() == home.size())
        return "~";
    return path[home.size()] == '/' ? "~" + path.substr(home.size()) : path;
}

void report(SharedFileListError* error, Reason reason, const std::filesystem::path& folder,
            int code = 0) {
    if (error)
        *error = SharedFileListError{reason, displayFolder(folder), code};
}

Reason reasonOf(int code, bool reading) {
    switch (code) {
    case EACCES:
    case EPERM:
        return reading ? Reason::notReadable : Reason::notPermitted;
    case EROFS:
        return Reason::readOnlyDisk;
    case ENOSPC:
        return Reason::diskFull;
    case EDQUOT:
        return Reason::quotaExceeded;
    case ENOTDIR:
        return Reason::notAFolder;
    case ESTALE:
        return Reason::changedMeanwhile;
    default:
        return Reason::otherFailure;
    }
}

// How long the user's folder may take to answer before a command gives up on it: a local disk
// answers at once, a network one within seconds.
constexpr std::chrono::seconds folderAnswerBound(5);

// True when a look at `folder` (stat(2) of its path) returns within `bound`. A file system that
// hangs (a network mount whose server went, a stopped FUSE server) would hold the command, and the
// clock with it, for as long. The look is made by a child process, which ends the moment it has
// looked, closing its end of a pipe; one that has not by the bound is killed (a wait on a file
// system ends for SIGKILL) and reaped, so that nothing is left waiting in the kernel.
bool answersWithin(const std::filesystem::path& folder, std::chrono::milliseconds bound) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return true; // no telling: the command finds out itself
    UniqueFd readEnd(ends[0]);
    UniqueFd writeEnd(ends[1]);
    const pid_t child = ::fork();
    if (child < 0)
        return true;
    if (child == 0) {
        // Only what is safe in the child of a threaded process: the call, then _exit.
        struct stat status {};
        ::stat(folder.c_str(), &status);
        ::_exit(0);
    }
    writeEnd = UniqueFd();
    pollfd looked{readEnd.get(), POLLIN, 0};
    int ready;
    do
        ready = ::poll(&looked, 1, static_cast<int>(bound.count()));
    while (ready < 0 && errno == EINTR);
    if (ready == 0)
        ::kill(child, SIGKILL);
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    return ready != 0;
}

// With `create`, missing components are made private to the user, as the base-directory rules
// ask; without, a missing one sets `missing` and nothing is made. A failure names the component
// that stood in the way.
UniqueFd openUserDirectory(const std::filesystem::path& path, bool create, bool& missing,
                           SharedFileListError* error) {
    std::filesystem::path prefix;
    for (const std::filesystem::path& component : path) {
        prefix /= component;
        if (create && ::mkdir(prefix.c_str(), 0700) == 0)
            continue;
        // The folder that could not take the new one is the one to name.
        if (const int code = errno; create && code != EEXIST) {
            report(error, reasonOf(code, false), prefix.parent_path(), code);
            return UniqueFd();
        }
        struct stat status {};
        if (::stat(prefix.c_str(), &status) != 0) {
            const int code = errno;
            missing = !create && code == ENOENT;
            if (!missing)
                report(error, code == ENOENT ? Reason::danglingLink : reasonOf(code, true), prefix,
                       code);
            return UniqueFd();
        }
        if (!S_ISDIR(status.st_mode)) {
            report(error, Reason::notAFolder, prefix, ENOTDIR);
            return UniqueFd();
        }
    }
    UniqueFd directory(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!directory)
        report(error, reasonOf(errno, true), path, errno);
    return directory;
}

// Makes the user's directory where it is missing; 0, or an errno value with `error` filled in.
int ensureUserDirectory(ListState& state, SharedFileListError* error) {
    if (state.userDirectory)
        return 0;
    SharedFileListError failure;
    bool missing = false;
    state.userDirectory = openUserDirectory(state.userPath, true, missing, &failure);
    if (state.userDirectory)
        return 0;
    if (error)
        *error = failure;
    return failure.code;
}

// A home folder that is gone is not made again: only the folders below it are ours to create.
bool homeFolderMissing(const std::filesystem::path& userDirectory) {
    const std::filesystem::path home = homeDirectory();
    struct stat status {};
    return !home.empty() && displayFolder(userDirectory).starts_with("~/") &&
           (::stat(home.c_str(), &status) != 0 || !S_ISDIR(status.st_mode));
}

std::optional<EntryIdentity> identityOf(int directory, const std::string& name) {
    struct stat status {};
    if (::fstatat(directory, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    return EntryIdentity{status.st_dev, status.st_ino, status.st_size, status.st_mtim.tv_sec,
                         status.st_mtim.tv_nsec};
}

bool isEntryName(std::string_view name) {
    return name.size() > entrySuffix.size() && name.ends_with(entrySuffix);
}

// The entry names of a directory; empty when it cannot be read.
std::vector<std::string> entryNames(int directory) {
    std::vector<std::string> names = namesInDirectory(directory);
    std::erase_if(names, std::not_fn(isEntryName));
    return names;
}

// The desktops of this session, from $XDG_CURRENT_DESKTOP, most specific first.
std::vector<std::string> currentDesktops() {
    std::vector<std::string> desktops;
    const char* value = std::getenv("XDG_CURRENT_DESKTOP");
    const std::string_view list = value ? value : "";
    for (const std::string_view desktop : xdg::colonSeparated(list))
        if (!desktop.empty())
            desktops.emplace_back(desktop);
    return desktops;
}

bool namesAny(const std::vector<std::string>& list, const std::vector<std::string>& desktops) {
    return std::any_of(
        desktops.begin(), desktops.end(),
        [&](const std::string& desktop) {
            return std::find(list.begin(), list.end(), desktop) != list.end();
        });
}

// As the desktops decide whether to start an entry at login: OnlyShowIn and NotShowIn against
// the current desktops, and the TryExec program installed and executable.
bool startsOnThisDesktop(const EntryFacts& facts) {
    const std::vector<std::string> desktops = currentDesktops();
    if (facts.onlyShowIn && !namesAny(*facts.onlyShowIn, desktops))
        return false;
    if (namesAny(facts.notShowIn, desktops))
        return false;
    if (!facts.tryExec)
        return true;
    const std::optional<std::string> program = findExecutable(*facts.tryExec);
    return program && ::access(program->c_str(), X_OK) == 0;
}

enum class Presence { absent, notAnItem, item };

// Reads one entry; `item` is filled when the entry is an item of the list.
Presence readItem(int directory, const std::string& name, ItemImpl& item) {
    const std::optional<EntryIdentity> identity = identityOf(directory, name);
    if (!identity)
        return Presence::absent;
    item.fileName = name;
    item.identity = *identity;
    const std::optional<std::string> text = readSmallFile(directory, name);
    // Asked only of what cannot be read: a folder is no item at all, and large lists read fast.
    struct stat target {};
    if (!text && ::fstatat(directory, name.c_str(), &target, 0) == 0 && S_ISDIR(target.st_mode))
        return Presence::notAnItem;
    const std::optional<EntryFacts> facts = text ? readEntry(*text) : std::nullopt;
    if (!facts) {
        item.readStatus = SharedFileListItem::unreadable;
        return Presence::item;
    }
    item.program = facts->program;
    item.startsHere = startsOnThisDesktop(*facts);
    return facts->enabled ? Presence::item : Presence::notAnItem;
}

UniqueFd openDirectory(const std::filesystem::path& path) {
    return UniqueFd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

// The directories in order of importance; the user's first, not open when it does not exist.
// Unreadable system directories are left out, as if empty.
std::vector<UniqueFd> openAutostartDirectories(const ListState& state, int* userError = nullptr) {
    std::vector<UniqueFd> directories;
    if (state.userDirectory)
        directories.emplace_back(
            ::openat(state.userDirectory.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    else
        directories.emplace_back();
    if (userError)
        *userError = directories.front() || !state.userDirectory ? 0 : errno;
    for (const std::filesystem::path& path : state.systemDirectories)
        if (UniqueFd directory = openDirectory(path))
            directories.push_back(std::move(directory));
    return directories;
}

bool listedBefore(const SharedFileListItem::Impl& left, const SharedFileListItem::Impl& right) {
    const auto key = [](const ItemImpl& item) {
        return std::tie(item.identity.modifiedSeconds, item.identity.modifiedNanoseconds,
                        item.fileName);
    };
    return key(left) < key(right);
}

// The list's items in list order; none when the user's directory cannot be read.
std::optional<std::vector<std::unique_ptr<ItemImpl>>>
readItems(const std::shared_ptr<const ListState>& state, SharedFileListError* error) {
    int userError = 0;
    const std::vector<UniqueFd> directories = openAutostartDirectories(*state, &userError);
    if (userError != 0) {
        report(error, reasonOf(userError, true), state->userPath, userError);
        return std::nullopt;
    }
    // Each name with the indexes of the directories that hold it, most important first.
    std::map<std::string, std::vector<std::size_t>> holders;
    for (std::size_t index = 0; index < directories.size(); ++index)
        if (directories[index])
            for (std::string& name : entryNames(directories[index].get()))
                holders[std::move(name)].push_back(index);

    std::vector<std::unique_ptr<ItemImpl>> items;
    for (const auto& [name, indexes] : holders) {
        auto item = std::make_unique<ItemImpl>();
        item->list = state;
        item->inUserDirectory = indexes.front() == 0;
        item->hidesLowerEntry = indexes.size() > 1;
        if (readItem(directories[indexes.front()].get(), name, *item) == Presence::item)
            items.push_back(std::move(item));
    }
    std::sort(items.begin(), items.end(),
              [](const auto& left, const auto& right) { return listedBefore(*left, *right); });
    return items;
}

bool isPortableNameCharacter(char character) {
    return (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z') ||
           (character >= '0' && character <= '9') || character == '-' || character == '_' ||
           character == '.';
}

// File names are kept to the portable desktop-file-id characters and never hidden.
std::string entryStem(const std::string& path) {
    std::string stem = std::filesystem::path(path).filename().string();
    std::replace_if(stem.begin(), stem.end(), std::not_fn(isPortableNameCharacter), '_');
    stem.erase(0, stem.find_first_not_of('.'));
    stem.resize(std::min<std::size_t>(stem.size(), 200));
    return stem.empty() ? "program" : stem;
}

bool nameTaken(const std::vector<UniqueFd>& directories, const std::string& name) {
    for (const UniqueFd& directory : directories) {
        struct stat status {};
        if (::fstatat(directory.get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 ||
            errno != ENOENT)
            return true;
    }
    return false;
}

// The same file, not the same text: a name in another Unicode form is another program on Linux.
// One stat of the entry's program against the program's, taken once: a folder of many entries is
// read at a few calls each.
bool startsProgram(const ItemImpl& item, const struct stat& program) {
    if (!item.program)
        return false;
    const std::optional<std::string> path =
        item.program->starts_with('/') ? item.program : findExecutable(*item.program);
    struct stat status {};
    return path && ::stat(path->c_str(), &status) == 0 && status.st_dev == program.st_dev &&
           status.st_ino == program.st_ino;
}

std::string stemOf(const std::string& fileName) {
    return fileName.substr(0, fileName.size() - entrySuffix.size());
}

// One round of insertItemLast(); `raced` when another writer took the chosen name meanwhile.
std::optional<SharedFileListItem> insertOnce(const std::shared_ptr<const ListState>& state,
                                             const Url& location, SharedFileListError* error,
                                             bool& raced) {
    auto items = readItems(state, error);
    if (!items)
        return std::nullopt;
    // One item per location: an enabled entry that already starts the program stays where it
    // is. A system one counts too, or the program would be started twice at login.
    // A program that is not there (uninstalled while it runs) is never entered.
    const std::optional<std::string> target = resolvedPath(location.path());
    struct stat program {};
    if (!target || ::stat(target->c_str(), &program) != 0) {
        report(error, Reason::programMissing, std::filesystem::path(location.path()).parent_path());
        return std::nullopt;
    }
    for (std::unique_ptr<ItemImpl>& item : *items)
        if (item->startsHere && startsProgram(*item, program))
            return SharedFileListItem(std::move(item));

    // A name already used in any autostart directory belongs to someone else (an enabled entry
    // of ours there would have been found above), so the next free one is taken instead; a name in
    // the user's directory would also hide a system entry of that name.
    const int userDirectory = state->userDirectory.get();
    const std::vector<UniqueFd> directories = openAutostartDirectories(*state);
    const std::string stem = entryStem(location.path());
    // Named and decorated as the program's launcher in the application menu, if it has one.
    const std::optional<std::string> content =
        formatEntryForProgram(location.path(), findLauncherLabel(*target));
    for (int attempt = 1; content && attempt <= nameAttempts; ++attempt) {
        const std::string name =
            stem + (attempt == 1 ? "" : "-" + std::to_string(attempt)) + ".desktop";
        if (nameTaken(directories, name))
            continue;
        if (const int result = createFileAtomically(userDirectory, name, *content); result != 0) {
            raced = result == EEXIST;
            report(error, reasonOf(result, false), state->userPath, result);
            return std::nullopt;
        }
        auto item = std::make_unique<ItemImpl>();
        item->list = state;
        item->inUserDirectory = true;
        if (readItem(userDirectory, name, *item) != Presence::item) {
            report(error, Reason::otherFailure, state->userPath, EIO);
            return std::nullopt;
        }
        return SharedFileListItem(std::move(item));
    }
    report(error, content ? Reason::noFreeName : Reason::unsafeProgramPath, state->userPath);
    return std::nullopt;
}

// Takes one listed entry out of the user's effective list; 0 or an errno value.
int removeEntry(const ListState& state, const ItemImpl& entry) {
    if (entry.list.get() != &state)
        return EINVAL;
    const int userDirectory = state.userDirectory.get();
    const std::string hidingEntry = formatHidingEntry(stemOf(entry.fileName));
    // A system entry cannot be deleted by the user; a same-named Hidden entry of the user's
    // turns it off.
    if (!entry.inUserDirectory)
        return createFileAtomically(userDirectory, entry.fileName, hidingEntry);

    // Only the very file that was listed: one rewritten or replaced since stays.
    const auto unchanged = [&] {
        return identityOf(userDirectory, entry.fileName) == entry.identity;
    };
    if (entry.hidesLowerEntry)
        return replaceFileAtomically(userDirectory, entry.fileName, hidingEntry, unchanged);
    if (!unchanged())
        return ESTALE;
    // unlinkat never follows a symbolic link: the link goes, its target stays.
    if (::unlinkat(userDirectory, entry.fileName.c_str(), 0) != 0)
        return errno;
    return ::fsync(userDirectory) == 0 ? 0 : errno;
}

// The program's item in a sandbox's list.
SharedFileListItem sandboxedItem(const std::string& programPath) {
    auto item = std::make_unique<ItemImpl>();
    item->program = programPath;
    item->startsHere = true;
    return SharedFileListItem(std::move(item));
}

// 0 or an errno value. A failure names no folder: the host's is not the program's to show.
int askPortal(bool autostart, const std::string& programPath, SharedFileListError* error) {
    const BackgroundAnswer answer = requestAutostart(autostart, sandboxCommandLine(programPath));
    if (answer == BackgroundAnswer::granted)
        return 0;
    const bool declined = answer == BackgroundAnswer::declined;
    const int code = declined ? EACCES : ETIMEDOUT;
    if (error)
        *error = SharedFileListError{
            declined ? Reason::portalDeclined : Reason::portalNoAnswer, {}, code};
    return code;
}

} // namespace
} // namespace xdg

ResolvedLocation::ResolvedLocation(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
ResolvedLocation::~ResolvedLocation() = default;
ResolvedLocation::ResolvedLocation(ResolvedLocation&&) noexcept = default;
ResolvedLocation& ResolvedLocation::operator=(ResolvedLocation&&) noexcept = default;

const Url& ResolvedLocation::url() const {
    return impl_->url;
}

SharedFileListItem::SharedFileListItem(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
SharedFileListItem::~SharedFileListItem() = default;
SharedFileListItem::SharedFileListItem(SharedFileListItem&&) noexcept = default;
SharedFileListItem& SharedFileListItem::operator=(SharedFileListItem&&) noexcept = default;

int SharedFileListItem::resolve(std::optional<ResolvedLocation>& location) const {
    location.reset();
    if (impl_->readStatus != resolved)
        return impl_->readStatus;
    if (!impl_->program)
        return noProgram;
    // Where the entry's program is, or was if it is gone: the entry of a program removed while it
    // runs is still found by it.
    std::optional<std::string> path = xdg::programPlace(*impl_->program);
    if (!path)
        return programMissing;
    location.emplace(std::make_unique<ResolvedLocation::Impl>(
        ResolvedLocation::Impl{{}, Url::fileURLWithPath(std::move(*path))}));
    return resolved;
}

SharedFileListSnapshot::SharedFileListSnapshot(std::unique_ptr<Impl> impl)
    : impl_(std::move(impl)) {}
SharedFileListSnapshot::~SharedFileListSnapshot() = default;
SharedFileListSnapshot::SharedFileListSnapshot(SharedFileListSnapshot&&) noexcept = default;
SharedFileListSnapshot&
SharedFileListSnapshot::operator=(SharedFileListSnapshot&&) noexcept = default;

std::size_t SharedFileListSnapshot::count() const {
    return impl_->items.size();
}

const SharedFileListItem& SharedFileListSnapshot::objectAtIndex(std::size_t index) const {
    return impl_->items.at(index);
}

SharedFileList::SharedFileList(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
SharedFileList::~SharedFileList() = default;
SharedFileList::SharedFileList(SharedFileList&&) noexcept = default;
SharedFileList& SharedFileList::operator=(SharedFileList&&) noexcept = default;

std::optional<SharedFileList> SharedFileList::create(Type /*sessionLoginItems is the only one*/,
                                                     SharedFileListError* error) {
    if (xdg::inFlatpakSandbox())
        return SharedFileList(std::make_unique<Impl>(Impl{{}, nullptr, true}));
    const std::filesystem::path userDirectory = xdg::userAutostartDirectory();
    if (userDirectory.empty() || xdg::homeFolderMissing(userDirectory)) {
        // The home folder in full: "~" would tell the user nothing here.
        if (error)
            *error = SharedFileListError{xdg::Reason::noHomeFolder, xdg::homeDirectory(), 0};
        return std::nullopt;
    }
    if (!xdg::answersWithin(userDirectory, xdg::folderAnswerBound)) {
        xdg::report(error, xdg::Reason::otherFailure, userDirectory, ETIMEDOUT);
        return std::nullopt;
    }
    bool missing = false;
    xdg::UniqueFd directory = xdg::openUserDirectory(userDirectory, false, missing, error);
    if (!directory && !missing)
        return std::nullopt;
    auto state = std::make_shared<xdg::ListState>(
        xdg::ListState{std::move(directory), userDirectory, xdg::systemAutostartDirectories()});
    return SharedFileList(std::make_unique<Impl>(Impl{{}, std::move(state)}));
}

std::optional<SharedFileListItem> SharedFileList::insertItemLast(const Url& location,
                                                                 SharedFileListError* error) {
    if (impl_->sandboxed) {
        if (xdg::askPortal(true, location.path(), error) != 0)
            return std::nullopt;
        return xdg::sandboxedItem(location.path());
    }
    const std::filesystem::path programFolder =
        std::filesystem::path(location.path()).parent_path();
    if (!xdg::formatEntryForProgram(location.path())) {
        xdg::report(error, xdg::Reason::unsafeProgramPath, programFolder);
        return std::nullopt;
    }
    // GLib refuses such an entry and systemd finds no program in it: no launcher would start it.
    if (location.path().find('%') != std::string::npos) {
        xdg::report(error, xdg::Reason::percentInProgramPath, programFolder);
        return std::nullopt;
    }
    if (xdg::ensureUserDirectory(*impl_->state, error) != 0)
        return std::nullopt;
    // Another copy of the program may be writing its entry at the same moment: the one that
    // finds its chosen name taken starts over, finds the other's entry and writes nothing. Only
    // the last round's outcome is reported: a lost race that ends in the entry is no failure.
    for (int round = 0; round < xdg::insertRounds; ++round) {
        bool raced = false;
        SharedFileListError roundError;
        std::optional<SharedFileListItem> item =
            xdg::insertOnce(impl_->state, location, &roundError, raced);
        if (!raced) {
            if (error)
                *error = roundError;
            return item;
        }
    }
    xdg::report(error, xdg::Reason::noFreeName, impl_->state->userPath, EEXIST);
    return std::nullopt;
}

std::optional<SharedFileListSnapshot>
SharedFileList::copySnapshot(SharedFileListError* error) const {
    if (impl_->sandboxed) {
        auto snapshot = std::make_unique<SharedFileListSnapshot::Impl>();
        snapshot->items.push_back(xdg::sandboxedItem(Bundle::mainBundle().bundlePath()));
        return SharedFileListSnapshot(std::move(snapshot));
    }
    auto items = xdg::readItems(impl_->state, error);
    if (!items)
        return std::nullopt;
    auto snapshot = std::make_unique<SharedFileListSnapshot::Impl>();
    for (std::unique_ptr<xdg::ItemImpl>& item : *items)
        snapshot->items.emplace_back(std::move(item));
    return SharedFileListSnapshot(std::move(snapshot));
}

int SharedFileList::removeItem(const SharedFileListItem& item, SharedFileListError* error) {
    if (impl_->sandboxed)
        return xdg::askPortal(false, item.impl_->program.value_or(""), error);
    // A system entry is turned off by a Hidden one of the user's, which needs the user's directory.
    if (item.impl_->list == impl_->state && !item.impl_->inUserDirectory)
        if (const int code = xdg::ensureUserDirectory(*impl_->state, error))
            return code;
    const int result = xdg::removeEntry(*impl_->state, *item.impl_);
    if (result != 0)
        xdg::report(error, xdg::reasonOf(result, false), impl_->state->userPath, result);
    return result;
}

SharedFileListHandleCounter::SharedFileListHandleCounter()
    : live_(std::make_shared<std::atomic<std::size_t>>(0)),
      previous_(std::exchange(xdg::installedCount, live_)) {}

SharedFileListHandleCounter::~SharedFileListHandleCounter() {
    xdg::installedCount = std::move(previous_);
}

} // namespace platform
