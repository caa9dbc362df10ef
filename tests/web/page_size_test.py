"""The page's size as a phone fetches it: every file of the built page
(not the compressed copies beside them) gzipped at -9 and summed. What a
first visit fetches before the first frame (every file but those below)
is held to a budget in bytes; the whole is shown beside it. A size, not a
time: the same on any machine.
  usage: page_size_test.py WEB_DIR BUDGET_BYTES
Exits 77 (skipped) when WEB_DIR holds no built page (`make web` builds it).
"""
import gzip
import os
import sys

# The finish's module (the page fetches it after its first frame), the
# service worker (registered after it) and the icons only installing uses
# (icon-192.png is the page's own icon, fetched with it).
AFTER_FIRST_FRAME = ("zanquilo.deferred.wasm", "sw.js", "icon-512.png", "icon-maskable-192.png",
                     "icon-maskable-512.png")


def page_files(folder):
    return sorted(name for name in os.listdir(folder)
                  if os.path.isfile(os.path.join(folder, name))
                  and not name.endswith((".gz", ".br", ".zip")))


def main():
    folder, budget = sys.argv[1], int(sys.argv[2])
    if not os.path.isfile(os.path.join(folder, "index.html")):
        print("no page in %s: `make web` builds it" % folder)
        return 77
    start = later = 0
    for name in page_files(folder):
        with open(os.path.join(folder, name), "rb") as f:
            raw = f.read()
        size = len(gzip.compress(raw, 9))
        if name in AFTER_FIRST_FRAME:
            later += size
        else:
            start += size
        print("%-24s %8d bytes, %7d gzipped%s" % (
            name, len(raw), size, " (after the first frame)" if name in AFTER_FIRST_FRAME else ""))
    print("before the first frame: %d bytes gzipped, budget %d; with what comes after: %d" % (
        start, budget, start + later))
    if start > budget:
        print("FAIL: %d bytes over the budget" % (start - budget))
        return 1
    print("ok: %d bytes to spare" % (budget - start))
    return 0


if __name__ == "__main__":
    sys.exit(main())
