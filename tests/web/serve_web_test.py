"""scripts/serve-web.py's choice of a file's copy: Brotli, gzip or the file
itself, from the request's Accept-Encoding, over a real socket.
  usage: serve_web_test.py SERVE_WEB_PY
"""
import gzip
import http.client
import importlib.util
import os
import sys
import tempfile
import threading

PAGE = b"<!doctype html><title>page</title>" + b"x" * 2000
SCRIPT = b"var page = 1;" * 100
BROTLI_MARK = b"brotli copy of index.html"  # the server never reads what it sends

# (path, Accept-Encoding or None for no header, coding served or None)
CASES = [
    ("/index.html", "br, gzip, deflate", "br"),
    ("/index.html", "gzip, deflate", "gzip"),
    ("/index.html", None, None),
    ("/index.html", "identity", None),
    ("/index.html", "br;q=0, gzip", "gzip"),
    ("/index.html", "gzip;q=0", None),
    ("/index.html", "GZIP ; q=0.5", "gzip"),
    ("/index.html", "*", "br"),
    ("/index.html", "*, br;q=0", "gzip"),
    ("/index.html", "br;q=zero, gzip", "gzip"),
    ("/", "gzip", "gzip"),
    ("/?nosound&practice", "br", "br"),
    ("/zanquilo.js", "br, gzip", "gzip"),  # no Brotli copy: the gzip one
    ("/zanquilo.js", "br", None),
    ("/icon.png", "br, gzip", None),  # no copies at all
]
FAILED = []


def check(what, ok, detail=""):
    print(("ok: " if ok else "FAIL: ") + what + ("" if ok else " (%s)" % detail))
    if not ok:
        FAILED.append(what)


def fixture(folder):
    files = {"index.html": PAGE, "index.html.gz": gzip.compress(PAGE, 9),
             "index.html.br": BROTLI_MARK, "zanquilo.js": SCRIPT,
             "zanquilo.js.gz": gzip.compress(SCRIPT, 9), "icon.png": b"\x89PNG not really"}
    for name, body in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(body)


def fetch(port, path, accept):
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
    connection.putrequest("GET", path, skip_accept_encoding=True)
    if accept is not None:
        connection.putheader("Accept-Encoding", accept)
    connection.endheaders()
    response = connection.getresponse()
    body = response.read()
    connection.close()
    return response, body


def main():
    spec = importlib.util.spec_from_file_location("serve_web", sys.argv[1])
    serve_web = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(serve_web)
    with tempfile.TemporaryDirectory() as folder:
        fixture(folder)
        server = serve_web.serve(folder, 0)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        port = server.server_address[1]
        try:
            for path, accept, want in CASES:
                response, body = fetch(port, path, accept)
                name = path.split("?")[0].lstrip("/") or "index.html"
                with open(os.path.join(folder, name), "rb") as f:
                    plain = f.read()
                coding = response.getheader("Content-Encoding")
                what = "%s with Accept-Encoding %r: %s" % (path, accept, want or "the file itself")
                if want == "gzip":
                    ok = coding == "gzip" and gzip.decompress(body) == plain
                elif want == "br":
                    ok = coding == "br" and body == BROTLI_MARK
                else:
                    ok = coding is None and body == plain
                ok = ok and response.status == 200
                ok = ok and int(response.getheader("Content-Length")) == len(body)
                check(what, ok, "status %d, coding %r, %d bytes" % (response.status, coding, len(body)))
                # A cache must keep each coding apart wherever there is a choice.
                vary = response.getheader("Vary") or ""
                has_copies = os.path.isfile(os.path.join(folder, name + ".gz"))
                check(what + ": Vary", ("Accept-Encoding" in vary) == has_copies, "Vary %r" % vary)
            # The types stay the file's own, whatever copy is sent.
            for path, accept, kind in [("/index.html", "br", "text/html"),
                                       ("/zanquilo.js", "gzip", "text/javascript")]:
                response, _ = fetch(port, path, accept)
                check("%s sent as %s" % (path, kind), response.getheader("Content-Type") == kind,
                      response.getheader("Content-Type"))
            response, _ = fetch(port, "/missing.js", "gzip")
            check("a missing file is a 404", response.status == 404, "status %d" % response.status)
        finally:
            server.shutdown()
            server.server_close()
    print("%d failed" % len(FAILED))
    return 1 if FAILED else 0


if __name__ == "__main__":
    sys.exit(main())
