#!/usr/bin/python3
"""A client of a control server that sends one line over and over, as fast as the server's end
takes it, and reads (and drops) whatever it is answered.

    flooding_client.py port line

Prints "sent N" (the bytes the system has taken so far) after each MiB. Runs until the
connection ends or it is killed.
"""
import socket
import sys
import threading


def drop_answers(connection):
    try:
        while connection.recv(1 << 16):
            pass
    except OSError:
        pass


def main():
    port, line = int(sys.argv[1]), sys.argv[2].encode() + b"\n"
    connection = socket.create_connection(("127.0.0.1", port))
    threading.Thread(target=drop_answers, args=(connection,), daemon=True).start()
    block = line * max(1, (1 << 20) // len(line))
    sent = 0
    try:
        while True:
            connection.sendall(block)
            sent += len(block)
            print("sent", sent, flush=True)
    except OSError:
        pass


if __name__ == "__main__":
    main()
