"""The page's size as a phone fetches it: every file of the built page
(not the compressed copies beside them) gzipped at -9, summed, held to a
budget in bytes. A size, not a time: the same on any machine.
  usage: page_size_test.py WEB_DIR BUDGET_BYTES
Exits 77 (skipped) when WEB_DIR holds no built page (`make web` builds it).
"""
import gzip
import os
import sys


def page_files(folder):
    return sorted(name for name in os.listdir(folder)
                  if os.path.isfile(os.path.join(folder, name))
                  and not name.endswith((".gz", ".br", ".zip")))


def main():
    folder, budget = sys.argv[1], int(sys.argv[2])
    if not os.path.isfile(os.path.join(folder, "index.html")):
        print("no page in %s: `make web` builds it" % folder)
        return 77
    total = 0
    for name in page_files(folder):
        with open(os.path.join(folder, name), "rb") as f:
            raw = f.read()
        size = len(gzip.compress(raw, 9))
        total += size
        print("%-24s %8d bytes, %7d gzipped" % (name, len(raw), size))
    print("%-24s %8s        %7d gzipped, budget %d" % ("all", "", total, budget))
    if total > budget:
        print("FAIL: the page is %d bytes over its budget" % (total - budget))
        return 1
    print("ok: %d bytes to spare" % (budget - total))
    return 0


if __name__ == "__main__":
    sys.exit(main())
