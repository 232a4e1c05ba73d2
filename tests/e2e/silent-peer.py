#!/usr/bin/env python3
"""A peer that has stopped answering: a session bus, an accessibility bus or a session manager that
listens, takes every connection and reads what comes, but never writes a byte. With
--answer-authentication it is a bus that hangs later: it completes the authentication as a bus
does and is silent from then on, Hello unanswered. It keeps "open N total M" (the connections open
now and taken in all) in STATUS_FILE, written first once it listens, and the process ids of the
connections open now, one a line, in STATUS_FILE.pids (0 where the socket tells none: TCP).

Usage: silent-peer.py WHERE STATUS_FILE [--answer-authentication]
WHERE: a socket's path, @name for an abstract name, or tcp for a port on the loopback address,
which is written to STATUS_FILE.port before STATUS_FILE.
"""
import os
import selectors
import socket
import struct
import sys


def write_status(path, open_count, total, pids):
    with open(path + ".pids.new", "w") as status:
        status.writelines(f"{pid}\n" for pid in pids)
    os.replace(path + ".pids.new", path + ".pids")
    with open(path + ".new", "w") as status:
        status.write(f"open {open_count} total {total}\n")
    os.replace(path + ".new", path)


def peer_pid(connection):
    if connection.family != socket.AF_UNIX:
        return 0
    credentials = connection.getsockopt(socket.SOL_SOCKET, socket.SO_PEERCRED, struct.calcsize("3i"))
    return struct.unpack("3i", credentials)[0]


def listen(where, status_path):
    if where == "tcp":
        listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        listener.bind(("127.0.0.1", 0))
        with open(status_path + ".port", "w") as port:
            port.write(f"{listener.getsockname()[1]}\n")
    else:
        listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        listener.bind("\0" + where[1:] if where.startswith("@") else where)
    listener.listen(16)
    return listener


class Authentication:
    """The bus's side of the line-based authentication, up to BEGIN."""

    def __init__(self):
        self.pending = b""
        self.begun = False

    def replies(self, data):
        self.pending += data
        answers = b""
        while not self.begun and b"\r\n" in self.pending:
            line, self.pending = self.pending.split(b"\r\n", 1)
            line = line.lstrip(b"\0")
            if line.startswith(b"AUTH"):
                answers += b"OK 0123456789abcdef0123456789abcdef\r\n"
            elif line == b"NEGOTIATE_UNIX_FD":
                answers += b"AGREE_UNIX_FD\r\n"
            elif line == b"BEGIN":
                self.begun = True
            else:
                answers += b"ERROR\r\n"
        return answers


def main():
    where, status_path = sys.argv[1:3]
    answer_authentication = "--answer-authentication" in sys.argv[3:]
    listener = listen(where, status_path)
    selector = selectors.DefaultSelector()
    selector.register(listener, selectors.EVENT_READ)
    open_count = total = 0
    pids = {}
    write_status(status_path, open_count, total, pids.values())
    while True:
        for key, _ in selector.select():
            if key.fileobj is listener:
                connection, _ = listener.accept()
                pids[connection.fileno()] = peer_pid(connection)
                selector.register(connection, selectors.EVENT_READ, Authentication())
                open_count += 1
                total += 1
            elif data := key.fileobj.recv(4096):
                if answer_authentication:
                    key.fileobj.sendall(key.data.replies(data))
                continue
            else:
                selector.unregister(key.fileobj)
                pids.pop(key.fileobj.fileno(), None)
                key.fileobj.close()
                open_count -= 1
            write_status(status_path, open_count, total, pids.values())


main()
