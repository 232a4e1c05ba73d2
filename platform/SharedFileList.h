#pragma once

#include "platform/Url.h"

#include <atomic>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

namespace platform {

// The user's login-items list: the programs the desktop starts when the user logs in. Every
// object obtained from it is a move-only handle that gives up what it holds when destroyed, so
// each is released exactly once; a SharedFileListHandleCounter lets tests prove that nothing is
// left behind.
//
// Item lists are read from disk when a snapshot is copied; an item keeps what it was read as,
// and the list's later changes do not alter a snapshot already taken.

// Why an operation on the list did not do what it was asked, for the caller to put in its user's
// words. Operations that take a place for it fill it in when they fail.
struct SharedFileListError {
    enum class Reason {
        none,
        noHomeFolder,      // no home folder is known, or `folder` (the home folder) does not exist
        notAFolder,        // `folder` is a file or something else that is not a folder
        danglingLink,      // `folder` is a symbolic link to nothing
        notPermitted,      // the user may not change `folder`
        notReadable,       // the user may not read `folder`
        readOnlyDisk,      // `folder` is on a read-only file system
        diskFull,          // no room or no file entries left on the disk of `folder`
        quotaExceeded,     // the user's disk quota is used up
        unsafeProgramPath, // the program's path cannot be written in an entry
        percentInProgramPath, // the path holds '%', which launchers do not start programs from
        programMissing,       // the program's file in `folder` is gone (removed while it runs)
        noFreeName,           // every name the program's entry could take is in use
        changedMeanwhile,     // the entry was changed by someone else since it was listed
        portalNoAnswer,       // in a sandbox: no desktop portal answered the request
        portalDeclined,       // in a sandbox: the desktop or the user declined the request
        otherFailure,         // any other failure of the file system; see `code`
    };
    Reason reason = Reason::none;
    // The folder concerned, as a user reads it: below the home folder it starts with "~".
    std::string folder;
    // The errno value behind the reason, 0 when there is none.
    int code = 0;
};

// Where an item's program now is, if it could be resolved.
class ResolvedLocation {
public:
    ~ResolvedLocation();
    ResolvedLocation(ResolvedLocation&&) noexcept;
    ResolvedLocation& operator=(ResolvedLocation&&) noexcept;

    const Url& url() const;

    struct Impl;
    explicit ResolvedLocation(std::unique_ptr<Impl> impl);

private:
    std::unique_ptr<Impl> impl_;
};

class SharedFileListItem {
public:
    // Results of resolve(); 0 is success, every other value means there is no location.
    static constexpr int resolved = 0;
    static constexpr int unreadable = 1;     // not a readable, well-formed entry of ours to read
    static constexpr int noProgram = 2;      // the entry names no program that can be found
    static constexpr int programMissing = 3; // a bare name not on $PATH now, or a relative path

    ~SharedFileListItem();
    SharedFileListItem(SharedFileListItem&&) noexcept;
    SharedFileListItem& operator=(SharedFileListItem&&) noexcept;

    // The item's current location, or the place it names if its program is gone from there;
    // filled only when the result is `resolved`.
    int resolve(std::optional<ResolvedLocation>& location) const;

    struct Impl;
    explicit SharedFileListItem(std::unique_ptr<Impl> impl);

private:
    friend class SharedFileList;
    std::unique_ptr<Impl> impl_;
};

// The list's items in list order, as they stood when it was copied.
class SharedFileListSnapshot {
public:
    ~SharedFileListSnapshot();
    SharedFileListSnapshot(SharedFileListSnapshot&&) noexcept;
    SharedFileListSnapshot& operator=(SharedFileListSnapshot&&) noexcept;

    std::size_t count() const;
    // Borrowed from the snapshot: valid while the snapshot is held.
    const SharedFileListItem& objectAtIndex(std::size_t index) const;

    struct Impl;
    explicit SharedFileListSnapshot(std::unique_ptr<Impl> impl);

private:
    std::unique_ptr<Impl> impl_;
};

class SharedFileList {
public:
    enum class Type { sessionLoginItems };

    // The current user's list of that type; none when it cannot be had. Opening it makes no
    // folder: a missing one lists nothing, and the first change that needs it makes it.
    static std::optional<SharedFileList> create(Type type, SharedFileListError* error = nullptr);

    ~SharedFileList();
    SharedFileList(SharedFileList&&) noexcept;
    SharedFileList& operator=(SharedFileList&&) noexcept;

    // Puts an item for the location at the end of the list and stores it; none on failure. Where
    // an item that starts the location already exists, that one is returned and nothing written,
    // also when another writer put it there while this one was at work: that is no failure.
    std::optional<SharedFileListItem> insertItemLast(const Url& location,
                                                     SharedFileListError* error = nullptr);
    // None when the list cannot be read.
    std::optional<SharedFileListSnapshot> copySnapshot(SharedFileListError* error = nullptr) const;
    // Takes the item out of the list and stores the change; 0 on success, else an errno value.
    int removeItem(const SharedFileListItem& item, SharedFileListError* error = nullptr);

    struct Impl;
    explicit SharedFileList(std::unique_ptr<Impl> impl);

private:
    std::unique_ptr<Impl> impl_;
};

// Test seam: while an instance lives, the lists, items, snapshots and resolved locations made in
// this process count themselves in it until they are given back; without one nothing counts.
class SharedFileListHandleCounter {
public:
    SharedFileListHandleCounter();
    ~SharedFileListHandleCounter();
    SharedFileListHandleCounter(const SharedFileListHandleCounter&) = delete;
    SharedFileListHandleCounter& operator=(const SharedFileListHandleCounter&) = delete;

    // Handles made while this counter was installed that are still alive.
    std::size_t liveHandles() const { return live_->load(); }

private:
    std::shared_ptr<std::atomic<std::size_t>> live_;
    std::shared_ptr<std::atomic<std::size_t>> previous_;
};

} // namespace platform
