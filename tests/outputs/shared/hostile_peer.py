#!/usr/bin/python3
"""A hostile TCP peer of a link: it sends without pause, as fast as the other end takes it.

    hostile_peer.py connect PORT KIND LIMIT   a client of a server on 127.0.0.1:PORT
    hostile_peer.py listen KIND LIMIT         a server: prints "port N", serves one connection
    hostile_peer.py device PATH KIND LIMIT    a serial device on the device side of a pty pair

KIND:
    lines:TEXT   TEXT over and over (escapes such as \\r allowed), never reading
    random       random bytes, never reading
    endless      one line without end, never reading
    fast:TEXT    TEXT over and over, reading (and dropping) what it is answered

Prints "sent N" after each block the system has taken, and "ended" once the other end closes or
resets the connection (or the pty pair goes), or "done" after LIMIT bytes (then it keeps the
connection open, reading nothing, until it is killed).

A peer that never reads also takes little in: a small receive buffer and segments of Ethernet's
size, as across a real network. On loopback the segments are 64 KiB, and the system would hold
megabytes of the link's answers for it (more the longer it runs) before the link itself sees any
pile up; this way the link's own bound on what waits unsent is what ends it.
"""
import os
import socket
import sys
import threading
import time
import tty


def drop_answers(connection):
    try:
        while connection.recv(1 << 16):
            pass
    except OSError:
        pass


def block_of(kind):
    if kind.startswith("lines:") or kind.startswith("fast:"):
        text = kind.split(":", 1)[1].encode().decode("unicode_escape").encode("latin-1")
        return text * max(1, (1 << 16) // len(text))
    if kind == "endless":
        return b"x" * (1 << 16)
    return None


class Device:
    """The device side of a pty pair, raw, in the place of a connection."""

    def __init__(self, path):
        self.fd = os.open(path, os.O_RDWR | os.O_NOCTTY)
        tty.setraw(self.fd)

    def sendall(self, data):
        view = memoryview(data)
        while view:
            view = view[os.write(self.fd, view):]

    def recv(self, size):
        return os.read(self.fd, size)


def takes_little(sock):
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
    sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_MAXSEG, 1460)


def main():
    kind = sys.argv[2] if sys.argv[1] == "listen" else sys.argv[3]
    reads = kind.startswith("fast:")
    if sys.argv[1] == "device":
        connection = Device(sys.argv[2])
        limit = int(sys.argv[4])
    elif sys.argv[1] == "connect":
        connection = socket.socket()
        if not reads:
            takes_little(connection)
        connection.connect(("127.0.0.1", int(sys.argv[2])))
        limit = int(sys.argv[4])
    else:
        listener = socket.socket()
        if not reads:
            takes_little(listener)  # what it accepts inherits both
        listener.bind(("127.0.0.1", 0))
        listener.listen(1)
        print("port", listener.getsockname()[1], flush=True)
        connection, _ = listener.accept()
        limit = int(sys.argv[3])
    if reads:
        threading.Thread(target=drop_answers, args=(connection,), daemon=True).start()
    fixed = block_of(kind)
    sent = 0
    try:
        while sent < limit:
            connection.sendall(fixed if fixed is not None else os.urandom(1 << 16))
            sent += 1 << 16
            print("sent", sent, flush=True)
        print("done", flush=True)
        while True:
            time.sleep(1)
    except OSError:
        print("ended", flush=True)


if __name__ == "__main__":
    main()
