#!/usr/bin/env python3
"""A loopback HTTPS server for the updater's tests and benchmarks.

    https_server.py --root DIR --cert PEM --key PEM --log FILE

Listens on 127.0.0.1 at a free port, prints the port on one line and serves
until it is terminated. Routes (by path prefix):

    /files/REL            the file DIR/REL, honouring "Range: bytes=N-" (206)
    /norange/REL          the file, Range ignored (200 with the whole body)
    /cut/N/REL            without a Range header: Content-Length of the whole
                          file, N body bytes, then the connection is closed;
                          with one: served as /files/REL
    /unannounced/REL      the whole file without Content-Length, ended by
                          closing the connection
    /stall/N/REL          N body bytes, then silence until the client leaves
    /redirect/K/REST      302 to /redirect/K-1/REST, to /REST after the last
    /redirect-http/REST   302 to the plain http address of /REST
    /status/CODE          that status with a short body

Each request adds a line "GET <path> range=<Range header or ->" to the log.
"""
import argparse
import os
import ssl
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

CHUNK = 1 << 20


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"
    server_version = "qz-test-https"

    def log_message(self, format, *args):
        pass

    def handle(self):
        try:
            self.connection.do_handshake()
        except (OSError, ssl.SSLError):
            return
        try:
            super().handle()
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
            pass

    def record(self):
        with self.server.log_lock:
            with open(self.server.log_path, "a") as log:
                log.write(f"{self.command} {self.path} range={self.headers.get('Range', '-')}\n")

    def do_GET(self):
        self.record()
        # The request line arrives as ISO-8859-1 text; names are UTF-8,
        # sent as they are or percent-encoded.
        path = urllib.parse.unquote(self.path.encode("latin-1").decode("utf-8", "surrogateescape"))
        parts = path.lstrip("/").split("/")
        route = parts[0]
        if route == "files":
            self.serve_file("/".join(parts[1:]), honour_range=True)
        elif route == "norange":
            self.serve_file("/".join(parts[1:]), honour_range=False)
        elif route == "cut":
            if self.headers.get("Range"):
                self.serve_file("/".join(parts[2:]), honour_range=True)
            else:
                self.serve_file("/".join(parts[2:]), honour_range=False, stop_after=int(parts[1]))
        elif route == "unannounced":
            self.serve_file("/".join(parts[1:]), honour_range=False, announce=False)
        elif route == "stall":
            self.serve_file("/".join(parts[2:]), honour_range=False, stop_after=int(parts[1]), stall=True)
        elif route == "redirect":
            left = int(parts[1])
            rest = "/".join(parts[2:])
            target = f"/redirect/{left - 1}/{rest}" if left > 1 else f"/{rest}"
            self.redirect(f"https://127.0.0.1:{self.server.server_port}{target}")
        elif route == "redirect-http":
            self.redirect(f"http://127.0.0.1:{self.server.server_port}/" + "/".join(parts[1:]))
        elif route == "status":
            self.reply(int(parts[1]), b"status page\n")
        else:
            self.reply(404, b"no such route\n")

    def reply(self, code, body):
        self.send_response(code)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def redirect(self, location):
        self.send_response(302)
        self.send_header("Location", location)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def serve_file(self, relative, honour_range, stop_after=None, announce=True, stall=False):
        path = os.path.join(self.server.root, relative)
        if ".." in relative.split("/") or not os.path.isfile(path):
            self.reply(404, b"no such file\n")
            return
        size = os.path.getsize(path)
        start = 0
        wanted = self.headers.get("Range")
        if honour_range and wanted and wanted.startswith("bytes=") and wanted.endswith("-"):
            start = int(wanted[len("bytes="):-1])
            if start >= size:
                self.reply(416, b"range not satisfiable\n")
                return
            self.send_response(206)
            self.send_header("Content-Range", f"bytes {start}-{size - 1}/{size}")
        else:
            self.send_response(200)
        if announce:
            self.send_header("Content-Length", str(size - start))
        self.end_headers()
        left = size - start if stop_after is None else min(stop_after, size - start)
        with open(path, "rb") as f:
            f.seek(start)
            while left > 0:
                data = f.read(min(CHUNK, left))
                if not data:
                    break
                self.wfile.write(data)
                left -= len(data)
        self.wfile.flush()
        if stall:
            # Keep the connection open and silent until the client gives up.
            deadline = time.monotonic() + 120
            while time.monotonic() < deadline:
                time.sleep(0.1)
                try:
                    self.connection.settimeout(0)
                    if self.connection.recv(1) == b"":
                        break
                except (BlockingIOError, ssl.SSLWantReadError):
                    continue
                except OSError:
                    break
        self.close_connection = True


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--log", required=True)
    args = parser.parse_args()

    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(args.cert, args.key)
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    server.socket = context.wrap_socket(server.socket, server_side=True, do_handshake_on_connect=False)
    server.root = args.root
    server.log_path = args.log
    server.log_lock = threading.Lock()
    open(args.log, "w").close()
    print(server.server_port, flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
