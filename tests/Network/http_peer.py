#!/usr/bin/python3
"""Loopback HTTP(S) peer of the network tests.

Serves the connectivity check pages in several guises, a download and an upload
endpoint, and appends one line per finished request to the log:
"METHOD PATH STATUS BODY_BYTES_SENT BODY_BYTES_READ". Writes the bound port
to --port-file (atomically) and then prints "ready" on standard output.
"""
import argparse
import os
import socketserver
import ssl
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, urlsplit

# The connectivity check pages: NetworkManager's text page and a 204 page.
CHECKS = {
    "/check_network_status.txt": (200, b"NetworkManager is online\n"),
    "/generate_204": (204, b""),
}
LOGIN = b"<html><body><form action='/accept'>Please accept the terms</form></body></html>"
CHUNK = 64 * 1024

log_lock = threading.Lock()


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "peer"

    def log_message(self, *args):
        pass

    def record(self, status, sent, read):
        with log_lock, open(self.server.log_path, "a") as log:
            log.write(f"{self.command} {self.path} {status} {sent} {read}\n")

    def answer(self, status, body, headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
        self.record(status, len(body), 0)

    def do_GET(self):
        url = urlsplit(self.path)
        path = url.path
        if path == "/__down":
            return self.download(int(parse_qs(url.query).get("bytes", ["0"])[0]))
        page = next((name for name in CHECKS if path.endswith(name)), None)
        if page is not None:
            guise = path[: -len(page)]
            if guise == "":
                return self.answer(*CHECKS[page])
            if guise == "/portal":
                return self.answer(200, LOGIN)
            if guise == "/redirect":
                return self.answer(302, b"", [("Location", "/login")])
            if guise == "/missing":
                return self.answer(404, b"not here")
            if guise == "/endless":
                return self.endless()
        if path == "/login":
            return self.answer(200, LOGIN)
        return self.answer(404, b"not here")

    def do_POST(self):
        if urlsplit(self.path).path != "/__up":
            return self.answer(404, b"not here")
        left = int(self.headers.get("Content-Length", "0"))
        read = 0
        try:
            while left > 0:
                data = self.rfile.read(min(CHUNK, left))
                if not data:
                    break
                read += len(data)
                left -= len(data)
        except OSError:
            pass
        self.send_response(200)
        self.send_header("Content-Length", "0")
        self.end_headers()
        self.record(200, 0, read)

    def download(self, size):
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(size))
        self.end_headers()
        rate = self.server.rate
        sent = 0
        start = time.monotonic()
        block = bytes(CHUNK)
        try:
            while sent < size:
                step = min(CHUNK, size - sent)
                if rate:
                    step = min(step, max(1, rate // 20))
                    ahead = sent / rate - (time.monotonic() - start)
                    if ahead > 0:
                        time.sleep(ahead)
                self.wfile.write(block[:step])
                sent += step
        except OSError:
            self.close_connection = True
        self.record(200, sent, 0)

    def endless(self):
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.end_headers()
        sent = 0
        block = b"x" * CHUNK
        try:
            while True:
                self.wfile.write(block)
                sent += len(block)
        except OSError:
            pass
        self.close_connection = True
        self.record(200, sent, 0)


class Server(ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True
    request_queue_size = 64


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bind", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--rate", type=int, default=0, help="bytes per second per download")
    parser.add_argument("--log", required=True)
    args = parser.parse_args()

    server = Server((args.bind, args.port), Handler)
    server.rate = args.rate
    server.log_path = args.log
    if args.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    open(args.log, "a").close()
    temporary = args.port_file + ".part"
    with open(temporary, "w") as out:
        out.write(str(server.server_address[1]))
    os.replace(temporary, args.port_file)
    print("ready", flush=True)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
