#!/usr/bin/env python3
"""A system log in place of /dev/log: a datagram socket at SOCKET. "read" keeps every message it
gets, one a line, in MESSAGES; "fill" first fills its own queue, as the programs of a machine do
while the journal is stopped, and then never reads. Prints "ready" once it listens.

Usage: log-socket.py SOCKET read|fill MESSAGES
"""
import os
import signal
import socket
import sys

path, mode, messages = sys.argv[1:4]
log = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
log.bind(path)
os.chmod(path, 0o666)
if mode == "fill":
    sender = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
    sender.setblocking(False)
    try:
        while True:
            sender.sendto(b"<13>filler", path)
    except BlockingIOError:
        pass
print("ready", flush=True)
if mode == "fill":
    while True:
        signal.pause()
with open(messages, "a", buffering=1) as kept:
    while True:
        kept.write(log.recv(65536).decode(errors="replace") + "\n")
