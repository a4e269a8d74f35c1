#!/usr/bin/python3
"""A controller for OlvaneKIV4's control server, as a playout system would be one.

    controller_client.py [--host 127.0.0.1] [--port 6901] [--name "Studio A"] [--no-logon]

Connects to a service window's control server, logs on as the controller under NAME (unless
--no-logon), then sends every line read from standard input as one command line (CR LF added)
and prints every line the server sends as "< " + the line. It prints "connected" once the link
is up and "closed" when the server ends it, and ends itself at the end of its input (after
waiting a moment for the last replies) or when the server has closed the link.

The tests drive it through its standard input and output; by hand it is a controller you type
into: `python3 controller_client.py --port 6901`, then for example

    SET_CURRENT_ITEM AppVer="4.0" Reference="A17" ItemType="7" ItemTitle="Song" ArtistName_1="Artist"
    HELP

Standard library only. The lines travel in the program's default code page, Windows-1252.
"""

import argparse
import socket
import sys
import threading
import time

ENCODING = "cp1252"


def reader(sock, done):
    """Prints every line the server sends until it closes the link."""
    pending = b""
    while True:
        try:
            data = sock.recv(65536)
        except OSError:
            data = b""
        if not data:
            break
        pending += data
        while True:
            ends = [i for i in (pending.find(b"\r"), pending.find(b"\n")) if i >= 0]
            if not ends:
                break
            end = min(ends)
            line, pending = pending[:end], pending[end + 1:]
            if line:
                print("< " + line.decode(ENCODING, errors="replace"), flush=True)
    print("closed", flush=True)
    done.set()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=6901)
    parser.add_argument("--name", default="Studio A")
    parser.add_argument("--no-logon", action="store_true", help="connect without asking for control")
    parser.add_argument("--linger", type=float, default=1.0,
                        help="seconds to wait for replies after the end of the input")
    args = parser.parse_args()

    try:
        sock = socket.create_connection((args.host, args.port), timeout=10)
    except OSError as error:
        print("cannot connect: %s" % error, flush=True)
        return 2
    sock.settimeout(None)
    print("connected", flush=True)
    done = threading.Event()
    threading.Thread(target=reader, args=(sock, done), daemon=True).start()

    def send(line):
        sock.sendall(line.encode(ENCODING, errors="replace") + b"\r\n")

    try:
        if not args.no_logon:
            send("NET_CONTROL_LOGON " + args.name)
        for line in sys.stdin:
            if done.is_set():
                break
            send(line.rstrip("\r\n"))
        if not done.is_set():
            time.sleep(args.linger)
    except OSError:
        pass
    finally:
        try:
            sock.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        sock.close()
    done.wait(2)
    return 0


if __name__ == "__main__":
    sys.exit(main())
