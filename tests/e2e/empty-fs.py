#!/usr/bin/env python3
"""An empty, read-only file system on MOUNTPOINT, served by this process through FUSE until it
ends: stopped (SIGSTOP), it is a file system that hangs, as a network mount whose server went.

Usage: empty-fs.py MOUNTPOINT
"""
import errno
import os
import stat
import sys

import fusepy


class Empty(fusepy.Operations):
    def getattr(self, path, fh=None):
        if path != "/":
            raise fusepy.FuseOSError(errno.ENOENT)
        return {"st_mode": stat.S_IFDIR | 0o755, "st_nlink": 2, "st_uid": os.getuid(), "st_gid": os.getgid()}

    def readdir(self, path, fh):
        return [".", ".."]


fusepy.FUSE(Empty(), sys.argv[1], foreground=True, nothreads=True)
