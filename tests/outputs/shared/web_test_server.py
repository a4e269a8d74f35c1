"""Peers of the HTTP and streaming-server output tests, on 127.0.0.1.

  --mode http        an HTTP server that records every request and answers with --status,
                     --content-type and --body (add --cert/--key for HTTPS); --echo appends the
                     request target as sent and decoded, --echo-headers the request's headers,
                     --echo-token "token " and the credentials of its Authorization header
                     without their scheme, as some error pages name them;
                     --body-size sends that many bytes
                     instead of --body, --endless sends bytes until the client goes away,
                     --chunked sends the body (or the endless one) in chunks;
                     a request for a path that begins with "/moved" gets --redirect-status with
                     --location instead; --digest user:password refuses every request without
                     that user's Digest authorisation (RFC 7616, qop "auth") with a challenge
  --mode shoutcast   a SHOUTcast v1 administration port: records the request and answers in the
                     server's own format, without an HTTP status line; with --password, a request
                     whose "pass" (decoded as a form value) differs, or whose "mode" is not
                     "updinfo", is refused: the connection is closed without an answer, as it is
                     for every request with --close; with --icy it answers with an "ICY 200 OK"
                     status line before its page

--host binds another loopback address than 127.0.0.1 (an IPv6 one too: ::1); --header adds a raw header line (it may
hold a CR LF and a blank or tab, a folded header) to every answer of the HTTP server.

Each request is appended to --log as one JSON line: time, method, the raw target, the headers
(as a list of [name, value]), the body (bytes as Latin-1) and the client's port (HTTP mode). The port (0: any) is printed as
"READY <port>" once the server listens.
"""
import argparse
import hashlib
import json
import re
import socket
import ssl
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

CHUNK = b"x" * 65536


def record(log, method, target, headers, body, peer=0):
    entry = {"time": time.time(), "method": method, "target": target, "headers": headers,
             "body": body.decode("latin-1"), "peer": peer}
    with open(log, "a", encoding="utf-8") as f:
        f.write(json.dumps(entry) + "\n")


NONCE = "kestrune-test-nonce"


def family(host):
    """An IPv6 address (--host ::1) listens on IPv6."""
    return socket.AF_INET6 if ":" in host else socket.AF_INET


def digest_accepted(args, method, target, authorization):
    """True when the Authorization value answers the server's Digest challenge."""
    if not authorization.startswith("Digest "):
        return False
    params = {}
    for name, quoted, plain in re.findall(r'(\w+)=(?:"((?:[^"\\]|\\.)*)"|([^,\s]*))', authorization[7:]):
        params[name.lower()] = quoted.replace("\\", "") if quoted else plain
    user, password = args.digest.split(":", 1)
    algorithm = params.get("algorithm", "MD5").upper()
    h = {"MD5": hashlib.md5, "SHA-256": hashlib.sha256}.get(algorithm)
    if h is None or params.get("username") != user or params.get("nonce") != NONCE:
        return False
    if params.get("uri") != target:
        return False
    ha1 = h(("%s:%s:%s" % (user, params.get("realm"), password)).encode("latin-1")).hexdigest()
    ha2 = h(("%s:%s" % (method, target)).encode("latin-1")).hexdigest()
    expected = h(("%s:%s:%s:%s:auth:%s" % (ha1, NONCE, params.get("nc"), params.get("cnonce"), ha2))
                 .encode("latin-1")).hexdigest()
    return params.get("qop") == "auth" and params.get("response") == expected


