"""Peers of the HTTP and streaming-server output tests, on 127.0.0.1.

  --mode http        an HTTP server that records every request and answers with --status,
                     --content-type and --body (add --cert/--key for HTTPS)
  --mode shoutcast   a SHOUTcast v1 administration port: records the request and answers in the
                     server's own format, without an HTTP status line

Each request is appended to --log as one JSON line: time, method, the raw target, the headers
(as a list of [name, value]) and the body (bytes as Latin-1). The port (0: any) is printed as
"READY <port>" once the server listens.
"""
import argparse
import json
import socket
import ssl
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


def record(log, method, target, headers, body):
    entry = {"time": time.time(), "method": method, "target": target, "headers": headers,
             "body": body.decode("latin-1")}
    with open(log, "a", encoding="utf-8") as f:
        f.write(json.dumps(entry) + "\n")


def http_server(args):
    class Handler(BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *a):
            pass

        def handle_any(self):
            length = int(self.headers.get("Content-Length") or 0)
            body = self.rfile.read(length) if length else b""
            record(args.log, self.command, self.path, [[k, v] for k, v in self.headers.items()], body)
            if args.delay:
                time.sleep(args.delay)
            payload = args.body.encode("latin-1")
            self.send_response(args.status)
            if args.content_type:
                self.send_header("Content-Type", args.content_type)
            if args.status == 401:
                self.send_header("WWW-Authenticate", 'Basic realm="test"')
            self.send_header("Content-Length", str(len(payload)))
            self.end_headers()
            self.wfile.write(payload)

        do_GET = do_POST = do_PUT = handle_any

    server = ThreadingHTTPServer(("127.0.0.1", args.port), Handler)
    server.daemon_threads = True
    if args.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print("READY %d" % server.server_address[1], flush=True)
    server.serve_forever()


def shoutcast_server(args):
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", args.port))
    listener.listen(8)
    print("READY %d" % listener.getsockname()[1], flush=True)

    def serve(conn):
        with conn:
            data = b""
            while b"\r\n\r\n" not in data:
                chunk = conn.recv(4096)
                if not chunk:
                    return
                data += chunk
            head = data.split(b"\r\n\r\n", 1)[0].decode("latin-1").split("\r\n")
            method, target = head[0].split(" ")[:2]
            headers = [line.split(":", 1) for line in head[1:] if ":" in line]
            record(args.log, method, target, [[k.strip(), v.strip()] for k, v in headers], b"")
            # The version 1 server writes its page without any status line or headers.
            conn.sendall(b"<html><head><title>SHOUTcast Administrator</title></head>"
                         b"<body>Song title updated</body></html>")

    while True:
        conn, _ = listener.accept()
        threading.Thread(target=serve, args=(conn,), daemon=True).start()


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--mode", default="http", choices=["http", "shoutcast"])
    p.add_argument("--port", type=int, default=0)
    p.add_argument("--log", required=True)
    p.add_argument("--status", type=int, default=200)
    p.add_argument("--content-type", default="text/plain")
    p.add_argument("--body", default="")
    p.add_argument("--delay", type=float, default=0.0)
    p.add_argument("--cert")
    p.add_argument("--key")
    args = p.parse_args()
    try:
        (http_server if args.mode == "http" else shoutcast_server)(args)
    except OSError as e:
        print("FAILED %s" % e, flush=True)
        sys.exit(2)


if __name__ == "__main__":
    main()
