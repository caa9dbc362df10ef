"""Figures for the page on a phone, in headless Chromium's mobile emulation
(390 x 844 CSS pixels at 3 device pixels each, touch), all in one run:
  - the screen's share of the room the key bar leaves, per device (the
    end-to-end test's own measure);
  - tap to changed canvas: from the touchend the page handles to the
    drawing of the moved number, 50 taps back and forth;
  - page load to the first frame on a slow mobile network (400 kbit/s each
    way, 400 ms latency) from a server that sends the files gzipped, as
    most do: a first visit (no service worker, no cache), and visits from
    the service worker's cache on the same slow network;
  - the page's transfer size gzipped;
  - a first visit's requests and bytes from the gzip server, until the
    service worker keeps the page (each file should come once);
  - the layout on a matrix of phones and tablets both ways up: the
    screen's share of the display and of its room, and the smallest key.
Not a test: it prints numbers and fails only when it cannot measure.
  usage: /usr/bin/python3 bench/web_phone_figures.py [WEB_DIR]
"""
import functools
import gzip
import http.server
import io
import os
import statistics
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
import webpage  # noqa: E402
import web_play  # noqa: E402
import web_touch  # noqa: E402

SLOW = {"offline": False, "latency": 400, "downloadThroughput": 400000 / 8, "uploadThroughput": 400000 / 8}


class GzipHandler(webpage._QuietHandler):
    """Sends a file gzipped when the browser takes it so."""

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            path = os.path.join(path, "index.html")
        if "gzip" not in self.headers.get("Accept-Encoding", "") or not os.path.isfile(path):
            return super().send_head()
        with open(path, "rb") as f:
            body = gzip.compress(f.read(), 9)
        self.send_response(200)
        self.send_header("Content-Type", self.guess_type(path))
        self.send_header("Content-Encoding", "gzip")
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-cache")
        self.end_headers()
        return io.BytesIO(body)


def spread(values, unit, digits=0):
    fmt = "%%.%df" % digits
    return (fmt + " / " + fmt + " / " + fmt + " %s (min / median / max of %d)") % (
        min(values), statistics.median(values), max(values), unit, len(values))


def first_frame(page, query="?nosound"):
    page.open(query)
    return page.wait_for("the first frame", lambda: page.js(
        "return window.zanquilo && window.zanquilo.firstFrame"), timeout=60)


def taps(page):
    web_touch.emulate(page, *web_touch.PHONE, True)
    web_play.to_board(page, "?nosound&practice&seed=7")
    numbers = web_play.read_board(page)
    blank = web_play.blank_of(numbers)
    source = next(web_play.moved_from(blank, k) for k in web_play.MOVES if web_play.moved_from(blank, k))
    latencies, from_event = [], []
    for i in range(50):
        column, row = web_play.number_cell(*source)
        target = web_play.number_cell(*blank)
        x, y = (target[0] - 1) * 16, (target[1] - 1) * 16
        before = page.js("return zanquilo.taps.length")
        web_touch.tap(page, *page.cell_point(column + 1, row, 40))
        found = page.drawn_after("taps", before, x, y)
        latencies.append(found[0])
        from_event.append(found[1])
        blank, source = source, blank
        time.sleep(0.1 + 0.007 * (i % 10))  # land the taps at different points of the blink
    if web_play.blank_of(web_play.read_board(page)) != blank:
        raise RuntimeError("the board is not where the taps should have taken it")
    print("tap to changed canvas:           " + spread(latencies, "ms", 1))
    print("  from the event's time stamp:   " + spread(from_event, "ms", 1))


def loads(folder, work):
    page = webpage.Page(folder, work)
    try:
        page.start()
        # The same page from a server that compresses.
        page.server.shutdown()
        page.server.server_close()
        page.server = http.server.ThreadingHTTPServer(
            ("127.0.0.1", 0), functools.partial(GzipHandler, directory=folder))
        threading.Thread(target=page.server.serve_forever, daemon=True).start()
        web_touch.emulate(page, *web_touch.PHONE, True)
        cdp = page.driver.execute_cdp_cmd
        cdp("Network.enable", {})
        cdp("Network.emulateNetworkConditions", SLOW)
        cdp("Network.setCacheDisabled", {"cacheDisabled": True})
        cdp("Network.setBypassServiceWorker", {"bypass": True})
        cold = [first_frame(page) for _ in range(3)]
        print("first visit, 400 kbit/s + 400 ms: " + spread(cold, "ms"))
        cdp("Network.setBypassServiceWorker", {"bypass": False})
        page.open("?nosound")
        page.wait_for("the service worker", lambda: page.js(
            "return !!navigator.serviceWorker.controller"), timeout=60)
        cached = [first_frame(page) for _ in range(5)]
        print("from the service worker's cache, same network: " + spread(cached, "ms"))
    finally:
        page.stop()


def first_visit(folder, work, compress):
    """Requests and bytes (as sent) of a first visit, until the service
    worker has kept the files: from the gzip server, or from a plain one as
    scripts/serve-web.py is."""
    page = webpage.Page(folder, work)
    try:
        page.start()
        if compress:
            page.server.shutdown()
            page.server.server_close()
            page.server = http.server.ThreadingHTTPServer(
                ("127.0.0.1", 0), functools.partial(GzipHandler, directory=folder, requests=page.requests))
            threading.Thread(target=page.server.serve_forever, daemon=True).start()
        web_touch.emulate(page, *web_touch.PHONE, True)
        page.open("?nosound")
        page.wait_for("the service worker", lambda: page.js(
            "return !!navigator.serviceWorker.controller"), timeout=60)
        counts = web_touch.served(page.requests)
        sent = sum(r["bytes"] for r in page.requests)
        files = ", ".join("%s %d" % (f, n) for f, n in sorted(counts.items()))
        print("first visit, %s: %d requests, %.1f KB sent; each file sent in full: %s" % (
            "gzip server" if compress else "plain server", len(page.requests), sent / 1000, files))
    finally:
        page.stop()


def main():
    folder = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/web")
    work = os.path.join(os.path.dirname(folder), "web-phone-bench")
    print("Chromium headless, mobile emulation %d x %d at %g, touch; %d cores" % (
        web_touch.PHONE + (os.cpu_count(),)))
    sizes = {name: len(gzip.compress(open(os.path.join(folder, name), "rb").read(), 9))
             for name in sorted(os.listdir(folder))}
    print("transfer size gzipped:           %.1f KB (%s)" % (sum(sizes.values()) / 1000, ", ".join(
        "%s %.1f" % (n, s / 1000) for n, s in sizes.items())))
    try:
        with webpage.Page(folder, work) as page:
            web_touch.sizes(page)
            web_touch.layout_matrix(page)
            taps(page)
        first_visit(folder, work + "-first", True)
        first_visit(folder, work + "-plain", False)
        loads(folder, work + "-loads")
    finally:
        webpage.clean(work)
        webpage.clean(work + "-first")
        webpage.clean(work + "-plain")
        webpage.clean(work + "-loads")


if __name__ == "__main__":
    main()
