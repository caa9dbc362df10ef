#!/usr/bin/python3
"""Serves the built page on 127.0.0.1 for `make play-web`: the page's own
types (the module, the manifest), no request log in the terminal, a
one-line message when the port is taken.
  usage: serve-web.py FOLDER PORT
"""
import functools
import http.server
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map,
                          **{".wasm": "application/wasm", ".js": "text/javascript",
                             ".webmanifest": "application/manifest+json"})

    def log_message(self, *args):
        pass


def main():
    folder, port = sys.argv[1], int(sys.argv[2])
    try:
        server = http.server.ThreadingHTTPServer(("127.0.0.1", port),
                                                 functools.partial(Handler, directory=folder))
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
