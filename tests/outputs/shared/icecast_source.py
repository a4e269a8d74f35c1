"""A streaming source for the Icecast tests: connects to the server as the user "source",
streams silent MPEG audio frames to a mount point at about their real rate until it is stopped.
Prints "READY" once the server has accepted the source, "FAILED <reason>" otherwise."""
import argparse
import base64
import socket
import sys
import time


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--port", type=int, required=True)
    p.add_argument("--mount", default="/mystream")
    p.add_argument("--password", required=True)
    args = p.parse_args()
    auth = base64.b64encode(("source:" + args.password).encode()).decode()
    try:
        s = socket.create_connection(("127.0.0.1", args.port), timeout=10)
        s.sendall(("PUT %s HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nAuthorization: Basic %s\r\n"
                   "Content-Type: audio/mpeg\r\nIce-Name: Test stream\r\nIce-Public: 0\r\n"
                   "Expect: 100-continue\r\n\r\n" % (args.mount, args.port, auth)).encode())
        answer = s.recv(4096)
    except OSError as e:
        print("FAILED %s" % e, flush=True)
        sys.exit(2)
    if not (answer.startswith(b"HTTP/1.1 100") or answer.startswith(b"HTTP/1.0 200")
            or answer.startswith(b"HTTP/1.1 200")):
        print("FAILED %r" % answer[:80], flush=True)
        sys.exit(2)
    print("READY", flush=True)
    # MPEG-1 layer III, 128 kbit/s, 44.1 kHz, mono: 417 bytes a frame, about 38 frames a second.
    frame = bytes([0xFF, 0xFB, 0x90, 0xC0]) + bytes(413)
    try:
        while True:
            s.sendall(frame * 4)
            time.sleep(4 * 0.026)
    except OSError:
        pass


if __name__ == "__main__":
    main()
