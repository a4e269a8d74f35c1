#!/usr/bin/python3
"""Peers of a DAB link server under a storm, each run as a process of its own.

    dab_storm.py storm PORT KIND COUNT SECONDS
        COUNT connections from 127.0.0.2 to 127.0.0.1:PORT, each opened again the moment the
        server drops it. KIND:
            greeting  sends the greeting (RS_DLS_CLIENT), then nothing
            stepping  takes the first steps of a logon, each just inside a second after the
                      answer to the line before: the greeting, the version, the service's name;
                      then sends nothing
        Prints "dropped N" as the server drops them (at most every tenth of a second).

    dab_storm.py slowlink PORT DELAY SECONDS
        A slow link on 127.0.0.1: prints "port N", then carries each connection made to it on to
        127.0.0.1:PORT, what the client sends DELAY seconds late, the answers at once.

Either ends by itself after SECONDS, or as soon as its standard input closes (the test went).
"""
import asyncio
import os
import sys
import threading
import time

STEP_S = 0.9  # just inside the server's second


async def storm_peer(port, kind, counter):
    deadline = counter["deadline"]
    while time.monotonic() < deadline:
        try:
            reader, writer = await asyncio.open_connection("127.0.0.1", port, local_addr=("127.0.0.2", 0))
        except OSError:
            await asyncio.sleep(0.05)
            continue
        try:
            writer.write(b"RS_DLS_CLIENT\r")
            if kind == "stepping":
                for line in (b"RS_DLS_VERSION 1\r", b"SERVICE Storm\r"):
                    if not await reader.readuntil(b"\r"):
                        break
                    await asyncio.sleep(STEP_S)
                    writer.write(line)
            while await reader.read(4096):
                pass
        except (OSError, asyncio.IncompleteReadError, asyncio.LimitOverrunError):
            pass
        writer.close()
        counter["dropped"] += 1


async def report(counter):
    shown = -1
    while True:
        if counter["dropped"] != shown:
            shown = counter["dropped"]
            print("dropped", shown, flush=True)
        await asyncio.sleep(0.1)


async def storm(port, kind, count, seconds):
    counter = {"dropped": 0, "deadline": time.monotonic() + seconds}
    reporter = asyncio.ensure_future(report(counter))
    await asyncio.gather(*(storm_peer(port, kind, counter) for _ in range(count)))
    reporter.cancel()


async def carry(reader, writer, delay):
    # What comes in goes out `delay` later, in order; the end of the input after the last of it.
    pieces = asyncio.Queue()

    async def later():
        while True:
            due, data = await pieces.get()
            await asyncio.sleep(max(0.0, due - time.monotonic()))
            if data is None:
                break
            writer.write(data)
        try:
            writer.write_eof()
        except OSError:
            pass

    sender = asyncio.ensure_future(later())
    try:
        while True:
            data = await reader.read(4096)
            await pieces.put((time.monotonic() + delay, data or None))
            if not data:
                break
    except OSError:
        await pieces.put((time.monotonic(), None))
    await sender


async def slowlink(port, delay, seconds):
    async def handle(client_reader, client_writer):
        try:
            server_reader, server_writer = await asyncio.open_connection(
                "127.0.0.1", port, local_addr=("127.0.0.1", 0))
        except OSError:
            client_writer.close()
            return
        await asyncio.gather(carry(client_reader, server_writer, delay), carry(server_reader, client_writer, 0.0),
                             return_exceptions=True)
        client_writer.close()
        server_writer.close()

    server = await asyncio.start_server(handle, "127.0.0.1", 0)
    print("port", server.sockets[0].getsockname()[1], flush=True)
    await asyncio.sleep(seconds)


def end_with_input():
    sys.stdin.read()
    os._exit(0)


def main():
    threading.Thread(target=end_with_input, daemon=True).start()
    if sys.argv[1] == "storm":
        asyncio.run(storm(int(sys.argv[2]), sys.argv[3], int(sys.argv[4]), float(sys.argv[5])))
    else:
        asyncio.run(slowlink(int(sys.argv[2]), float(sys.argv[3]), float(sys.argv[4])))
    os._exit(0)


if __name__ == "__main__":
    main()
