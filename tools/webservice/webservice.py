#!/usr/bin/env python3
"""Stand-in for the maker's web service, for tests only.

Serves POST /plugin/v2/auth.php (sign-in) and POST /plugin/v2/servers.php (server list) over
HTTPS on 127.0.0.1 only, with scripted faults. Standard library only.

    webservice.py ensure-ca --dir DIR [--holder PID]
        Creates (once, under a lock) a test certificate authority that may only vouch for
        127.0.0.1 and localhost, a server certificate signed by it and a self-signed certificate
        that nobody trusts ("untrusted.crt"), in DIR; then makes sure the
        system trusts the authority (adding it to the system store needs root). Exit code 0 when
        trusted, 3 when it cannot be trusted here (not root), 1 on other failures.
        Process PID (by default the one that started this) holds the authority from then on:
        it stays in the store until every holder has released it or has ended.

    webservice.py release-ca --dir DIR [--holder PID]
        Ends PID's hold (by default the starter's). When no running holder is left, takes the
        authority of DIR out of the system store again if ensure-ca put it there, so that the
        last run leaves the machine's trusted authorities as it found them.

    webservice.py hold-ca --dir DIR
        ensure-ca for a program that nobody cleans up after (the test program run on its own).
        When the authority is trusted, it prints "holding" and holds it until its standard
        input closes, that is until the program that started it has ended, however it ended;
        then it releases it as release-ca does and exits with 0 when that worked. Otherwise it
        exits at once with ensure-ca's code.

    TESSIVAR_CA_STORE=FOLDER makes FOLDER/anchors and FOLDER/bundle.crt stand for the system's
    store (no root needed): for testing the holds.

    webservice.py serve --port PORT --cert CRT --key KEY --config JSON [--log FILE]
        Port 0 picks a free port. Prints "READY <port>" once listening. Stops on SIGTERM, SIGINT or
        when its standard input closes (so it never outlives the test that started it).

The config file (JSON):
    accounts                 {"email": "password", ...} for the sign-in
    auth_reply               text that replaces every sign-in reply (scripted odd replies)
    server_list_credential   "email:password" the server list expects; "" expects no header
    server_replies           list, one per server-list request, the last one repeating:
                               {"lines": [...]}   reply body lines
                               {"hang": true}     read the request, never answer
    refuse_first             close the first k connections at once, before TLS
    stall_handshake_from     k: accept the k-th connection and every later one (counting from
                             1, refused ones included) but never answer their TLS handshake
    auth_raw                 replaces the sign-in's HTTP reply by raw bytes, for faults:
                               {"chunks": [{"text": "...", "hex": "...", "repeat": n,
                                            "byte_delay": seconds}, ...],
                                "then": "close" | "hang"}
                             each chunk is its text (UTF-8) or its hex bytes, repeated n times
                             (default 1), sent at once or one byte every byte_delay seconds;
                             afterwards the connection is closed (default) or held open.
                             With no chunks and "then": "hang", the request is read and never
                             answered.

Each connection is logged to the log file as one JSON line: t (monotonic seconds), kind
("refused" or "request"), path, authorization (or null), reply.
"""

import argparse
import base64
import fcntl
import hashlib
import json
import os
import signal
import ssl
import subprocess
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

SYSTEM_BUNDLE = "/etc/ssl/certs/ca-certificates.crt"
SYSTEM_ANCHORS = "/usr/local/share/ca-certificates"
STAND_IN_STORE = os.environ.get("TESSIVAR_CA_STORE", "")
if STAND_IN_STORE:
    SYSTEM_BUNDLE = os.path.join(STAND_IN_STORE, "bundle.crt")
    SYSTEM_ANCHORS = os.path.join(STAND_IN_STORE, "anchors")
# In the authority's folder: the anchor ensure-ca put into the system's store, for release-ca.
ADDED_ANCHOR = "system-anchor"
# In the authority's folder: one file per process that holds the authority in the store.
HOLDERS = "holders"


# ---------------------------------------------------------------------------------------------
# Test certificate authority

