"""The page's zip (`make web-dist`) as a static host or a game portal gets
it: the built page's files, each at the top, none missing, none extra;
then unpacked into a folder of a plain static server (Python's own, with
no types or copies of the project's) and opened from there in headless
Chromium: the first screen appears, and nothing is fetched from outside
the folder. The finish's module: not needed for the first screen, and
when it has not come by the time the game needs it (its first request
held back by the server), fetched there and then, the game going on.
  usage: web_dist.py ZIP WEB_DIR WORK_DIR
Exits 77 (skipped) when there is no zip: `make web-dist` writes it.
"""
import functools
import http.server
import os
import re
import sys
import threading
import zipfile

from selenium.webdriver.common.keys import Keys

import web_play
import webpage

FOLDER = "games/zanquilo"  # a portal serves each game from a folder of its own
results = {"passed": 0, "failed": 0}


def check(what, ok, detail=""):
    results["passed" if ok else "failed"] += 1
    print(("ok: " if ok else "FAIL: ") + what + ("" if ok or not detail else " (%s)" % detail))
    return ok


class PlainHandler(http.server.SimpleHTTPRequestHandler):
    """Python's static server as it is, recording the paths asked for; the
    first request for the finish's module waits while server.hold is set
    (a threading.Event that is clear)."""

    def log_message(self, *args):
        pass

    def send_head(self):
        self.server.requests.append(self.path)
        if self.path.endswith("/zanquilo.deferred.wasm") and self.server.hold is not None:
            hold, self.server.hold = self.server.hold, None
            hold.wait(120)
        return super().send_head()


def serve(page, host, hold=None):
    """Puts Python's plain server in place of the page's own."""
    page.server.shutdown()
    page.server.server_close()
    page.server = http.server.ThreadingHTTPServer(
        ("127.0.0.1", 0), functools.partial(PlainHandler, directory=host))
    page.server.requests = []
    page.server.hold = hold
    threading.Thread(target=page.server.serve_forever, daemon=True).start()


def to_board(page):
    page.keys(Keys.RETURN)
    page.wait_for("the level question", lambda: page.read(80).find("Level (1-8) ?"))
    page.keys("1")
    page.wait_for("the goal question", lambda: page.read(80).find("Goal Pattern"))
    page.keys("u")
    page.wait_for("the confirmation", lambda: page.read(80).find("Is everything OK (y/n)?"))
    page.keys("y")
    return page.wait_for("the 3 x 3 board", lambda: web_play.board(page.read(40)), timeout=30)


def figures(page):
    return page.js("var z = window.zanquilo; return {ready: z.deferredReady, "
                   "joined: z.deferredJoined, waited: z.deferredWaited}")


def contents(archive, folder):
    names = archive.namelist()
    built = sorted(n for n in os.listdir(folder) if os.path.isfile(os.path.join(folder, n))
                   and not n.endswith((".gz", ".br", ".zip")))
    check("the zip holds the built page's files: " + " ".join(sorted(names)), sorted(names) == built,
          "built: " + " ".join(built))
    check("every file at the top of the zip", all("/" not in n for n in names))
    same = [n for n in names if n in built and
            archive.read(n) == open(os.path.join(folder, n), "rb").read()]
    check("every file the same bytes as the build's", sorted(same) == sorted(names))
    page = archive.read("index.html").decode() if "index.html" in names else ""
    manifest = archive.read("manifest.webmanifest").decode() if "manifest.webmanifest" in names else ""
    refs = re.findall(r'(?:src|href)="([^"#]+)"', page) + re.findall(r'"src":\s*"([^"]+)"', manifest)
    refs += re.findall(r"register\('([^']+)'", page)
    check("the page's and the manifest's references all relative and in the zip: " + " ".join(refs),
          bool(refs) and all(not re.match(r"^(/|[a-z]+:)", r) and r in names for r in refs), str(refs))


def served(zip_path, work):
    host = os.path.join(work, "host")
    with zipfile.ZipFile(zip_path) as archive:
        archive.extractall(os.path.join(host, FOLDER))
    page = webpage.Page(host, os.path.join(work, "chromium"))
    try:
        page.start()
        serve(page, host)
        page.driver.get(page.url + FOLDER + "/?seed=7")
        s = page.wait_for("the instructions question", lambda: (
            lambda s: s if s.find("Do you want instructions ?") else None)(page.read(80)), timeout=60)
        check("the first screen from the unpacked zip: the question and the version bar",
              s.text(1, 25, 19) == " Zanquilo Version 2", s.dump())
        # Joined (synchronously, by the game) only after the first frame was drawn.
        first = page.js("return window.zanquilo.firstFrame")
        got = figures(page)
        check("the first frame without the finish's module", got["joined"] is None or got["joined"] > first,
              "first frame %s, %s" % (first, got))
        ready = page.wait_for("the finish's module", lambda: figures(page)["ready"], timeout=30)
        check("the finish's module fetched after the first frame",
              ready >= page.js("return window.zanquilo.firstFrame"), str(figures(page)))
        scope = page.wait_for("the service worker", lambda: page.js(
            "return navigator.serviceWorker.controller && navigator.serviceWorker.controller.scriptURL"),
            timeout=30) if page.js("return 'serviceWorker' in navigator") else None
        check("the service worker from the game's folder", scope == page.url + FOLDER + "/sw.js",
              str(scope))
        outside = [p for p in page.server.requests if not p.startswith("/" + FOLDER + "/")]
        check("nothing fetched from outside the game's folder", not outside, str(outside))
    finally:
        page.stop()


def held_back(zip_path, work):
    """The finish's module first asked for while its first request is held."""
    host = os.path.join(work, "host")
    page = webpage.Page(host, os.path.join(work, "chromium-held"))
    hold = threading.Event()
    try:
        page.start()
        serve(page, host, hold)
        # Not from the service worker's cache of the run before.
        page.driver.execute_cdp_cmd("Network.enable", {})
        page.driver.execute_cdp_cmd("Network.setBypassServiceWorker", {"bypass": True})
        page.driver.get(page.url + FOLDER + "/?seed=7&nosound")
        page.wait_for("the instructions question", lambda: page.read(80).find("Do you want instructions ?"),
                      timeout=60)
        numbers = to_board(page)
        got = figures(page)
        check("a round begun before the finish's module came: fetched then, the board shown",
              numbers and got["waited"] is True and got["joined"] is not None and got["ready"] is None,
              str(got))
        page.keys(Keys.F6)
        moved = page.wait_for("the computer's move", lambda: (lambda b: b if b and b != numbers else None)(
            web_play.board(page.read(40))), timeout=10)
        check("and F6 plays with it", moved is not None)
    finally:
        hold.set()
        page.stop()


def main():
    zip_path, folder, work = sys.argv[1], sys.argv[2], sys.argv[3]
    if not os.path.isfile(zip_path):
        print("no %s: `make web-dist` writes it" % zip_path)
        return 77
    webpage.clean(work)
    try:
        with zipfile.ZipFile(zip_path) as archive:
            contents(archive, folder)
        for step in (served, held_back):
            try:
                step(zip_path, work)
            except AssertionError as e:
                check(step.__name__, False, str(e))
    finally:
        webpage.clean(work)
    print("%d passed, %d failed" % (results["passed"], results["failed"]))
    return 1 if results["failed"] else 0


if __name__ == "__main__":
    sys.exit(main())
