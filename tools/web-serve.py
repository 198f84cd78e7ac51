#!/usr/bin/python3
"""Serves the web page as a careful static host would, on this machine only.

    web-serve.py DIRECTORY [--port N] [--policy POLICY] [--plain]

Every answer carries the strict Content-Security-Policy below (or POLICY),
compressed with gzip when the browser takes it (unless --plain), with an
ETag and cache headers: the page, the service worker and the manifest are
checked again at every visit, the other files after five minutes.
"""
import argparse
import gzip
import hashlib
import http.server
import os
import socketserver
import sys
import urllib.parse

POLICY = ("default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'; "
          "img-src 'self' data: blob:; connect-src 'self'; worker-src 'self'; "
          "manifest-src 'self'")
TYPES = {".html": "text/html; charset=utf-8", ".js": "text/javascript; charset=utf-8",
         ".css": "text/css; charset=utf-8", ".wasm": "application/wasm",
         ".webmanifest": "application/manifest+json", ".png": "image/png",
         ".json": "application/json"}
COMPRESSED = {".html", ".js", ".css", ".wasm", ".webmanifest", ".json"}
ALWAYSCHECKED = {"index.html", "sw.js", "manifest.webmanifest"}


def handler(directory, policy, plain):
    # Compressed bodies by path and modification time.
    packed = {}

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *args):
            pass

        def do_HEAD(self):
            self.answer(body=False)

        def do_GET(self):
            self.answer(body=True)

        def answer(self, body):
            path = urllib.parse.unquote(urllib.parse.urlsplit(self.path).path)
            name = path.lstrip("/") or "index.html"
            full = os.path.realpath(os.path.join(directory, name))
            if (not full.startswith(os.path.realpath(directory) + os.sep) or
                    not os.path.isfile(full)):
                return self.send(404, b"not found\n", "text/plain; charset=utf-8", body)
            extension = os.path.splitext(full)[1]
            with open(full, "rb") as data:
                content = data.read()
            etag = '"' + hashlib.sha256(content).hexdigest()[:20] + '"'
            encoding = None
            if (not plain and extension in COMPRESSED and
                    "gzip" in self.headers.get("Accept-Encoding", "")):
                key = (full, os.stat(full).st_mtime_ns)
                if key not in packed:
                    packed[key] = gzip.compress(content, 9, mtime=0)
                content, encoding = packed[key], "gzip"
                etag = etag[:-1] + '-gz"'
            headers = {"ETag": etag, "Vary": "Accept-Encoding",
                       "Cache-Control": "no-cache" if os.path.basename(full) in ALWAYSCHECKED
                       else "max-age=300"}
            if encoding:
                headers["Content-Encoding"] = encoding
            if self.headers.get("If-None-Match") == etag:
                return self.send(304, b"", None, False, headers)
            self.send(200, content, TYPES.get(extension, "application/octet-stream"), body,
                      headers)

        def send(self, status, content, kind, body, headers=None):
            self.send_response(status)
            if kind:
                self.send_header("Content-Type", kind)
            self.send_header("Content-Length", str(len(content)))
            self.send_header("Content-Security-Policy", policy)
            self.send_header("X-Content-Type-Options", "nosniff")
            for key, value in (headers or {}).items():
                self.send_header(key, value)
            self.end_headers()
            if body and status != 304:
                self.wfile.write(content)

    return Handler


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def handle_error(self, request, client_address):
        # A browser that goes away in the middle of an answer is no error.
        if not isinstance(sys.exc_info()[1], ConnectionError):
            super().handle_error(request, client_address)


def main():
    parser = argparse.ArgumentParser(description="Serves the web page on 127.0.0.1.")
    parser.add_argument("directory")
    parser.add_argument("--port", type=int, default=8320)
    parser.add_argument("--policy", default=POLICY)
    parser.add_argument("--plain", action="store_true", help="no compression")
    options = parser.parse_args()
    server = Server(("127.0.0.1", options.port),
                    handler(os.path.abspath(options.directory), options.policy, options.plain))
    print(f"serving {options.directory} on http://127.0.0.1:{server.server_address[1]}/",
          flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        sys.exit(0)


if __name__ == "__main__":
    main()
