"""Figures for the web page, in headless Chromium with software compositing,
all in one run:
  - page load to the first frame on the canvas (performance.now at the first
    putImageData, from the navigation's start), a few fresh loads;
  - the page's transfer size gzipped (what a server that compresses sends);
  - the renderer's CPU while the hint blinks on a 3 x 3 board, against a
    minimal hand-written page blinking one canvas cell every 20 ms
    (bench/web_blink_reference.html), measured alternately;
  - key to changed canvas inside the page: from the keydown event to the
    putImageData that shows the moved number.
Not a test: it prints numbers and fails only when it cannot measure.
  usage: /usr/bin/python3 bench/web_figures.py [WEB_DIR] [SECONDS]
(SECONDS: the CPU time measured on each page, in ten alternating windows; 20 by default)
"""
import gzip
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
import webpage  # noqa: E402
import web_play  # noqa: E402

from selenium.webdriver.common.keys import Keys  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
TICKS = os.sysconf("SC_CLK_TCK")


def children(pid):
    out = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if int(fields[1]) == pid:
            out.append(int(entry))
    return out


def descendants(pid):
    found, todo = [], [pid]
    while todo:
        for child in children(todo.pop()):
            found.append(child)
            todo.append(child)
    return found


def kind(pid):
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            # Chromium's helpers rewrite their command line into one string.
            args = f.read().replace(b"\0", b" ").split()
    except OSError:
        return None
    for arg in args:
        if arg.startswith(b"--type="):
            return arg[7:].decode()
    return "browser" if args and args[0].endswith(b"chromium") else None


def cpu_by_kind(browser):
    totals = {}
    for pid in [browser] + descendants(browser):
        k = kind(pid)
        if k is None:
            continue
        try:
            with open("/proc/%d/stat" % pid) as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        totals[k] = totals.get(k, 0) + int(fields[11]) + int(fields[12])
    return totals


def measure_cpu(browser, seconds):
    c0, t0 = cpu_by_kind(browser), time.monotonic()
    time.sleep(seconds)
    c1, t1 = cpu_by_kind(browser), time.monotonic()
    return {k: 100.0 * (c1.get(k, 0) - c0.get(k, 0)) / TICKS / (t1 - t0) for k in c1}


def browser_pid(page):
    driver_pid = page.driver.service.process.pid
    for pid in children(driver_pid):
        if kind(pid) == "browser":
            return pid
    raise RuntimeError("no Chromium process under chromedriver")


def spread(values, unit, digits=0):
    fmt = "%%.%df" % digits
    return (fmt + " / " + fmt + " / " + fmt + " %s (min / median / max of %d)") % (
        min(values), statistics.median(values), max(values), unit, len(values))


def main():
    folder = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/web")
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 20
    work = os.path.join(os.path.dirname(folder), "web-bench")
    print("Chromium headless, software compositing; %d cores; %g s per CPU figure" % (os.cpu_count(), seconds))

    sizes = {name: (os.path.getsize(os.path.join(folder, name)),
                    len(gzip.compress(open(os.path.join(folder, name), "rb").read(), 9)))
             for name in sorted(os.listdir(folder)) if not name.endswith((".gz", ".br"))}
    for name, (raw, packed) in sizes.items():
        print("  %-14s %7d bytes, %6d gzipped" % (name, raw, packed))
    print("transfer size gzipped:           %.1f KB (%d bytes)" % (
        sum(p for _, p in sizes.values()) / 1000, sum(p for _, p in sizes.values())))

    flags = ["--disable-gpu", "--disable-gpu-compositing"]
    reference = webpage.Page(HERE, work + "-reference")
    try:
        with webpage.Page(folder, work) as page:
            page.stop()
            page.start(flags)
            page.driver.execute_cdp_cmd("Network.setCacheDisabled", {"cacheDisabled": True})
            firsts = []
            for _ in range(5):
                page.open("?nosound")
                firsts.append(page.wait_for("the first frame", lambda: page.js(
                    "return window.zanquilo && window.zanquilo.firstFrame")))
            print("page load to first frame:        " + spread(firsts, "ms"))

            # Practice mode: no chaos burst among the moves below.
            web_play.to_board(page, "?nosound&practice&seed=7")
            reference.start(flags)
            browser, reference_browser = browser_pid(page), browser_pid(reference)
            reference.driver.get(reference.url + "web_blink_reference.html")
            time.sleep(2)
            # Alternate windows of the two, so that the machine's other work
            # falls on both alike; the medians of the windows are compared.
            windows = 10
            game_cpu, reference_cpu = [], []
            for _ in range(windows):
                game_cpu.append(measure_cpu(browser, seconds / windows))
                reference_cpu.append(measure_cpu(reference_browser, seconds / windows))
            frames = page.js("return zanquilo.frames")
            for label, runs in (("the page, hint blinking", game_cpu),
                                ("the one-cell reference page", reference_cpu)):
                parts = ", ".join("%s %.2f %%" % (k, statistics.median(r.get(k, 0) for r in runs))
                                  for k in sorted(runs[0]) if k != "zygote")
                print("CPU, %-28s %s" % (label + ":", parts))
            game_r = [r.get("renderer", 0) for r in game_cpu]
            ref_r = [r.get("renderer", 0) for r in reference_cpu]
            print("renderer CPU, page:              " + spread(game_r, "% of one core", 2))
            print("renderer CPU, reference:         " + spread(ref_r, "% of one core", 2))
            print("renderer CPU, page / reference:  %.2f x (medians; %.2f x of the totals)" % (
                statistics.median(game_r) / statistics.median(ref_r), sum(game_r) / sum(ref_r)))
            reference.stop()

            # Key to the changed canvas: arrows back and forth, each key's
            # first frame that covers the blank's cell (the blink never draws
            # there). The canvas is read only before the keys: reading it
            # takes the page's thread for milliseconds.
            latencies, from_event = [], []
            numbers = web_play.read_board(page)
            blank = web_play.blank_of(numbers)
            for i in range(30):
                key = next(k for k in (Keys.ARROW_UP, Keys.ARROW_DOWN, Keys.ARROW_LEFT, Keys.ARROW_RIGHT)
                           if web_play.moved_from(blank, k))
                column, row = web_play.number_cell(*blank)
                x, y = (column - 1) * 16, (row - 1) * 16
                before = page.js("return zanquilo.keys.length")
                page.keys(key)
                found = page.drawn_after("keys", before, x, y)
                latencies.append(found[0])
                from_event.append(found[1])
                blank = web_play.moved_from(blank, key)
                time.sleep(0.1 + 0.007 * i)  # land the keys at different points of the blink
            if web_play.blank_of(web_play.read_board(page)) != blank:
                raise RuntimeError("the board is not where the moves should have taken it")
            print("key to changed canvas:           " + spread(latencies, "ms", 1))
            print("  from the event's time stamp:   " + spread(from_event, "ms", 1))
            print("frames drawn while blinking:     %d" % frames)
    finally:
        reference.stop()
        webpage.clean(work)
        webpage.clean(work + "-reference")


if __name__ == "__main__":
    main()
