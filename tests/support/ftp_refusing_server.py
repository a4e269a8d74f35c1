#!/usr/bin/python3
# A bare FTP server on 127.0.0.1 for one kind of misbehaviour at the upload or the download, one
# client at a time.
# Prints "READY <port>" once it listens; every command it receives goes to --log as "CMD ...".
#
#   refuse-close  STOR: "150", then "451" at once, and the data connection is closed
#   refuse-open   STOR: "150", then "451" at once, and the data connection is kept open, unread
#   refuse-open-later  STOR: "150"; --delay seconds after the first data has come, "451" on its
#                 own, and the data connection is kept open, unread
#   refuse-close-late  STOR: "150"; once the first data has come the data connection is closed,
#                 and "451" follows --delay seconds later
#   close-silent  STOR: "150"; once the first data has come the data connection is closed, and
#                 nothing more is said
#   silent-stor   STOR is never answered (the data connection is accepted, nothing else)
#   silent-end    the upload is taken in, and the reply to its end never comes
#   slow-end      the upload is taken in, and its end is answered "226" after --delay seconds
#   mute          the connection is taken, and nothing is ever said
#   hangup        the connection is taken and closed at once, without a greeting
#   greet-only    the connection is greeted, and nothing more is ever said
# The download modes give the size CUT_WHOLE for any name and answer RETR with "150" announcing a file of CUT_WHOLE bytes, send the first
# CUT_SENT bytes of it on the data connection and close that; then:
#   cut-426       "426" on the control connection
#   cut-hangup    the control connection is closed without a reply
#   cut-226       "226", as if the file had been sent whole
import argparse
import socket
import sys
import threading
import time

REFUSAL = b"451 Failure writing to local file.\r\n"
CUT_WHOLE = 50000
CUT_SENT = 20000


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--mode", required=True)
    p.add_argument("--log")
    p.add_argument("--delay", type=float, default=0.0)
    args = p.parse_args()
    log = open(args.log, "a", buffering=1) if args.log else None
    kept = []  # sockets held open until the server ends

    listener = socket.socket()
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(8)
    print("READY %d" % listener.getsockname()[1], flush=True)

    def session(control):
        reader = control.makefile("rb")
        passive = None
        send = control.sendall
        if args.mode == "mute":
            kept.append(control)
            return
        if args.mode == "hangup":
            control.close()
            return
        send(b"220 refusing test server\r\n")
        if args.mode == "greet-only":
            kept.append(control)
            return
        for raw in reader:
            line = raw.decode("latin-1").rstrip("\r\n")
            if log:
                log.write("CMD " + line + "\n")
            verb = line.split(" ", 1)[0].upper()
            if verb == "USER":
                send(b"331 password please\r\n")
            elif verb == "PASS":
                send(b"230 logged on\r\n")
            elif verb in ("PWD",):
                send(b'257 "/"\r\n')
            elif verb in ("TYPE", "MODE", "STRU"):
                send(b"200 ok\r\n")
            elif verb == "EPSV" or verb == "PASV":
                passive = socket.socket()
                passive.bind(("127.0.0.1", 0))
                passive.listen(1)
                port = passive.getsockname()[1]
                if verb == "EPSV":
                    send(b"229 Entering Extended Passive Mode (|||%d|)\r\n" % port)
                else:
                    send(b"227 Entering Passive Mode (127,0,0,1,%d,%d)\r\n" % (port >> 8, port & 255))
            elif verb == "STOR" and passive is not None:
                data, _ = passive.accept()
                passive.close()
                passive = None
                if args.mode == "refuse-close":
                    send(b"150 go ahead\r\n")
                    data.recv(1)
                    data.close()
                    send(REFUSAL)
                elif args.mode == "refuse-open":
                    send(b"150 go ahead\r\n" + REFUSAL)
                    kept.append(data)
                elif args.mode == "refuse-open-later":
                    send(b"150 go ahead\r\n")
                    data.recv(1)
                    time.sleep(args.delay)
                    send(REFUSAL)
                    kept.append(data)
                elif args.mode in ("refuse-close-late", "close-silent"):
                    send(b"150 go ahead\r\n")
                    data.recv(1)
                    data.close()
                    if args.mode == "close-silent":
                        kept.append(control)
                        return
                    time.sleep(args.delay)
                    send(REFUSAL)
                elif args.mode == "silent-stor":
                    kept.append(data)
                else:
                    send(b"150 go ahead\r\n")
                    while data.recv(65536):
                        pass
                    data.close()
                    if args.mode == "slow-end":
                        time.sleep(args.delay)
                        send(b"226 done\r\n")
                    else:
                        kept.append(control)
            elif verb == "RETR" and passive is not None and args.mode.startswith("cut-"):
                data, _ = passive.accept()
                passive.close()
                passive = None
                send(b"150 Opening BINARY mode data connection (%d bytes)\r\n" % CUT_WHOLE)
                data.sendall(bytes(i % 251 for i in range(CUT_SENT)))
                data.close()
                if args.mode == "cut-hangup":
                    break
                send(b"426 Connection closed; transfer aborted.\r\n" if args.mode == "cut-426" else b"226 done\r\n")
            elif verb == "QUIT":
                send(b"221 bye\r\n")
                break
            elif verb == "SIZE" and args.mode.startswith("cut-"):
                send(b"213 %d\r\n" % CUT_WHOLE)
            elif verb in ("MDTM", "SIZE"):
                send(b"550 no such file\r\n")
            elif verb in ("DELE", "RNFR", "RNTO"):
                send(b"550 refused\r\n")
            else:
                send(b"502 not here\r\n")
        control.close()

    while True:
        client, _ = listener.accept()
        threading.Thread(target=session, args=(client,), daemon=True).start()


if __name__ == "__main__":
    sys.exit(main())
