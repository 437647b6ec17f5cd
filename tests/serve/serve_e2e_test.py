# SPDX-License-Identifier: GPL-3.0-or-later
"""The board's server from outside, as a browser meets it: vorn-serve is
started on a free port with a page folder and a temporary folder of the
test's own, spoken to over HTTP and WebSocket (a small client of the
standard library), and stopped by SIGTERM.

usage: serve_e2e_test.py VORN_SERVE VORN
"""
import base64
import hashlib
import http.client
import os
import re
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time
import unittest

SERVER, ENGINE = sys.argv[1], sys.argv[2]
# Sanitizer builds start the engine and answer far more slowly.
TIMEOUT = 30

OP_TEXT, OP_BINARY, OP_CLOSE, OP_PING, OP_PONG = 1, 2, 8, 9, 10


class WebSocket:
    """A client of RFC 6455, enough for the tests: masked frames out,
    whole frames in, pings answered."""

    def __init__(self, port, path, origin):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=TIMEOUT)
        key = base64.b64encode(os.urandom(16)).decode()
        head = (f"GET {path} HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\nUpgrade: websocket\r\n"
                f"Connection: Upgrade\r\nSec-WebSocket-Key: {key}\r\nSec-WebSocket-Version: 13\r\n")
        if origin is not None:
            head += f"Origin: {origin}\r\n"
        self.sock.sendall((head + "\r\n").encode())
        self.buffer = b""
        while b"\r\n\r\n" not in self.buffer:
            self._fill()
        response, self.buffer = self.buffer.split(b"\r\n\r\n", 1)
        self.status = int(response.split(b" ", 2)[1])
        if self.status == 101:
            accept = base64.b64encode(hashlib.sha1(
                (key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11").encode()).digest()).decode()
            assert re.search(rb"(?im)^sec-websocket-accept: " + re.escape(accept.encode()) + rb"\r?$",
                             response), response

    def _fill(self):
        chunk = self.sock.recv(65536)
        if not chunk:
            raise ConnectionError("closed")
        self.buffer += chunk

    def _take(self, n):
        while len(self.buffer) < n:
            self._fill()
        taken, self.buffer = self.buffer[:n], self.buffer[n:]
        return taken

    def send(self, payload, opcode=OP_TEXT):
        if isinstance(payload, str):
            payload = payload.encode()
        n = len(payload)
        if n < 126:
            head = struct.pack("!BB", 0x80 | opcode, 0x80 | n)
        elif n < 65536:
            head = struct.pack("!BBH", 0x80 | opcode, 0x80 | 126, n)
        else:
            head = struct.pack("!BBQ", 0x80 | opcode, 0x80 | 127, n)
        mask = os.urandom(4)
        masked = bytes(b ^ mask[i % 4] for i, b in enumerate(payload))
        self.sock.sendall(head + mask + masked)

    def frame(self):
        """The next frame other than a ping, as (opcode, payload); a
        connection that ends gives (None, b"")."""
        try:
            while True:
                first, second = self._take(2)
                n = second & 0x7F
                if n == 126:
                    n = struct.unpack("!H", self._take(2))[0]
                elif n == 127:
                    n = struct.unpack("!Q", self._take(8))[0]
                payload = self._take(n)
                if first & 0x0F == OP_PING:
                    self.send(payload, OP_PONG)
                    continue
                return first & 0x0F, payload
        except (ConnectionError, OSError):
            return None, b""

    def text(self):
        opcode, payload = self.frame()
        assert opcode == OP_TEXT, (opcode, payload)
        return payload.decode()

    def text_until(self, wanted):
        """The engine's lines up to the one that starts with wanted."""
        lines = []
        while not lines or not lines[-1].startswith(wanted):
            lines.append(self.text())
        return lines

    def closes(self):
        """The close code of a connection that the server ends next."""
        while True:
            opcode, payload = self.frame()
            if opcode is None:
                return None
            if opcode == OP_CLOSE:
                return struct.unpack("!H", payload[:2])[0] if len(payload) >= 2 else None

    def close(self):
        try:
            self.send(struct.pack("!H", 1000), OP_CLOSE)
            self.closes()
        except OSError:
            pass
        self.sock.close()


class Server:
    """vorn-serve on a free port, with a page and a folder for its
    engines' folders of its own."""

    def __init__(self, *args):
        self.scratch = tempfile.TemporaryDirectory()
        self.root = os.path.join(self.scratch.name, "page")
        self.tmp = os.path.join(self.scratch.name, "tmp")
        os.makedirs(os.path.join(self.root, "assets"))
        os.makedirs(self.tmp)
        with open(os.path.join(self.root, "index.html"), "w") as f:
            f.write("<!doctype html><title>board</title>")
        with open(os.path.join(self.root, "assets", "board.js"), "w") as f:
            f.write("export {};")
        with open(os.path.join(self.scratch.name, "secret.txt"), "w") as f:
            f.write("not for the page")
        os.symlink(os.path.join(self.scratch.name, "secret.txt"), os.path.join(self.root, "leak.txt"))
        self.log = open(os.path.join(self.scratch.name, "stderr.txt"), "w+")
        env = dict(os.environ, TMPDIR=self.tmp)
        self.process = subprocess.Popen(
            [SERVER, "--port", "0", "--engine", ENGINE, "--root", self.root, *args],
            stdout=subprocess.PIPE, stderr=self.log, env=env, text=True)
        self.address = self.process.stdout.readline().strip()
        match = re.fullmatch(r"http://127\.0\.0\.1:(\d+)/\?t=([0-9a-f]{32})", self.address)
        assert match, self.address
        self.port, self.token = int(match.group(1)), match.group(2)
        self.origin = f"http://127.0.0.1:{self.port}"

    def get(self, target):
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=TIMEOUT)
        connection.request("GET", target)
        response = connection.getresponse()
        body = response.read()
        connection.close()
        return response, body

    def socket(self, token=None, origin=None, path="/ws"):
        token = self.token if token is None else token
        return WebSocket(self.port, f"{path}?t={token}", self.origin if origin is None else origin)

    def session(self):
        ws = self.socket()
        assert ws.status == 101, ws.status
        assert ws.text().startswith("vorn-serve: limits ")
        return ws

    def engines(self):
        """The (pid, folder) of every engine started so far."""
        self.log.flush()
        with open(self.log.name) as f:
            return [(int(pid), folder) for pid, folder in
                    re.findall(r"session \d+: engine (\d+) in (\S+)", f.read())]

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
        return self.process.wait(timeout=TIMEOUT)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.process.stdout.close()
        self.log.close()
        self.scratch.cleanup()


def gone(pid):
    """Whether the process is gone, reaped (a zombie still counts)."""
    try:
        os.kill(pid, 0)
        return False
    except ProcessLookupError:
        return True


def eventually(check, seconds=TIMEOUT):
    deadline = time.monotonic() + seconds
    while not check():
        if time.monotonic() > deadline:
            return False
        time.sleep(0.02)
    return True


class HttpTest(unittest.TestCase):
    def test_the_page_needs_the_token_and_files_stay_in_the_root(self):
        with Server() as server:
            response, body = server.get(f"/?t={server.token}")
            self.assertEqual(response.status, 200)
            self.assertIn(b"<title>board</title>", body)
            self.assertTrue(response.getheader("Content-Type").startswith("text/html"))
            policy = response.getheader("Content-Security-Policy")
            self.assertIn("default-src 'self'", policy)
            self.assertIn(f"connect-src 'self' ws://127.0.0.1:{server.port}", policy)
            self.assertEqual(response.getheader("X-Content-Type-Options"), "nosniff")
            for target in ["/", f"/?t={server.token[:-1]}", f"/index.html?t={server.token}0", "/index.html"]:
                self.assertEqual(server.get(target)[0].status, 403, target)
            response, body = server.get("/assets/board.js")
            self.assertEqual((response.status, body), (200, b"export {};"))
            self.assertTrue(response.getheader("Content-Type").startswith("text/javascript"))
            # Outside the root, hidden, a folder, or through a link out.
            for target in ["/../secret.txt", "/assets/../../secret.txt", "/%2e%2e/secret.txt",
                           "/assets/%2E%2E/%2e%2e/secret.txt", "/leak.txt", "/assets", "/assets/",
                           "/assets/board.js%00.html", "/%zz", "/missing.js"]:
                self.assertEqual(server.get(target)[0].status, 404, target)


class WebSocketTest(unittest.TestCase):
    def test_the_token_and_the_origin_are_needed(self):
        with Server() as server:
            refused = [dict(token=""), dict(token="0" * 32), dict(origin="http://evil.example"),
                       dict(origin=f"http://127.0.0.1:{server.port + 1}"), dict(origin=""),
                       dict(origin=f"https://127.0.0.1:{server.port}")]
            for case in refused:
                ws = server.socket(**case)
                self.assertEqual(ws.status, 403, case)
                ws.sock.close()
            ws = server.socket(origin=f"http://localhost:{server.port}")
            self.assertEqual(ws.status, 101)
            ws.close()
            self.assertEqual(server.stop(), 0)
            self.assertEqual(len(server.engines()), 1)

    def test_lines_pass_or_are_refused(self):
        with Server("--max-hash", "64", "--max-threads", "2") as server:
            ws = server.socket()
            self.assertEqual(ws.status, 101)
            self.assertEqual(ws.text(), "vorn-serve: limits hash 64 threads 2")
            ws.send("isready")
            self.assertEqual(ws.text_until("readyok")[-1], "readyok")
            cases = [("save x", "save"), ("open game.txt", "open"), ("quit", "quit"),
                     ("isready\nsave x", "control character"),
                     ("setoption name Hash value 65", "setoption Hash above 64"),
                     ("setoption name threads value 3", "setoption Threads above 2"),
                     ("setoption name Search Log Filename value /etc/x", "setoption Search Log Filename")]
            for line, why in cases:
                ws.send(line)
                self.assertEqual(ws.text(), f"vorn-serve: refused: {why}", line)
            ws.send("setoption name Hash value 64")
            ws.send("uci")
            self.assertIn("uciok", ws.text_until("uciok"))
            ws.close()

    def test_a_frame_too_long_or_binary_closes(self):
        with Server() as server:
            for payload, opcode, code in [("isready" + " " * (64 * 1024 - 6), OP_TEXT, 1009),
                                          (b"isready", OP_BINARY, 1003)]:
                ws = server.session()
                ws.send(payload, opcode)
                self.assertEqual(ws.closes(), code)
                ws.sock.close()
            # The longest frame still passes.
            ws = server.session()
            ws.send("isready" + " " * (64 * 1024 - 7))
            self.assertEqual(ws.text_until("readyok")[-1], "readyok")
            ws.close()
            engines = server.engines()
            self.assertEqual(len(engines), 3)
            self.assertTrue(eventually(lambda: all(gone(pid) and not os.path.exists(folder)
                                                   for pid, folder in engines)))

    def test_sessions_past_the_limit_are_told_the_server_is_busy(self):
        with Server("--max-sessions", "1") as server:
            first = server.session()
            busy = server.socket()
            self.assertEqual(busy.status, 101)
            self.assertEqual(busy.text(), "vorn-serve: busy: 1 sessions running")
            self.assertIsNotNone(busy.closes())
            busy.sock.close()
            first.close()
            # Once the first engine is reaped there is room again.
            self.assertTrue(eventually(lambda: all(gone(pid) for pid, _ in server.engines())))
            again = server.session()
            again.send("isready")
            self.assertEqual(again.text_until("readyok")[-1], "readyok")
            again.close()


class StopTest(unittest.TestCase):
    def test_sigterm_ends_every_engine_and_removes_every_folder(self):
        with Server() as server:
            thinking, idle = server.session(), server.session()
            thinking.send("go infinite")
            thinking.text_until("info")
            engines = server.engines()
            self.assertEqual(len(engines), 2)
            self.assertTrue(all(os.path.isdir(folder) for _, folder in engines))
            self.assertEqual(server.stop(), 0)
            self.assertTrue(all(gone(pid) for pid, _ in engines))
            self.assertEqual(os.listdir(server.tmp), [])
            thinking.sock.close()
            idle.sock.close()


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
