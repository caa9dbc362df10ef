"""The page's zip (`make web-dist`) as a static host or a game portal gets
it: the built page's files, each at the top, none missing, none extra;
then unpacked into a folder of a plain static server (Python's own, with
no types or copies of the project's) and opened from there in headless
Chromium: the first screen appears, and nothing is fetched from outside
the folder.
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

import webpage

FOLDER = "games/zanquilo"  # a portal serves each game from a folder of its own
results = {"passed": 0, "failed": 0}


def check(what, ok, detail=""):
    results["passed" if ok else "failed"] += 1
    print(("ok: " if ok else "FAIL: ") + what + ("" if ok or not detail else " (%s)" % detail))
    return ok


class PlainHandler(http.server.SimpleHTTPRequestHandler):
    """Python's static server as it is, recording the paths asked for."""

    def log_message(self, *args):
        pass

    def send_head(self):
        self.server.requests.append(self.path)
        return super().send_head()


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
        page.server.shutdown()
        page.server.server_close()
        page.server = http.server.ThreadingHTTPServer(
            ("127.0.0.1", 0), functools.partial(PlainHandler, directory=host))
        page.server.requests = []
        threading.Thread(target=page.server.serve_forever, daemon=True).start()
        page.driver.get(page.url + FOLDER + "/?seed=7")
        s = page.wait_for("the instructions question", lambda: (
            lambda s: s if s.find("Do you want instructions ?") else None)(page.read(80)), timeout=60)
        check("the first screen from the unpacked zip: the question and the version bar",
              s.text(1, 25, 19) == " Zanquilo Version 2", s.dump())
        scope = page.wait_for("the service worker", lambda: page.js(
            "return navigator.serviceWorker.controller && navigator.serviceWorker.controller.scriptURL"),
            timeout=30) if page.js("return 'serviceWorker' in navigator") else None
        check("the service worker from the game's folder", scope == page.url + FOLDER + "/sw.js",
              str(scope))
        outside = [p for p in page.server.requests if not p.startswith("/" + FOLDER + "/")]
        check("nothing fetched from outside the game's folder", not outside, str(outside))
    finally:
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
        try:
            served(zip_path, work)
        except AssertionError as e:
            check("the page from the unpacked zip", False, str(e))
    finally:
        webpage.clean(work)
    print("%d passed, %d failed" % (results["passed"], results["failed"]))
    return 1 if results["failed"] else 0


if __name__ == "__main__":
    sys.exit(main())