def http_server(args):
    class Handler(BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *a):
            pass

        def handle_any(self):
            length = int(self.headers.get("Content-Length") or 0)
            body = self.rfile.read(length) if length else b""
            record(args.log, self.command, self.path, [[k, v] for k, v in self.headers.items()], body,
                   self.client_address[1])
            if args.delay:
                time.sleep(args.delay)
            if args.digest and not digest_accepted(args, self.command, self.path,
                                                   self.headers.get("Authorization", "")):
                self.send_response(401)
                self.send_header("WWW-Authenticate", 'Basic realm="test", Digest realm="test", nonce="%s", '
                                 'qop="auth,auth-int", algorithm=%s' % (NONCE, args.digest_algorithm))
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
            if args.location and self.path.startswith("/moved"):
                self.send_response(args.redirect_status)
                self.send_header("Location", args.location)
                self.send_header("Content-Length", "5")
                self.end_headers()
                self.wfile.write(b"moved")
                return
            payload = args.body.encode("latin-1")
            if args.echo:
                payload += (self.path + " " + urllib.parse.unquote(self.path, "latin-1")).encode("latin-1")
            if args.echo_headers:
                # A page that quotes the request's headers back, as some servers' error pages do.
                payload += b"\r\n" + str(self.headers).encode("latin-1", "replace")
            if args.echo_token:
                credentials = self.headers.get("Authorization", "").partition(" ")[2]
                payload += ("<p>token %s</p>" % credentials).encode("latin-1", "replace")
            self.send_response(args.status)
            if args.content_type:
                self.send_header("Content-Type", args.content_type)
            for line in args.header:
                self._headers_buffer.append(line.encode("latin-1") + b"\r\n")
            if args.status == 401:
                self.send_header("WWW-Authenticate", 'Basic realm="test"')
            if args.chunked:
                self.send_header("Transfer-Encoding", "chunked")
            elif args.endless:
                self.send_header("Connection", "close")
                self.close_connection = True
            else:
                size = args.body_size if args.body_size else len(payload)
                self.send_header("Content-Length", str(size))
            self.end_headers()

            def chunk(data):
                self.wfile.write(b"%x; piece\r\n" % len(data) + data + b"\r\n")

            try:
                if args.endless:
                    while True:
                        chunk(CHUNK) if args.chunked else self.wfile.write(CHUNK)
                elif args.chunked:
                    for piece in (payload[:3], payload[3:]):
                        if piece:
                            chunk(piece)
                    self.wfile.write(b"0\r\nX-Trailer: end\r\n\r\n")
                elif args.body_size:
                    left = args.body_size
                    while left > 0:
                        self.wfile.write(CHUNK[:left])
                        left -= min(left, len(CHUNK))
                else:
                    self.wfile.write(payload)
            except OSError:
                self.close_connection = True  # the client gave the answer up

        do_GET = do_POST = do_PUT = handle_any

    class Server(ThreadingHTTPServer):
        address_family = family(args.host)

    server = Server((args.host, args.port), Handler)
    server.daemon_threads = True
    if args.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print("READY %d" % server.server_address[1], flush=True)
    server.serve_forever()


def shoutcast_server(args):
    listener = socket.socket(family(args.host), socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind((args.host, args.port))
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
            if args.close:
                return
            if args.password is not None:
                query = dict(urllib.parse.parse_qsl(urllib.parse.urlsplit(target).query,
                                                    keep_blank_values=True, encoding="latin-1"))
                if query.get("pass") != args.password or query.get("mode") != "updinfo":
                    return
            # The version 1 server writes its page without any status line or headers; some
            # write their own status line first.
            if args.icy:
                conn.sendall(b"ICY 200 OK\r\nicy-name: test\r\n\r\n")
            conn.sendall(b"<html><head><title>SHOUTcast Administrator</title></head>"
                         b"<body>Song title updated</body></html>")

    while True:
        conn, _ = listener.accept()
        threading.Thread(target=serve, args=(conn,), daemon=True).start()


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--mode", default="http", choices=["http", "shoutcast"])
    p.add_argument("--port", type=int, default=0)
    p.add_argument("--host", default="127.0.0.1")
    p.add_argument("--header", action="append", default=[])
    p.add_argument("--icy", action="store_true")
    p.add_argument("--log", required=True)
    p.add_argument("--status", type=int, default=200)
    p.add_argument("--content-type", default="text/plain")
    p.add_argument("--body", default="")
    p.add_argument("--delay", type=float, default=0.0)
    p.add_argument("--echo", action="store_true")
    p.add_argument("--echo-headers", action="store_true")
    p.add_argument("--echo-token", action="store_true")
    p.add_argument("--body-size", type=int, default=0)
    p.add_argument("--endless", action="store_true")
    p.add_argument("--chunked", action="store_true")
    p.add_argument("--redirect-status", type=int, default=302)
    p.add_argument("--location")
    p.add_argument("--digest")
    p.add_argument("--digest-algorithm", default="MD5")
    p.add_argument("--password")
    p.add_argument("--close", action="store_true")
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
