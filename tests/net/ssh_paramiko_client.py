#!/usr/bin/env python3
"""An SSH client on paramiko, independent of libssh, for the tests of the
SSH server: it walks through the requests the server must answer and prints
one line per outcome.

    ssh_paramiko_client.py PORT session|brute|credentials|guess|linger|channels
"""
import logging
import socket
import sys
import time

sys.stderr = sys.stdout  # a failure shows in what the test compares
try:
    import paramiko
except ImportError:
    print("skip")
    sys.exit(0)
logging.getLogger("paramiko").setLevel(logging.CRITICAL)

port = int(sys.argv[1])
mode = sys.argv[2]


def say(text):
    print(text, flush=True)


def transport():
    sock = socket.create_connection(("127.0.0.1", port), timeout=20)
    t = paramiko.Transport(sock)
    t.banner_timeout = 20
    t.start_client(timeout=20)
    return t


def read_line(ch):
    data = b""
    while not data.endswith(b"\n"):
        part = ch.recv(1024)
        if not part:
            break
        data += part
    return data.decode("utf-8", "replace").rstrip("\n")


def refused(fn):
    try:
        fn()
        return "ok"
    except Exception:
        return "refused"


if mode == "credentials":
    # Names and passwords that only look like the right ones to a reader
    # that stops at a NUL or at a length of its own.
    t = transport()
    cases = [
        ("nul-password", "tovu", "secret\0anything"),
        ("nul-user", "tovu\0x", "secret"),
        ("nul-end", "tovu", "secret\0"),
        ("long-password", "tovu", "secret" + "x" * 40000),
        ("long-user", "u" * 40000, "secret"),
        ("prefix", "tovu", "secre"),
    ]
    for name, user, password in cases:
        say(name + ":" + refused(lambda: t.auth_password(user, password)))
    say("right:" + refused(lambda: t.auth_password("tovu", "secret")))
    t.close()
    sys.exit(0)

if mode == "guess":
    # One wrong password on each of ten connections at once: how long
    # until the last refusal arrives.
    import threading

    ts = [transport() for _ in range(10)]
    done = []

    def guess(t, i):
        refused(lambda: t.auth_password("tovu", "guess%d" % i))
        done.append(time.monotonic())

    start = time.monotonic()
    threads = [threading.Thread(target=guess, args=(t, i)) for i, t in enumerate(ts)]
    for th in threads:
        th.start()
    for th in threads:
        th.join()
    say("refused:%d" % len(done))
    say("spread:%.2f" % (max(done) - start))
    for t in ts:
        t.close()
    sys.exit(0)

if mode == "linger":
    # Key exchange, then no login: how long the server keeps the connection.
    t = transport()
    start = time.monotonic()
    while t.is_active() and time.monotonic() - start < 20:
        time.sleep(0.05)
    say("closed-after:%.1f" % (time.monotonic() - start))
    t.close()
    sys.exit(0)

if mode == "channels":
    # Two commands at once on one connection, each waiting for its answer.
    t = transport()
    t.auth_password("tovu", "secret")
    first, second = t.open_session(), t.open_session()
    for ch in (first, second):
        ch.settimeout(10)
    first.exec_command("which first")
    second.exec_command("which second")
    for name, ch in (("second", second), ("first", first)):
        try:
            say(name + ":" + read_line(ch) + ":%d" % ch.recv_exit_status())
        except socket.timeout:
            say(name + ":nothing")
    t.close()
    sys.exit(0)

if mode == "brute":
    t = transport()
    for i in range(10):
        say("attempt:" + refused(lambda: t.auth_password("tovu", "wrong%d" % i)))
    say("eleventh:" + refused(lambda: t.auth_password("tovu", "secret")))
    for _ in range(100):
        if not t.is_active():
            break
        time.sleep(0.05)
    say("active:%d" % int(t.is_active()))
    t.close()
    sys.exit(0)

t = transport()
try:
    t.auth_none("tovu")
    say("none:ok")
except paramiko.BadAuthenticationType as e:
    say("none:refused:" + ",".join(e.allowed_types))
except paramiko.AuthenticationException:
    say("none:refused")
say("root:" + refused(lambda: t.auth_password("root", "x")))
say("case:" + refused(lambda: t.auth_password("tovu", "Secret")))
t.auth_password("tovu", "secret")
say("login:%d" % int(t.is_authenticated()))

say("forward:" + ("refused" if t.global_request("tcpip-forward", None, wait=True) is None else "ok"))
say("direct:" + refused(lambda: t.open_channel("direct-tcpip", ("127.0.0.1", 9), ("127.0.0.1", 0))))

def asked(kind, *fields):
    """A channel request with want-reply set, on a fresh session: ok,
    refused, or noreply when no answer comes."""
    ch = t.open_session()
    m = paramiko.Message()
    m.add_byte(paramiko.common.cMSG_CHANNEL_REQUEST)
    m.add_int(ch.remote_chanid)
    m.add_string(kind)
    m.add_boolean(True)
    for f in fields:
        if isinstance(f, bool):
            m.add_boolean(f)
        elif isinstance(f, int):
            m.add_int(f)
        else:
            m.add_string(f)
    ch._event_pending()
    t._send_user_message(m)
    ch.event.wait(1.5)
    if not ch.event.is_set():
        return "noreply"
    return "ok" if ch.event_ready else "refused"


say("x11:" + asked("x11-req", False, "MIT-MAGIC-COOKIE-1", "00" * 16, 0))
say("subsystem:" + asked("subsystem", "sftp"))
say("env:" + asked("env", "LANG", "C"))
say("window-change:" + asked("window-change", 80, 24, 0, 0))
say("signal:" + asked("signal", "TERM"))
say("agent:" + asked("auth-agent-req@openssh.com"))
say("unknown:" + asked("no-such-request@example.com"))

ex = t.open_session()
ex.exec_command("run me")
say("exec-out:" + read_line(ex))
say("exec-exit:%d" % ex.recv_exit_status())

sh = t.open_session()
sh.send(b"early\n")  # before any shell request: queued all the same
say("pty:" + refused(lambda: sh.get_pty()))
sh.set_environment_variable("LANG", "C")
sh.invoke_shell()
sh.send(b"ping\r\n")
say("reply:" + read_line(sh))
sh.send(b"x\xffy\n")
sh.send(b"\r\n\r\n")
sh.send(b"two\nlines\n")
sh.send(b"sp")
time.sleep(0.2)  # the line's end in a packet of its own
sh.send(b"lit\rcr\r")
sh.send_stderr(b"not queued\n")
sh.send(b"  spaced \t\n")
sh.send(b"bye\n")
say("shell-exit:%d" % sh.recv_exit_status())
t.close()
