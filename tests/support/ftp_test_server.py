"""A pyftpdlib FTP server on 127.0.0.1 for the transfer tests.

Prints "READY <port>" once it listens. Every command it handles is written to --log as
"CMD <command> <argument>" (the argument of PASS is hidden), followed by
"STATE <sha1 of the watched file | MISSING>" when --watch names a file, so a test can see
the destination after every single step of an upload.

--poll starts a second FTP client in a thread that fetches the watched file over and over
and writes "POLL <sha1 | MISSING>" lines to --poll-log until the server ends.

--read-limit makes a slow server: uploads are taken at that many bytes a second.
--hold-replies-until FILE makes a server that is slow to answer: the reply that ends a data
transfer (226, after an upload or a listing) and the reply to QUIT wait until FILE exists (at
most 10 s); "HOLD <reply>" is logged when a reply starts to wait and "SENT <reply>" when it goes
out.
"""
import argparse
import errno
import ftplib
import hashlib
import io
import os
import re
import socket
import sys
import threading
import time

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer


def digest(path):
    try:
        with open(path, "rb") as f:
            return hashlib.sha1(f.read()).hexdigest()
    except OSError:
        return "MISSING"


def poll(args, port, stop):
    """A second client: fetches the watched file again and again."""
    out = open(args.poll_log, "a", buffering=1)
    while not stop.is_set():
        try:
            ftp = ftplib.FTP()
            ftp.connect("127.0.0.1", port, timeout=10)
            ftp.login(args.user, args.password)
            while not stop.is_set():
                buf = io.BytesIO()
                try:
                    ftp.retrbinary("RETR " + args.watch, buf.write)
                    out.write("POLL " + hashlib.sha1(buf.getvalue()).hexdigest() + "\n")
                except ftplib.error_perm:
                    out.write("POLL MISSING\n")
        except (OSError, EOFError, ftplib.Error):
            time.sleep(0.01)


def pipe(a, b):
    try:
        while True:
            data = a.recv(65536)
            if not data:
                break
            b.sendall(data)
    except OSError:
        pass
    try:
        b.shutdown(socket.SHUT_WR)
    except OSError:
        pass


def tunnel(client, log, refuses):
    """One CONNECT tunnel of the proxy; with `refuses`, a refusal that quotes the credentials."""
    request = b""
    while b"\r\n\r\n" not in request:
        chunk = client.recv(4096)
        if not chunk:
            return
        request += chunk
    words = request.split(b"\r\n")[0].split(b" ")
    if words[0] != b"CONNECT":
        client.sendall(b"HTTP/1.1 405 Method Not Allowed\r\n\r\n")
        client.close()
        return
    if refuses:
        credentials = b""
        for line in request.split(b"\r\n")[1:]:
            name, _, value = line.partition(b":")
            if name.strip().lower() == b"proxy-authorization":
                credentials = value.strip().partition(b" ")[2]
        client.sendall(b"HTTP/1.1 407 Refused, token " + credentials + b"\r\nContent-Length: 0\r\n\r\n")
        client.close()
        return
    host, port = words[1].decode().rsplit(":", 1)
    upstream = socket.create_connection((host, int(port)))
    log.write("TUNNEL %s:%s\n" % (host, port))
    client.sendall(b"HTTP/1.1 200 Connection established\r\n\r\n")
    threading.Thread(target=pipe, args=(client, upstream), daemon=True).start()
    pipe(upstream, client)


