#!/usr/bin/python3
"""Lists the home and /tmp of whoever runs the tests, and compares a later listing with an
earlier one: what was added, removed or changed in between.

Usage: listing.py record FILE | listing.py compare FILE

Each entry is a path with its kind, mode, owner and size; a regular file also with its change
time, which every write moves, so that a file written again in place differs even where its
size does not (this also spares reading, let alone hashing, the gigabytes a home may hold).
Mount points below the roots are not entered.

Other programs may be at work in the same places while the tests run. A difference stays out of
the verdict when it lies in what a running process holds, at either listing: a file it has open
or mapped, its working folder or root, a socket it listens on, a lock file naming it, and the
whole of the first folder of such a path that the earlier listing did not have (a test folder of
another run of the tests, say). In a folder that many programs share (/tmp itself, the sticky
/tmp/.X11-unix, a home's .cache) only the entry of that program counts as held. What differs only
for a moment does not count either, nor the removal of what was changed in the ten minutes before
the first listing (another program's temporary files). Beside other work in the same places that
none of this catches, ORVANTA_AS_FOUND_IGNORE names paths to leave out, as shell patterns
separated by colons.
"""

import fnmatch
import json
import os
import stat
import sys
import time

# How recent a change makes an entry young: one that goes while the tests run was another
# program's temporary file.
YOUNG_NS = 10 * 60 * 10**9

# Below a home, the folders that many programs share.
SHARED_HOME_FOLDERS = {".cache", ".config", ".local", ".local/share", ".local/state"}


def roots():
    found = []
    for root in (os.environ.get("HOME", ""), "/tmp"):
        if root and os.path.isdir(root):
            root = os.path.realpath(root)
            if root not in found:
                found.append(root)
    return found


def describe(path, info):
    kind = stat.S_IFMT(info.st_mode)
    entry = {"mode": stat.S_IMODE(info.st_mode), "owner": info.st_uid}
    if stat.S_ISREG(kind):
        entry.update(kind="file", size=info.st_size, changed=info.st_ctime_ns)
    elif stat.S_ISDIR(kind):
        entry["kind"] = "folder"
    elif stat.S_ISLNK(kind):
        entry.update(kind="symlink", target=os.readlink(path))
    elif stat.S_ISSOCK(kind):
        entry["kind"] = "socket"
    elif stat.S_ISFIFO(kind):
        entry["kind"] = "fifo"
    else:
        entry["kind"] = "other"
    return entry


def listing(root):
    entries = {}
    device = os.lstat(root).st_dev
    pending = [root]
    while pending:
        folder = pending.pop()
        try:
            names = os.listdir(folder)
        except OSError:
            continue
        for name in names:
            path = os.path.join(folder, name)
            try:
                info = os.lstat(path)
                entries[path] = describe(path, info)
            except OSError:
                continue  # gone meanwhile
            if stat.S_ISDIR(info.st_mode) and info.st_dev == device:
                pending.append(path)
    return entries


def running_pids():
    return {int(name) for name in os.listdir("/proc") if name.isdigit()} - {os.getpid()}


def held_paths(pids):
    """What running processes hold: open and mapped files, working folders and roots, listening
    sockets' paths, lock files that name a running process."""
    held = set()
    for pid in pids:
        base = f"/proc/{pid}"
        links = [f"{base}/cwd", f"{base}/root", f"{base}/exe"]
        try:
            links += [f"{base}/fd/{fd}" for fd in os.listdir(f"{base}/fd")]
        except OSError:
            pass
        for link in links:
            try:
                target = os.readlink(link)
            except OSError:
                continue
            if target.startswith("/"):
                held.add(target.removesuffix(" (deleted)"))
        try:
            with open(f"{base}/maps", encoding="utf-8", errors="replace") as maps:
                for line in maps:
                    fields = line.split(maxsplit=5)
                    if len(fields) == 6 and fields[5].startswith("/"):
                        held.add(fields[5].rstrip("\n").removesuffix(" (deleted)"))
        except OSError:
            pass
    # Each network namespace lists its own sockets.
    namespaces = {}
    for pid in pids:
        try:
            namespaces.setdefault(os.readlink(f"/proc/{pid}/ns/net"), pid)
        except OSError:
            pass
    for pid in namespaces.values():
        try:
            with open(f"/proc/{pid}/net/unix", encoding="utf-8", errors="replace") as sockets:
                for line in sockets:
                    fields = line.split()
                    if len(fields) == 8 and fields[7].startswith("/"):
                        held.add(fields[7])
        except OSError:
            pass
    return held