def _openssl(*args):
    subprocess.run(["openssl", *args], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def _pem_body(path):
    with open(path) as f:
        lines = [l.strip() for l in f if l.strip() and not l.startswith("-----")]
    return "".join(lines)


def _is_trusted(ca_crt):
    try:
        with open(SYSTEM_BUNDLE) as f:
            bundle = "".join(l.strip() for l in f)
    except OSError:
        return False
    return _pem_body(ca_crt) in bundle


def _fingerprint(ca_crt):
    return hashlib.sha256(_pem_body(ca_crt).encode()).hexdigest()[:12]


def _still_valid(crt):
    return subprocess.run(["openssl", "x509", "-checkend", "86400", "-noout", "-in", crt],
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0


def _make_certificates(d):
    ca_key, ca_crt = os.path.join(d, "ca.key"), os.path.join(d, "ca.crt")
    srv_key, srv_csr, srv_crt = (os.path.join(d, n) for n in ("server.key", "server.csr", "server.crt"))
    ext = os.path.join(d, "server.ext")
    old = os.umask(0o077)
    try:
        _openssl("req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes",
                 "-keyout", ca_key, "-out", ca_crt, "-days", "30", "-subj", "/CN=Tessivar test CA",
                 "-addext", "basicConstraints=critical,CA:TRUE",
                 "-addext", "keyUsage=critical,keyCertSign,cRLSign",
                 "-addext", "nameConstraints=critical,permitted;IP:127.0.0.1/255.255.255.255,"
                            "permitted;DNS:localhost")
        _openssl("req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes",
                 "-keyout", srv_key, "-out", srv_csr, "-subj", "/CN=127.0.0.1")
        with open(ext, "w") as f:
            f.write("subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n"
                    "extendedKeyUsage=serverAuth\n")
        _openssl("x509", "-req", "-in", srv_csr, "-CA", ca_crt, "-CAkey", ca_key, "-CAcreateserial",
                 "-out", srv_crt, "-days", "29", "-extfile", ext)
        # A certificate nobody trusts, for tests that check verification is really on.
        _openssl("req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes",
                 "-keyout", os.path.join(d, "untrusted.key"), "-out", os.path.join(d, "untrusted.crt"),
                 "-days", "29", "-subj", "/CN=127.0.0.1",
                 "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost")
    finally:
        os.umask(old)


def _update_store():
    """Rebuilds the system's bundle from its anchors."""
    if not STAND_IN_STORE:
        subprocess.run(["update-ca-certificates"], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return
    with open(SYSTEM_BUNDLE, "w") as bundle:
        for name in sorted(os.listdir(SYSTEM_ANCHORS)):
            with open(os.path.join(SYSTEM_ANCHORS, name)) as anchor:
                bundle.write(anchor.read())


def _may_change_store():
    return bool(STAND_IN_STORE) or os.geteuid() == 0


def _process_start(pid):
    """When process pid started (its start time in clock ticks), or None when it is not running.
    With its pid, this names a process even after the pid is used again."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            stat = f.read()
        return stat[stat.rindex(")") + 2:].split()[19]
    except (OSError, ValueError, IndexError):
        try:
            os.kill(pid, 0)
            return "0"
        except ProcessLookupError:
            return None
        except PermissionError:
            return "0"


def _holder_name(pid):
    start = _process_start(pid)
    return None if start is None else "%d-%s" % (pid, start)


def _live_holders(d):
    """The holders of d's authority that are still running; the files of those that ended go."""
    folder = os.path.join(d, HOLDERS)
    live = []
    for name in os.listdir(folder) if os.path.isdir(folder) else []:
        pid, _, start = name.partition("-")
        if pid.isdigit() and _process_start(int(pid)) == start:
            live.append(name)
        else:
            os.remove(os.path.join(folder, name))
    return live


def _add_holder(d, pid):
    name = _holder_name(pid)
    if name is None:
        return
    os.makedirs(os.path.join(d, HOLDERS), exist_ok=True)
    with open(os.path.join(d, HOLDERS, name), "w"):
        pass


class _StoreLock:
    """Held by every run of any clone on this machine while it changes the system's store or
    checks it: update-ca-certificates rebuilds the bundle through one fixed temporary file, so two
    runs updating at once can each leave a bundle without the other's authority in it."""

    def __enter__(self):
        os.makedirs(SYSTEM_ANCHORS, exist_ok=True)
        self.fd = os.open(SYSTEM_ANCHORS, os.O_RDONLY)
        fcntl.flock(self.fd, fcntl.LOCK_EX)
        return self

    def __exit__(self, *exc):
        os.close(self.fd)
        return False


def ensure_ca(d, holder):
    return _ensure_ca(d, holder)[0]


def _ensure_ca(d, holder):
    """ensure-ca's exit code, and whether this call put the authority into the system's store.
    Process `holder` holds it when it is trusted."""
    os.makedirs(d, mode=0o700, exist_ok=True)
    with open(os.path.join(d, "lock"), "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        code, added = _trust_ca(d)
        if code == 0:
            _add_holder(d, holder)
        return code, added


def _trust_ca(d):
    """Makes the authority in d (created when missing or about to expire) trusted: ensure-ca's
    exit code, and whether this call put it into the system's store. Call with d's lock held."""
    ca_crt = os.path.join(d, "ca.crt")
    names = ("ca.key", "ca.crt", "server.key", "server.crt", "untrusted.key", "untrusted.crt")
    previous = _fingerprint(ca_crt) if os.path.exists(ca_crt) else None
    if not all(os.path.exists(os.path.join(d, n)) for n in names) \
            or not _still_valid(ca_crt) or not _still_valid(os.path.join(d, "server.crt")):
        _make_certificates(d)

    if _is_trusted(ca_crt):
        return 0, False
    if not _may_change_store():
        print("the test CA in %s is not trusted by the system; run the tests as root once "
              "or add it to the trust store" % ca_crt, file=sys.stderr)
        return 3, False

    with _StoreLock():
        if _is_trusted(ca_crt):
            return 0, False
        if previous and previous != _fingerprint(ca_crt):
            stale = os.path.join(SYSTEM_ANCHORS, "tessivar-test-ca-%s.crt" % previous)
            if os.path.exists(stale):
                os.remove(stale)
        target = os.path.join(SYSTEM_ANCHORS, "tessivar-test-ca-%s.crt" % _fingerprint(ca_crt))
        with open(ca_crt) as src, open(target, "w") as dst:
            dst.write(src.read())
        # Noted before the store changes, so that release-ca takes back what this added even
        # when the update fails halfway.
        with open(os.path.join(d, ADDED_ANCHOR), "w") as f:
            f.write(target + "\n")
        _update_store()
        if _is_trusted(ca_crt):
            return 0, True
        print("the test CA in %s is still not in %s after the store's update"
              % (ca_crt, SYSTEM_BUNDLE), file=sys.stderr)
        return 1, True


def release_ca(d, holder):
    """Ends the hold of process `holder` on this folder's authority. When
    no running process holds it any more, takes out of the system's trust store what ensure-ca
    added for it, if it added anything; anything else in the store (another clone's authority
    among it) stays."""
    if not os.path.isdir(d):
        return 0
    with open(os.path.join(d, "lock"), "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        name = _holder_name(holder)
        if name is not None and os.path.exists(os.path.join(d, HOLDERS, name)):
            os.remove(os.path.join(d, HOLDERS, name))
        still = _live_holders(d)
        if still:
            return 0
        return _take_out(d)


def _take_out(d):
    noted = os.path.join(d, ADDED_ANCHOR)
    if not os.path.exists(noted):
        return 0
    with open(noted) as f:
        target = f.read().strip()
    if os.path.dirname(target) == SYSTEM_ANCHORS and os.path.exists(target):
        with _StoreLock():
            os.remove(target)
            _update_store()
    os.remove(noted)
    return 0


def hold_ca(d):
    """See the module's description: ensure-ca, and the hold ends when the program that started
    this one ends."""
    # All of it is done by a child in a session of its own: no signal meant for the terminal's
    # programs reaches it, and, unlike this process, it does not die with the program that
    # started it (a fork does not inherit the parent-death signal that program may have set), not
    # even while it is still adding the authority. This process waits for it, so the starter can
    # wait until the store is as it was. The child is the holder.
    pid = os.fork()
    if pid == 0:
        status = 1
        noted = os.path.join(d, ADDED_ANCHOR)
        noted_before = os.path.exists(noted)
        try:
            os.setsid()
            for s in (signal.SIGINT, signal.SIGHUP, signal.SIGTERM, signal.SIGPIPE):
                signal.signal(s, signal.SIG_IGN)
            code, added = _ensure_ca(d, os.getpid())
            if code != 0:
                status = code
                if added:
                    release_ca(d, os.getpid())  # the store's update failed halfway
            else:
                try:
                    print("holding", flush=True)
                except OSError:
                    pass  # the starter has ended already
                null = os.open(os.devnull, os.O_WRONLY)
                os.dup2(null, 1)
                while os.read(0, 4096):
                    pass
                status = release_ca(d, os.getpid())
        except BaseException as e:  # the child ends here whatever happens
            print("hold-ca failed: %s" % e, file=sys.stderr)
            if not noted_before and os.path.exists(noted):
                try:
                    release_ca(d, os.getpid())
                except (OSError, subprocess.CalledProcessError):
                    pass
        finally:
            os._exit(status)
    _, status = os.waitpid(pid, 0)
    return os.waitstatus_to_exitcode(status)


# ---------------------------------------------------------------------------------------------
# The service

class StandIn(ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, port, context, config, log_path):
        super().__init__(("127.0.0.1", port), Handler)
        self.context = context
        self.config = config
        self.stopping = threading.Event()
        self.lock = threading.Lock()
        self.connections = 0
        self.server_requests = 0
        self.stalled = set()  # client addresses whose handshake is never answered
        self.log_file = open(log_path, "a", buffering=1) if log_path else None

    def get_request(self):
        sock, address = super().get_request()
        # The handshake happens in the handler's thread, so a refused connection never gets one.
        return self.context.wrap_socket(sock, server_side=True, do_handshake_on_connect=False), address

    def verify_request(self, request, client_address):
        with self.lock:
            self.connections += 1
            refuse = self.connections <= int(self.config.get("refuse_first", 0))
            stall_from = int(self.config.get("stall_handshake_from", 0))
            if 0 < stall_from <= self.connections:
                self.stalled.add(client_address)
        if refuse:
            self.record(kind="refused", path=None, authorization=None, reply=None)
        return not refuse

    def next_server_reply(self):
        with self.lock:
            replies = self.config.get("server_replies") or [{"lines": []}]
            reply = replies[min(self.server_requests, len(replies) - 1)]
            self.server_requests += 1
        return reply

    def record(self, **entry):
        entry["t"] = time.monotonic()
        if self.log_file:
            with self.lock:
                self.log_file.write(json.dumps(entry) + "\n")

    def handle_error(self, request, client_address):
        pass  # a client that goes away mid-request is not our concern


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, fmt, *args):
        pass

    def setup(self):
        with self.server.lock:
            stall = self.client_address in self.server.stalled
        if stall:
            self.server.record(kind="stalled", path=None, authorization=None, reply=None)
            self.server.stopping.wait(120)
            self.request.close()
            raise ConnectionAbortedError("handshake stalled on purpose")
        try:
            self.request.do_handshake()
        except (ssl.SSLError, OSError):
            self.request.close()
            raise
        super().setup()

    def do_GET(self):
        self.reply(404, "not found")

    def do_POST(self):
        length = int(self.headers.get("Content-Length") or 0)
        if length > 0:
            self.rfile.read(min(length, 65536))
        authorization = self.headers.get("Authorization")

        if self.path == "/plugin/v2/auth.php" and self.server.config.get("auth_raw") is not None:
            self.server.record(kind="request", path=self.path, authorization=authorization, reply="raw")
            self.send_raw(self.server.config["auth_raw"])
        elif self.path == "/plugin/v2/auth.php":
            text = self.sign_in(authorization)
            self.server.record(kind="request", path=self.path, authorization=authorization, reply=text)
            self.reply(200, text + "\n")
        elif self.path == "/plugin/v2/servers.php":
            expected = self.server.config.get("server_list_credential", "")
            reply = self.server.next_server_reply()
            if reply.get("hang"):
                self.server.record(kind="request", path=self.path, authorization=authorization, reply="hang")
                self.server.stopping.wait(120)
                return
            if expected and authorization != "Basic " + base64.b64encode(expected.encode()).decode():
                text = "error: not authorised"
            else:
                text = "\n".join(reply.get("lines", []))
            self.server.record(kind="request", path=self.path, authorization=authorization, reply=text)
            self.reply(200, text + ("\n" if text else ""))
        else:
            self.reply(404, "not found")

    def sign_in(self, authorization):
        config = self.server.config
        if config.get("auth_reply") is not None:
            return config["auth_reply"]
        if not authorization or not authorization.startswith("Basic "):
            return "authentication failed"
        try:
            email, _, password = base64.b64decode(authorization[6:], validate=True).decode("utf-8").partition(":")
        except (ValueError, UnicodeDecodeError):
            return "authentication failed"
        if "@" not in email:
            return "invalid email"
        accounts = config.get("accounts", {})
        if email not in accounts:
            return "unknown user"
        if accounts[email] != password:
            return "authentication failed"
        return "ok"

    def send_raw(self, script):
        try:
            for chunk in script.get("chunks", []):
                data = bytes.fromhex(chunk["hex"]) if "hex" in chunk else chunk.get("text", "").encode("utf-8")
                data *= int(chunk.get("repeat", 1))
                delay = float(chunk.get("byte_delay", 0))
                if delay <= 0:
                    self.wfile.write(data)
                    self.wfile.flush()
                    continue
                for i in range(len(data)):
                    if self.server.stopping.wait(delay):
                        return
                    self.wfile.write(data[i:i + 1])
                    self.wfile.flush()
            if script.get("then") == "hang":
                self.server.stopping.wait(120)
        except OSError:
            pass  # the client gave up
        self.close_connection = True

    def reply(self, status, text):
        body = text.encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Type", "text/plain; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


def serve(args):
    with open(args.config) as f:
        config = json.load(f)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(args.cert, args.key)
    server = StandIn(args.port, context, config, args.log)

    def stop(*_):
        server.stopping.set()
        threading.Thread(target=server.shutdown, daemon=True).start()

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)

    def watch_stdin():
        try:
            while sys.stdin.buffer.read(1):
                pass
        except OSError:
            pass
        stop()

    threading.Thread(target=watch_stdin, daemon=True).start()
    print("READY %d" % server.server_address[1], flush=True)
    server.serve_forever(poll_interval=0.1)
    server.server_close()
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    sub = parser.add_subparsers(dest="command", required=True)
    ca = sub.add_parser("ensure-ca")
    ca.add_argument("--dir", required=True)
    ca.add_argument("--holder", type=int, default=os.getppid())
    release = sub.add_parser("release-ca")
    release.add_argument("--dir", required=True)
    release.add_argument("--holder", type=int, default=os.getppid())
    hold = sub.add_parser("hold-ca")
    hold.add_argument("--dir", required=True)
    sv = sub.add_parser("serve")
    sv.add_argument("--port", type=int, default=0)
    sv.add_argument("--cert", required=True)
    sv.add_argument("--key", required=True)
    sv.add_argument("--config", required=True)
    sv.add_argument("--log")
    args = parser.parse_args()
    if args.command == "ensure-ca":
        try:
            return ensure_ca(args.dir, args.holder)
        except (OSError, subprocess.CalledProcessError) as e:
            print("ensure-ca failed: %s" % e, file=sys.stderr)
            return 1
    if args.command == "hold-ca":
        try:
            return hold_ca(args.dir)
        except (OSError, subprocess.CalledProcessError) as e:
            print("hold-ca failed: %s" % e, file=sys.stderr)
            return 1
    if args.command == "release-ca":
        try:
            return release_ca(args.dir, args.holder)
        except (OSError, subprocess.CalledProcessError) as e:
            print("release-ca failed: %s" % e, file=sys.stderr)
            return 1
    return serve(args)


if __name__ == "__main__":
    sys.exit(main())
