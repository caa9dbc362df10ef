"""Figures for the page's weight and its first frame on a slow phone
network, in headless Chromium (390 x 844 at 3, touch):
  - every file's size: raw, gzipped at -9, and its Brotli copy beside it;
  - page load to the first frame on 400 kbit/s each way with 400 ms of
    latency, cold cache (no HTTP cache, no service worker), median of 3,
    from scripts/serve-web.py (its .br/.gz copies), from a server that
    gzips each file as it sends it, and from one that sends them as they
    are; with the coding each file came in;
  - the bytes a first visit fetches (the page, the finish's module after
    the first frame, the service worker's own fetches), from the
    server's side, per request, from serve-web.py.
Not a test: it prints numbers and fails only when it cannot measure.
  usage: /usr/bin/python3 bench/web_load_figures.py [WEB_DIR]
"""
import functools
import gzip
import http.server
import importlib.util
import os
import statistics
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "web"))
sys.path.insert(0, HERE)
import webpage  # noqa: E402
import web_touch  # noqa: E402
from page_size_test import AFTER_FIRST_FRAME  # noqa: E402
from web_phone_figures import SLOW, GzipHandler  # noqa: E402

spec = importlib.util.spec_from_file_location("serve_web", os.path.join(HERE, "..", "scripts", "serve-web.py"))
serve_web = importlib.util.module_from_spec(spec)
spec.loader.exec_module(serve_web)


def counting(base):
    """A handler that records each response: its path, coding and body bytes."""

    class Handler(base):
        def send_header(self, keyword, value):
            if keyword == "Content-Encoding":
                self.coding = value
            super().send_header(keyword, value)

        def copyfile(self, source, outputfile):
            data = source.read()
            outputfile.write(data)
            self.server.log.append((self.path, getattr(self, "coding", "identity"), len(data)))

        def log_message(self, *args):
            pass

    return Handler


SERVERS = [("serve-web.py", serve_web.Handler), ("gzip as it sends", GzipHandler),
           ("as they are", webpage._QuietHandler)]


def use_server(page, folder, handler):
    page.server.shutdown()
    page.server.server_close()
    page.server = http.server.ThreadingHTTPServer(
        ("127.0.0.1", 0), functools.partial(counting(handler), directory=folder))
    page.server.log = []
    threading.Thread(target=page.server.serve_forever, daemon=True).start()


def sizes(folder):
    print("%-24s %8s %8s %8s" % ("file", "raw", "gzip -9", "brotli"))
    start = later = 0
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        if not os.path.isfile(path) or name.endswith((".gz", ".br", ".zip")):
            continue
        raw = open(path, "rb").read()
        gz = len(gzip.compress(raw, 9))
        br = os.path.getsize(path + ".br") if os.path.isfile(path + ".br") else None
        print("%-24s %8d %8d %8s" % (name, len(raw), gz, br if br is not None else "-"))
        if name in AFTER_FIRST_FRAME:
            later += gz
        else:
            start += gz
    print("gzipped: %d bytes before the first frame, %d after it, %d in all" % (start, later, start + later))


def first_frames(folder, work):
    page = webpage.Page(folder, work)
    try:
        page.start()
        web_touch.emulate(page, *web_touch.PHONE, True)
        cdp = page.driver.execute_cdp_cmd
        cdp("Network.enable", {})
        cdp("Network.emulateNetworkConditions", SLOW)
        cdp("Network.setCacheDisabled", {"cacheDisabled": True})
        cdp("Network.setBypassServiceWorker", {"bypass": True})
        for name, handler in SERVERS:
            use_server(page, folder, handler)
            frames = []
            for _ in range(3):
                # Cold: nothing left of the load before, its worker's
                # fetches included.
                page.driver.get("about:blank")
                cdp("Storage.clearDataForOrigin", {"origin": page.url.rstrip("/"), "storageTypes": "all"})
                page.server.log.clear()
                page.open("?nosound")
                frames.append(page.wait_for("the first frame", lambda: page.js(
                    "return window.zanquilo && window.zanquilo.firstFrame"), timeout=60))
            codings = sorted({"%s %s" % (p.split("?")[0].lstrip("/") or "index.html", c)
                              for p, c, _ in page.server.log})
            print("first frame, 400 kbit/s + 400 ms, cold, from %s: %.0f ms median (%s); %s" % (
                name, statistics.median(frames), ", ".join("%.0f" % f for f in frames), "; ".join(codings)))
    finally:
        page.stop()


def first_visit(folder, work):
    page = webpage.Page(folder, work)
    try:
        page.start()
        web_touch.emulate(page, *web_touch.PHONE, True)
        use_server(page, folder, serve_web.Handler)
        page.open("?nosound")
        page.wait_for("the service worker and the finish's module", lambda: page.js(
            "return !!navigator.serviceWorker.controller && window.zanquilo.deferredReady !== null"),
            timeout=60)
        # Until the requests stop (the worker's own fetches come last).
        count, quiet = -1, 0
        while quiet < 20:
            quiet = quiet + 1 if len(page.server.log) == count else 0
            count = len(page.server.log)
            time.sleep(0.1)
        total = sum(n for _, _, n in page.server.log)
        print("first visit from serve-web.py: %d requests, %d bytes of bodies" % (len(page.server.log), total))
        for path, coding, n in page.server.log:
            print("  %-28s %-8s %7d" % (path, coding, n))
    finally:
        page.stop()


def main():
    folder = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/web")
    work = os.path.join(os.path.dirname(folder), "web-load-bench")
    print("Chromium headless, mobile emulation %d x %d at %g, touch; %d cores" % (
        web_touch.PHONE + (os.cpu_count(),)))
    try:
        sizes(folder)
        first_frames(folder, work)
        first_visit(folder, work + "-visit")
    finally:
        webpage.clean(work)
        webpage.clean(work + "-visit")


if __name__ == "__main__":
    main()
