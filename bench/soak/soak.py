#!/usr/bin/python3
"""Memory soak of the real program: 20 services, each with its own controller, fed SET_CURRENT_ITEM
lines round-robin at a steady rate; the program's resident memory is read every 10,000 lines.

Run it inside a private network namespace (the control ports 6901-6920 are fixed), as
bench/soak/soak.sh does. Prints one line per 10,000 lines and, at the end, the growth of RSS
after the first 10,000 lines (the aim: flat, within a few MB over a million lines).

Usage: soak.py PROGRAM [lines, default 1000000] [lines per second, default 1700]
"""
import os
import socket
import subprocess
import sys
import tempfile
import time

SERVICES = 20
STEP = 10000


def dword(n):
    return "dword:%08x" % n


def hive(services):
    key = "HKEY_LOCAL_MACHINE\\Software\\Kestrune\\Olvane KIV v4\\Profiles\\Soak"
    h = "Windows Registry Editor Version 5.00\r\n\r\n"
    h += "[%s]\r\n\"NumberServices\"=%s\r\n\r\n" % (key, dword(services))
    for s in range(1, services + 1):
        h += "[%s\\Service%d]\r\n\"ServiceName\"=\"Soak %d\"\r\n\"InstantUpdate\"=%s\r\n" \
             "\"OlvaneTCPControlPort\"=%s\r\n\r\n" % (key, s, s, dword(1), dword(s))
    return h


def rss_kb(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def connect(port, deadline):
    while True:
        try:
            c = socket.create_connection(("127.0.0.1", port), timeout=2)
            c.sendall(b"NET_CONTROL_LOGON soak\r\n")
            heard = b""
            while b"NET_CONTROL_GRANTED" not in heard:
                chunk = c.recv(4096)
                if not chunk:
                    raise OSError("closed")
                heard += chunk
            c.setblocking(False)
            return c
        except OSError:
            if time.monotonic() > deadline:
                raise
            time.sleep(0.2)


def drain(c):
    try:
        while c.recv(65536):
            pass
    except (BlockingIOError, InterruptedError):
        pass


def main():
    program = sys.argv[1]
    lines = int(sys.argv[2]) if len(sys.argv) > 2 else 1000000
    rate = float(sys.argv[3]) if len(sys.argv) > 3 else 1700.0
    root = tempfile.mkdtemp(prefix="kestrune-soak-")
    os.makedirs(root + "/registry")
    path = root + "/registry/HKEY_LOCAL_MACHINE.reg"
    with open(path, "w", newline="") as f:
        f.write(hive(SERVICES))
    os.chmod(path, 0o600)
    env = dict(os.environ, KESTRUNE_ROOT=root)
    env.setdefault("QT_QPA_PLATFORM", "offscreen")
    proc = subprocess.Popen([program, "/Profile=Soak", "/NOPREVCHECK"], env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        deadline = time.monotonic() + 60
        links = [connect(6900 + s, deadline) for s in range(1, SERVICES + 1)]
        start = time.monotonic()
        samples = []
        for n in range(lines):
            s = n % SERVICES
            line = ('SET_CURRENT_ITEM AppVer="4.0" Reference="LOG-2026-12-18/%d" ItemType="7" '
                    'ItemTitle="Night Bus %d" ArtistName_1="The Rovers %d" CartNumber="C%03d" '
                    'ScheduledLength="185"\r\n' % (n, n, n % 97, n % 50 + 1)).encode()
            links[s].setblocking(True)
            links[s].sendall(line)
            links[s].setblocking(False)
            if n % 1000 == 0:
                for c in links:
                    drain(c)
            wait = start + (n + 1) / rate - time.monotonic()
            if wait > 0:
                time.sleep(wait)
            if (n + 1) % STEP == 0:
                if proc.poll() is not None:
                    print("the program ended", flush=True)
                    return 1
                kb = rss_kb(proc.pid)
                samples.append(kb)
                print("%8d lines  %7.1f s  RSS %8d kB" % (n + 1, time.monotonic() - start, kb), flush=True)
        # Let the last lines be handled before the last reading.
        time.sleep(2)
        samples.append(rss_kb(proc.pid))
        first = samples[0]
        growth = samples[-1] - first
        print("RSS after the first %d lines %d kB, at the end %d kB, most %d kB: growth %d kB "
              "(%.1f kB per 10,000 lines)" % (STEP, first, samples[-1], max(samples), growth,
                                              growth * STEP / max(1, lines - STEP)), flush=True)
        return 0
    finally:
        proc.terminate()
        try:
            proc.wait(30)
        except subprocess.TimeoutExpired:
            proc.kill()


if __name__ == "__main__":
    sys.exit(main())
