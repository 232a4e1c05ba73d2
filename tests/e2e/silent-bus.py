#!/usr/bin/env python3
"""A session bus that has stopped answering: it listens on a Unix socket, takes every connection
and reads what comes, but never writes a byte. It keeps "open N total M" (the connections open
now and taken in all) in STATUS_FILE, written first once it listens.

Usage: silent-bus.py SOCKET STATUS_FILE  (SOCKET: a path, or @name for an abstract name)
"""
import os
import selectors
import socket
import sys


def write_status(path, open_count, total):
    with open(path + ".new", "w") as status:
        status.write(f"open {open_count} total {total}\n")
    os.replace(path + ".new", path)


def main():
    where, status_path = sys.argv[1:3]
    listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    listener.bind("\0" + where[1:] if where.startswith("@") else where)
    listener.listen(16)
    selector = selectors.DefaultSelector()
    selector.register(listener, selectors.EVENT_READ)
    open_count = total = 0
    write_status(status_path, open_count, total)
    while True:
        for key, _ in selector.select():
            if key.fileobj is listener:
                connection, _ = listener.accept()
                selector.register(connection, selectors.EVENT_READ)
                open_count += 1
                total += 1
            elif not key.fileobj.recv(4096):
                selector.unregister(key.fileobj)
                key.fileobj.close()
                open_count -= 1
            else:
                continue
            write_status(status_path, open_count, total)


main()
