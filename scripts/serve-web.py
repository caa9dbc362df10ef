#!/usr/bin/python3
"""Serves the built page on 127.0.0.1 for `make play-web`: the page's own
types (the module, the manifest), each file's Brotli or gzip copy (the
.br or .gz beside it, as `make web` writes them) to a browser that takes
it, no request log in the terminal, a one-line message when the port is
taken.
  usage: serve-web.py FOLDER PORT
"""
import functools
import http.server
import os
import sys

# Best first: the smaller copy when the browser takes both.
ENCODINGS = (("br", ".br"), ("gzip", ".gz"))


def accepted(header):
    """The content codings an Accept-Encoding header allows (q above 0)."""
    allowed, refused, star = set(), set(), False
    for item in (header or "").split(","):
        name, _, params = item.strip().partition(";")
        name = name.strip().lower()
        if not name:
            continue
        q = 1.0
        for param in params.split(";"):
            key, _, value = param.strip().partition("=")
            if key.strip().lower() == "q":
                try:
                    q = float(value)
                except ValueError:
                    q = 0.0
        if name == "*":
            star = q > 0
        elif q > 0:
            allowed.add(name)
        else:
            refused.add(name)
    if star:
        allowed |= {coding for coding, _ in ENCODINGS if coding not in refused}
    return allowed


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map,
                          **{".wasm": "application/wasm", ".js": "text/javascript",
                             ".webmanifest": "application/manifest+json"})

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            index = os.path.join(path, "index.html")
            if not self.path.split("?", 1)[0].endswith("/") or not os.path.isfile(index):
                return super().send_head()  # the redirect to the folder, or its listing
            path = index
        copies = [(coding, path + suffix) for coding, suffix in ENCODINGS
                  if os.path.isfile(path + suffix)]
        if not os.path.isfile(path) or not copies:
            return super().send_head()
        allowed = accepted(self.headers.get("Accept-Encoding"))
        coding, served = next(((c, p) for c, p in copies if c in allowed), (None, path))
        try:
            f = open(served, "rb")
        except OSError:
            self.send_error(404, "File not found")
            return None
        stat = os.fstat(f.fileno())
        self.send_response(200)
        self.send_header("Content-Type", self.guess_type(path))
        if coding:
            self.send_header("Content-Encoding", coding)
        # Caches keep one copy for each coding.
        self.send_header("Vary", "Accept-Encoding")
        self.send_header("Content-Length", str(stat.st_size))
        self.send_header("Last-Modified", self.date_time_string(int(stat.st_mtime)))
        self.end_headers()
        return f

    def log_message(self, *args):
        pass


def serve(folder, port):
    """A server of the folder on 127.0.0.1 (port 0: any free one)."""
    return http.server.ThreadingHTTPServer(("127.0.0.1", port),
                                           functools.partial(Handler, directory=folder))


def main():
    folder, port = sys.argv[1], int(sys.argv[2])
    try:
        server = serve(folder, port)
    except OSError as e:
        print("cannot serve the page on 127.0.0.1:%d: %s (try WEB_PORT=...)" % (port, e.strerror),
              file=sys.stderr)
        return 1
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