def proxy(log_path, refuses):
    """An HTTP proxy that only tunnels (CONNECT), on a free port of 127.0.0.1."""
    log = open(log_path, "a", buffering=1)
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    s.listen(16)
    print("READY %d" % s.getsockname()[1], flush=True)
    while True:
        c, _ = s.accept()
        threading.Thread(target=tunnel, args=(c, log, refuses), daemon=True).start()


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--root", default=".")
    p.add_argument("--poll-port", type=int, default=0,
                   help="only poll the watched file of another server on this port")
    p.add_argument("--user", default="tester")
    p.add_argument("--password", default="secret")
    p.add_argument("--readonly", default="readonly", help="folder below root without write rights")
    p.add_argument("--log")
    p.add_argument("--watch", help="file below root whose state is logged after every command")
    p.add_argument("--no-overwrite-rename", action="store_true",
                   help="refuse RNTO onto an existing file, as many Windows servers do")
    p.add_argument("--deny-rename-to", help="regular expression: RNTO targets it matches are refused")
    p.add_argument("--deny-rename-from", help="regular expression: renames of names it matches are refused")
    p.add_argument("--fail-writes-after", type=int, default=0,
                   help="uploads fail as on a full disk once they hold this many bytes")
    p.add_argument("--port", type=int, default=0)
    p.add_argument("--no-mdtm", action="store_true", help="a server that does not know MDTM")
    p.add_argument("--every-name-exists", action="store_true",
                   help="a misreporting server: MDTM answers for any name, also one it has no file of")
    p.add_argument("--poll-log")
    p.add_argument("--read-limit", type=int, default=0, help="bytes a second an upload is taken at")
    p.add_argument("--hold-replies-until",
                   help="226 replies and the reply to QUIT wait until this file exists")
    p.add_argument("--proxy-log", help="run a CONNECT proxy instead, logging each tunnel here")
    p.add_argument("--proxy-refuses", action="store_true",
                   help="the proxy refuses every tunnel, quoting the Proxy-Authorization credentials")
    args = p.parse_args()

    if args.proxy_log:
        try:
            proxy(args.proxy_log, args.proxy_refuses)
        except KeyboardInterrupt:
            pass
        return 0

    if args.poll_port:
        stop = threading.Event()
        print("READY %d" % args.poll_port, flush=True)
        try:
            poll(args, args.poll_port, stop)
        except KeyboardInterrupt:
            pass
        return 0

    root = os.path.abspath(args.root)
    os.makedirs(os.path.join(root, args.readonly), exist_ok=True)
    log = open(args.log, "a", buffering=1) if args.log else None
    lock = threading.Lock()

    def write_log(line):
        if log:
            with lock:
                log.write(line + "\n")

    class FullDisk:
        def __init__(self, f):
            self.f, self.n = f, 0

        def write(self, data):
            self.n += len(data)
            if self.n > args.fail_writes_after:
                raise OSError(errno.ENOSPC, os.strerror(errno.ENOSPC))
            return self.f.write(data)

        def __getattr__(self, name):
            return getattr(self.f, name)

    class TestFS(AbstractedFS):
        def open(self, filename, mode):
            f = AbstractedFS.open(self, filename, mode)
            return FullDisk(f) if args.fail_writes_after and "w" in mode else f

        def rename(self, src, dst):
            if args.deny_rename_from and re.search(args.deny_rename_from, os.path.basename(src)):
                raise OSError(errno.EPERM, "Rename refused")
            if args.deny_rename_to and re.search(args.deny_rename_to, os.path.basename(dst)):
                raise OSError(errno.EPERM, "Rename refused")
            if args.no_overwrite_rename and os.path.exists(dst):
                raise OSError(errno.EEXIST, "File exists")
            return AbstractedFS.rename(self, src, dst)

    class Handler(FTPHandler):
        abstracted_fs = TestFS
        proto_cmds = {k: v for k, v in FTPHandler.proto_cmds.items() if not (args.no_mdtm and k == "MDTM")}

        def ftp_MDTM(self, path):
            if args.every_name_exists:
                self.respond("213 20240101000000")
                return
            return FTPHandler.ftp_MDTM(self, path)

        def held_respond(self, resp, send, started=None):
            """Sends the reply once the gate file exists (or 10 s have passed)."""
            now = time.monotonic()
            if getattr(self, "_closed", False):
                write_log("DROPPED " + resp)  # the client has gone meanwhile
                return
            if started is None:
                started = now
                write_log("HOLD " + resp)
            if os.path.exists(args.hold_replies_until) or now - started > 10:
                write_log("SENT " + resp)
                send()
            else:
                self.ioloop.call_later(0.01, self.held_respond, resp, send, started)

        def respond(self, resp, *a, **kw):
            if args.hold_replies_until and resp.startswith("226"):
                self.held_respond(resp, lambda: FTPHandler.respond(self, resp, *a, **kw))
            else:
                FTPHandler.respond(self, resp, *a, **kw)

        def ftp_QUIT(self, line):
            if args.hold_replies_until:
                self.held_respond("221 QUIT", lambda: FTPHandler.ftp_QUIT(self, line))
            else:
                FTPHandler.ftp_QUIT(self, line)

        def process_command(self, cmd, *a, **kw):
            shown = a[0] if a else ""
            if cmd == "PASS":
                shown = "****"
            elif isinstance(shown, str) and shown.startswith(root):
                shown = self.fs.fs2ftp(shown)
            write_log("CMD %s %s" % (cmd, shown))
            FTPHandler.process_command(self, cmd, *a, **kw)
            if args.watch:
                write_log("STATE " + digest(os.path.join(root, args.watch)))

    auth = DummyAuthorizer()
    auth.add_user(args.user, args.password, root, perm="elradfmwMT")
    auth.override_perm(args.user, os.path.join(root, args.readonly), "elr", recursive=True)
    Handler.authorizer = auth
    if args.read_limit:
        class SlowDTP(ThrottledDTPHandler):
            read_limit = args.read_limit
        Handler.dtp_handler = SlowDTP
    Handler.banner = "test server ready"
    server = FTPServer(("127.0.0.1", args.port), Handler)
    port = server.socket.getsockname()[1]

    stop = threading.Event()
    if args.poll_log and args.watch:
        threading.Thread(target=poll, args=(args, port, stop), daemon=True).start()

    print("READY %d" % port, flush=True)
    try:
        server.serve_forever(handle_exit=False)
    except KeyboardInterrupt:
        pass
    finally:
        stop.set()


if __name__ == "__main__":
    sys.exit(main())
