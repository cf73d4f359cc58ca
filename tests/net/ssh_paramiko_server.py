#!/usr/bin/env python3
"""A small SSH server on paramiko, an SSH implementation independent of
libssh, for the tests of the SSH client.

    ssh_paramiko_server.py PORT READY_FILE [KEY_FILE]

Listens on 127.0.0.1:PORT, accepts the user "tovu" with the password
"secret", and answers exec requests from a fixed table of commands. The
host key is read from KEY_FILE (written there first when missing), so a
second server can present the same key. READY_FILE is written once the
server listens.
"""
import os
import socket
import sys
import threading

import paramiko

port = int(sys.argv[1])
ready = sys.argv[2]
key_file = sys.argv[3] if len(sys.argv) > 3 else None
if key_file and os.path.exists(key_file):
    host_key = paramiko.ECDSAKey.from_private_key_file(key_file)
else:
    host_key = paramiko.ECDSAKey.generate(bits=256)
    if key_file:
        host_key.write_private_key_file(key_file)


class Server(paramiko.ServerInterface):
    def __init__(self):
        self.command = None
        self.event = threading.Event()

    def check_auth_password(self, username, password):
        if username == "tovu" and password == "secret":
            return paramiko.AUTH_SUCCESSFUL
        return paramiko.AUTH_FAILED

    def get_allowed_auths(self, username):
        return "password"

    def check_channel_request(self, kind, chanid):
        if kind == "session":
            return paramiko.OPEN_SUCCEEDED
        return paramiko.OPEN_FAILED_ADMINISTRATIVELY_PROHIBITED

    def check_channel_exec_request(self, channel, command):
        self.command = command.decode("utf-8", "replace")
        self.event.set()
        return True


def run_command(chan, command):
    if command == "echo hello":
        chan.sendall(b"hello\n")
        chan.send_exit_status(0)
    elif command == "fail3":
        chan.sendall_stderr(b"oops\n")
        chan.send_exit_status(3)
    elif command == "bad-utf8":
        chan.sendall(b"a\xffb")
        chan.send_exit_status(0)
    elif command == "print-exit-print":
        chan.sendall(b"one ")
        chan.send_exit_status(0)
        chan.sendall(b"two")
    elif command == "big":
        chunk = b"x" * 65536
        for _ in range(16):
            chan.sendall(chunk)
        chan.send_exit_status(0)
    elif command == "over-cap":
        # One byte more than the client keeps (64 MiB); the client stops
        # reading, so a send may fail once it has closed the channel.
        chunk = b"y" * (1 << 20)
        try:
            for _ in range(64):
                chan.sendall(chunk)
            chan.sendall(b"!")
            chan.send_exit_status(0)
        except Exception:
            pass
    else:
        chan.send_exit_status(127)
    chan.close()


def handle(conn):
    transport = paramiko.Transport(conn)
    transport.add_server_key(host_key)
    server = Server()
    try:
        transport.start_server(server=server)
        while transport.is_active():
            chan = transport.accept(20)
            if chan is None:
                break
            server.event.wait(10)
            server.event.clear()
            run_command(chan, server.command)
    except Exception:
        pass
    finally:
        transport.close()


sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
sock.bind(("127.0.0.1", port))
sock.listen(16)
with open(ready, "w") as f:
    f.write(host_key.get_name() + " " + host_key.get_base64() + "\n")
while True:
    conn, _ = sock.accept()
    threading.Thread(target=handle, args=(conn,), daemon=True).start()
