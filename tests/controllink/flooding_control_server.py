#!/usr/bin/python3
"""A control server that misbehaves, at the address a relay output feeds: it sends every
connection one notice over and over and never reads what it is sent.

    flooding_control_server.py granted|refused|answers [port]

Prints the port it listens on, then "accepted N" for each connection it takes and "sent N" (the
bytes the system has taken for the latest one) after each MiB. Runs until killed.
"""
import socket
import sys
import threading

NOTICES = {
    "granted": b"NET_CONTROL_GRANTED\r\n",
    "refused": b"NET_CONTROL_REFUSED Somebody Else\r\n",
    "answers": b"-Controller         : Somebody Else\r\n",
}
print_lock = threading.Lock()


def flood(connection, burst):
    sent = 0
    try:
        while True:
            connection.sendall(burst)
            sent += len(burst)
            if sent % (1 << 20) < len(burst):
                with print_lock:
                    print("sent", sent, flush=True)
    except OSError:
        pass
    finally:
        connection.close()


def main():
    burst = NOTICES[sys.argv[1]] * 2000
    port = int(sys.argv[2]) if len(sys.argv) > 2 else 0
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    # A small receive buffer, taken over by every accepted connection: what the relay sends
    # stays with the relay.
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
    listener.bind(("127.0.0.1", port))
    listener.listen(16)
    print(listener.getsockname()[1], flush=True)
    accepted = 0
    while True:
        connection, _ = listener.accept()
        accepted += 1
        with print_lock:
            print("accepted", accepted, flush=True)
        threading.Thread(target=flood, args=(connection, burst), daemon=True).start()


if __name__ == "__main__":
    main()