def lock_files(entries, pids):
    """Lock and pid files (by their names: nothing else is read) that hold the number of a
    running process."""
    named = set()
    for path, entry in entries.items():
        name = os.path.basename(path)
        if entry["kind"] != "file" or not ("lock" in name or name.endswith(".pid")):
            continue
        try:
            with open(path, "rb") as file:
                text = file.read(16).strip()
        except OSError:
            continue
        if text.isdigit() and int(text) in pids:
            named.add(path)
    return named


def shared(path, root, entries):
    """Whether the folder is one that many programs write in."""
    entry = entries[path]
    if entry["kind"] != "folder":
        return False
    if entry["mode"] & stat.S_ISVTX and entry["mode"] & 0o002:
        return True
    return os.path.relpath(path, root) in SHARED_HOME_FOLDERS


def claims(held, root, before):
    """The paths whose differences belong to running programs: for each held path, the first
    entry on the way to it that the earlier listing did not have or that is not a shared folder,
    with everything below it."""
    claimed = set()
    for path in held:
        if not path.startswith(root + "/"):
            continue
        claim = root
        for part in os.path.relpath(path, root).split("/"):
            claim = os.path.join(claim, part)
            if claim not in before or not shared(claim, root, before):
                break
        claimed.add(claim)
    return claimed


def inside(path, claimed):
    while True:
        if path in claimed:
            return True
        parent = os.path.dirname(path)
        if parent == path:
            return False
        path = parent


def snapshot():
    # Looked at before and after the walk, so that what is held only meanwhile counts.
    held = held_paths(running_pids())
    entries = {}
    for root in roots():
        entries.update(listing(root))
    pids = running_pids()
    held |= held_paths(pids) | lock_files(entries, pids)
    return entries, held


def young(entries):
    """The entries changed in the last minutes: another program's temporary files, which it may
    remove while the tests run."""
    since = time.time_ns() - YOUNG_NS
    found = []
    for path in entries:
        try:
            if os.lstat(path).st_ctime_ns > since:
                found.append(path)
        except OSError:
            found.append(path)
    return found


def record(file):
    entries, held = snapshot()
    with open(file, "w", encoding="utf-8") as out:
        json.dump({"roots": roots(), "entries": entries, "held": sorted(held),
                   "young": young(entries)}, out, separators=(",", ":"))


def differences(earlier):
    """The differences from the earlier listing that no running process claims, by path."""
    before = earlier["entries"]
    after, held_after = snapshot()
    held = set(earlier["held"]) | held_after
    claimed = set()
    for root in earlier["roots"]:
        claimed |= claims(held, root, before)
    young_before = set(earlier["young"])
    ignored = os.environ.get("ORVANTA_AS_FOUND_IGNORE", "").split(":")
    ignored = [pattern for pattern in ignored if pattern]
    found = {}
    for path in sorted(set(before) | set(after)):
        was, now = before.get(path), after.get(path)
        if was == now or inside(path, claimed):
            continue
        if any(fnmatch.fnmatchcase(path, pattern) for pattern in ignored):
            continue
        if now is None and path in young_before:
            continue
        if was is None:
            found[path] = (f"added:   {path} ({now['kind']})", now)
        elif now is None:
            found[path] = (f"removed: {path} ({was['kind']})", now)
        else:
            keys = [key for key in sorted(set(was) | set(now)) if was.get(key) != now.get(key)]
            changed = ", ".join(f"{key} {was.get(key)} -> {now.get(key)}" for key in keys)
            found[path] = (f"changed: {path} ({changed})", now)
    return found


def compare(file):
    with open(file, encoding="utf-8") as saved:
        earlier = json.load(saved)
    found = differences(earlier)
    if found:
        # A temporary file of another program's, made and removed again between two of its
        # calls, holds nothing meanwhile: only what is still the same a moment later counts.
        time.sleep(3)
        again = differences(earlier)
        found = {path: found[path] for path in found if again.get(path) == found[path]}
    roots = " and ".join(earlier["roots"])
    if found:
        print(f"The tests left {len(found)} differences in {roots}:")
        print("\n".join(text for text, _ in found.values()))
        return 1
    print(f"{roots}: as found ({len(earlier['entries'])} entries before)")
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] not in ("record", "compare"):
        sys.exit(__doc__.split("\n\n")[1])
    if sys.argv[1] == "record":
        record(sys.argv[2])
    else:
        sys.exit(compare(sys.argv[2]))
