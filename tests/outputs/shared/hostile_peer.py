#!/usr/bin/python3
"""A hostile TCP peer of a link: it sends without pause, as fast as the other end takes it.

    hostile_peer.py connect PORT KIND LIMIT   a client of a server on 127.0.0.1:PORT
    hostile_peer.py listen KIND LIMIT         a server: prints "port N", serves one connection

KIND:
    lines:TEXT   TEXT over and over (escapes such as \\r allowed), never reading
    random       random bytes, never reading
    endless      one line without end, never reading
    fast:TEXT    TEXT over and over, reading (and dropping) what it is answered

Prints "sent N" after each block the system has taken, and "ended" once the other end closes or
resets the connection, or "done" after LIMIT bytes (then it keeps the connection open, reading
nothing, until it is killed).
"""
import os
import socket
import sys
import threading
import time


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


def main():
    if sys.argv[1] == "connect":
        connection = socket.create_connection(("127.0.0.1", int(sys.argv[2])))
        kind, limit = sys.argv[3], int(sys.argv[4])
    else:
        listener = socket.socket()
        listener.bind(("127.0.0.1", 0))
        listener.listen(1)
        print("port", listener.getsockname()[1], flush=True)
        connection, _ = listener.accept()
        kind, limit = sys.argv[2], int(sys.argv[3])
    if kind.startswith("fast:"):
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
