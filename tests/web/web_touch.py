"""The page on a phone, in headless Chromium's mobile emulation with real
touch events (the DevTools protocol's Input.dispatchTouchEvent): a whole
game by touch alone, from the start screen and the level dialog on the key
bar to a 3 x 3 board played to the goal with taps and swipes, the
celebration, the next level's question and quitting with the farewell; the
screen's size on phones, a tablet and desktops; the layout on phones and
tablets both ways up, played at each size; a first visit fetching each file
once, the page offline from its service worker, and a new build taking the
old one's place.
  usage: web_touch.py WEB_DIR WORK_DIR
"""
import collections
import hashlib
import json
import os
import shutil
import sys

from selenium.webdriver.common.keys import Keys

import key_bar_check
import webpage
import web_play
from web_play import board, blank_of, check, moved_from, number_cell, read_board, MOVES

PHONE = (390, 844, 3)
# Every key of the page's key bar, as its buttons name them in the source;
# key_bar_check.py holds them to every key the game reads.
with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "backends", "web",
                       "index.html"), encoding="utf-8") as _page:
    BAR_KEYS = key_bar_check.bar_keys(_page.read())
GOAL = [1, 2, 3, 4, 5, 6, 7, 8, 0]
# A swipe's way for each arrow: the way the number beside the blank travels.
SWIPES = {Keys.ARROW_UP: (0, -1), Keys.ARROW_DOWN: (0, 1), Keys.ARROW_LEFT: (-1, 0),
          Keys.ARROW_RIGHT: (1, 0)}


def emulate(page, width, height, ratio, touch):
    page.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
        "width": width, "height": height, "deviceScaleFactor": ratio, "mobile": touch})
    page.driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {
        "enabled": touch, "maxTouchPoints": 5 if touch else 1})


def touch(page, kind, points):
    page.driver.execute_cdp_cmd("Input.dispatchTouchEvent", {
        "type": kind, "touchPoints": [{"x": x, "y": y, "id": 1} for x, y in points]})


def tap(page, x, y):
    touch(page, "touchStart", [(x, y)])
    touch(page, "touchEnd", [])


def swipe(page, x, y, dx, dy, steps=4):
    touch(page, "touchStart", [(x, y)])
    for i in range(1, steps + 1):
        touch(page, "touchMove", [(x + dx * i / steps, y + dy * i / steps)])
    touch(page, "touchEnd", [])


def key_box(page, key):
    return page.js("""const b = [...document.querySelectorAll('#bar button')]
        .find(b => b.dataset.key === arguments[0]);
        if (!b) return null; const r = b.getBoundingClientRect();
        return [r.left, r.top, r.width, r.height, b.textContent]""", key)


def bar_key(page, key):
    left, top, width, height, _ = key_box(page, key)
    tap(page, left + width / 2, top + height / 2)


def screen_has(page, width, words, timeout=20.0):
    return page.wait_for(repr(words), lambda: page.read(width).find(words), timeout)


def dialog_from_bar(page, level):
    """The level, the usual goal and the confirmation, from the key bar."""
    bar_key(page, str(level))
    screen_has(page, 80, "Goal Pattern")
    bar_key(page, "u")
    screen_has(page, 80, "Is everything OK (y/n)?")
    bar_key(page, "y")


def solve(start):
    """The fewest moves from start to the usual goal, as arrows."""
    start, goal = tuple(start), tuple(GOAL)
    seen = {start: None}
    todo = collections.deque([start])
    while todo:
        state = todo.popleft()
        if state == goal:
            break
        blank = blank_of(state)
        for key in MOVES:
            source = moved_from(blank, key)
            if source:
                after = tuple(web_play.swapped(state, source))
                if after not in seen:
                    seen[after] = (state, key)
                    todo.append(after)
    path, state = [], goal
    while seen[state]:
        state, key = seen[state]
        path.append(key)
    return path[::-1]


def whole_game(page):
    emulate(page, *PHONE, True)
    page.open("?seed=3&practice")
    screen_has(page, 80, "Do you want instructions ?")
    shown_keys = page.js("return [...document.querySelectorAll('#bar button')].map(b => b.dataset.key)")
    check("the bar has the page's %d keys" % len(BAR_KEYS), BAR_KEYS and shown_keys == BAR_KEYS,
          str(shown_keys))
    boxes = {k: key_box(page, k) for k in BAR_KEYS}
    check("the key bar shows on a phone with every key the game takes",
          all(boxes.values()), str([k for k, b in boxes.items() if not b]))
    small = [k for k, b in boxes.items() if b and (b[2] < 44 or b[3] < 44)]
    check("every key at least 44 x 44 CSS pixels", not small, str({k: boxes[k][2:4] for k in small}))
    check("F6 says what it does", "computer plays" in boxes["F6"][4], boxes["F6"][4])
    line = page.js("return document.getElementById('keys').textContent")
    check("the page's line names the touch controls", "Tap" in line and "swipe" in line, line)
    check("the game's area keeps every touch (no zoom, pinch, scrolling, selection)", page.js(
        """const s = getComputedStyle(document.body);
        return s.touchAction === 'none' && s.userSelect === 'none' && s.overscrollBehaviorY === 'none' &&
               document.scrollingElement.scrollHeight <= innerHeight""") is True)

    # Before a touch the browser lets nothing sound.
    check("no sound before the first touch", page.js("return new AudioContext().state") == "suspended")
    # A tap answers the question that takes any key; the bar does the rest.
    x, y = page.cell_point(40, 12, 80)
    tap(page, x, y)
    screen_has(page, 80, "Level (1-8) ?")
    check("a tap on the start screen answers its any-key question", True)
    dialog_from_bar(page, 1)
    numbers = page.wait_for("the 3 x 3 board", lambda: board(page.read(40)), timeout=30)
    check("the level dialog answered from the key bar: a 3 x 3 board", numbers is not None)
    numbers = read_board(page)

    # A tap on a number two along the blank's row or column slides both.
    blank = blank_of(numbers)
    far = next((blank[0] + dr * 2, blank[1] + dc * 2) for dr, dc in ((1, 0), (-1, 0), (0, 1), (0, -1))
               if 1 <= blank[0] + dr * 2 <= 3 and 1 <= blank[1] + dc * 2 <= 3)
    near = ((blank[0] + far[0]) // 2, (blank[1] + far[1]) // 2)
    expected = web_play.swapped(web_play.swapped(numbers, near), far)
    tones_before = len(webpage.tones(page.audio_log()))
    column, row = number_cell(*far)
    tap(page, *page.cell_point(column + 1, row, 40))
    after = page.wait_for("the run to slide", lambda: (lambda b: b if b == expected else None)(
        board(page.read(40))), timeout=5)
    check("a tap two along the blank's line slides the run", after == expected, "%s -> %s" % (numbers, after))
    # The two 60 ms clicks of 125 Hz, back to back: one wave may carry both.
    # (How long the first sounds after a silence is the speaker's test's.)
    clicks = page.wait_for("the moves' clicks", lambda: (lambda t: t if t and all(c[2] for c in t) and sum(
        c[2] - c[1] for c in t) > 0.06 else None)(webpage.tones(page.audio_log())[tones_before:]), timeout=3)
    check("with the moves' 125 Hz clicks: the speaker sounds after a touch",
          {c[0] for c in clicks} == {125} and all(c[3]["state"] == "running" for c in clicks), str(clicks))

    # The rest of the way by the fewest moves, taps and swipes in turn.
    numbers = after
    path = solve(numbers)
    check("a way to the goal", path is not None and len(path) > 1, str(path))
    box = page.js("const r = document.getElementById('screen').getBoundingClientRect();"
                  "return [r.left + r.width / 2, r.top + r.height / 2]")
    ok = True
    for i, key in enumerate(path):
        source = moved_from(blank_of(numbers), key)
        expected = web_play.swapped(numbers, source)
        if i % 2:
            dx, dy = SWIPES[key]
            swipe(page, box[0] - 30 * dx, box[1] - 30 * dy, 60 * dx, 60 * dy)
        else:
            column, row = number_cell(*source)
            tap(page, *page.cell_point(column + 1, row, 40))
        if expected == GOAL:
            break
        got = page.wait_for("move %d" % i, lambda: (lambda b: b if b == expected else None)(
            board(page.read(40))), timeout=5)
        if got != expected:
            ok = False
            break
        numbers = got
    check("taps on the numbers beside the blank and swipes play the board to the goal", ok,
          "stopped at move %d of %s" % (i, path))

    praise = ("Well done !", "You deserve a kiss", "Good Job !")
    found = page.wait_for("the celebration", lambda: next(
        (p for p in praise if p in page.read(40).row_text(2)), None), timeout=20)
    check("the celebration", found is not None)
    screen_has(page, 80, "Level (2-8) ?", timeout=30)
    check("and the next level's question", True)

    # Quit from the bar: a round of level 2, Esc, Y.
    dialog_from_bar(page, 2)
    page.wait_for("the 4 x 4 playfield", lambda: page.read(40).find("Practice Mode"), timeout=30)
    bar_key(page, "Escape")
    page.wait_for("the quit question", lambda: page.read(40).find("Quit, are you sure ?"))
    bar_key(page, "y")
    farewell = page.wait_for("the farewell", lambda: page.js(
        "const f = document.getElementById('farewell'); return f && f.textContent"), timeout=15)
    check("Esc and Y from the key bar end the game with the farewell",
          farewell.strip() == "Thanks for playing Zanquilo.", farewell)
    check("and the key bar goes", page.js("return document.getElementById('bar').getClientRects().length") == 0)


# (name, CSS width, height, pixel ratio, touch)
# The desktops in one visit, then the phone and the tablet in another: the
# page is a touch page from its first touch on.
DEVICES = [("laptop", 1366, 768, 1, False), ("desktop", 1920, 1080, 1, False),
           ("desktop at 125 %", 1280, 720, 1.25, False), ("phone, portrait", 390, 844, 3, True),
           ("phone, landscape", 844, 390, 3, True), ("tablet", 820, 1180, 2, True)]

MEASURE = """
const c = document.getElementById('screen').getBoundingClientRect();
const bar = document.getElementById('bar').getBoundingClientRect();
const shown = document.getElementById('bar').getClientRects().length > 0;
const beside = shown && bar.left >= c.right - 1, below = shown && !beside;
const width = innerWidth - (beside ? bar.width : 0), height = innerHeight - (below ? bar.height : 0);
const canvas = document.getElementById('screen');
return {canvas: [c.width, c.height], room: [width, height], bar: shown, beside: beside,
        store: [canvas.width, canvas.height], ratio: devicePixelRatio,
        inside: c.left >= -0.5 && c.top >= -0.5 && c.right <= innerWidth + 0.5 && c.bottom <= innerHeight + 0.5 &&
                (!shown || c.right <= bar.left + 0.5 || c.bottom <= bar.top + 0.5)};
"""


def crisp(m):
    """The canvas holds the screen at a whole scale, which the browser
    shrinks by less than one step more."""
    scale, device = m["store"][0] / 640, m["canvas"][0] * m["ratio"]
    return m["store"][0] * 400 == m["store"][1] * 640 and scale == int(scale) and (
        640 * (scale - 1) < device <= 640 * scale + 0.5)


def good(m):
    share = max(m["canvas"][0] / m["room"][0], m["canvas"][1] / m["room"][1])
    return share >= 0.9 and m["inside"] and crisp(m)


def sizes(page):
    """The text screen fills the room the key bar leaves, at any size and
    pixel ratio; crisp (a whole scale on the canvas, the browser smoothing
    only less than one more step down); redrawn at once at the new size."""
    figures = {}
    visit = None
    for name, width, height, ratio, is_touch in DEVICES:
        emulate(page, width, height, ratio, is_touch)
        if visit != is_touch:
            # A new visit on another kind of device; after it only resizes
            # and turns, each drawn at once.
            visit = is_touch
            page.open("?seed=7")
            screen_has(page, 80, "Do you want instructions ?")
        page.wait_for("the page at %d x %d" % (width, height), lambda: page.js(
            "return innerWidth === arguments[0] && innerHeight === arguments[1]", width, height), timeout=5)
        m = {}

        def fitted():
            m.update(page.js(MEASURE))
            return m["ratio"] == ratio and good(m)
        try:
            page.wait_for("the canvas fitted", fitted, timeout=5)
        except AssertionError:
            pass
        share = max(m["canvas"][0] / m["room"][0], m["canvas"][1] / m["room"][1])
        figures[name] = share
        check("%s (%d x %d at %g): the screen fills %.1f %% of the room the key bar leaves" % (
            name, width, height, ratio, 100 * share), share >= 0.9 and m["inside"], json.dumps(m))
        check("%s: the key bar %s" % (name, "shows" if is_touch else "stays hidden"), m["bar"] == is_touch)
        check("%s: crisp, %dx on the canvas, %.0f device pixels wide" % (
            name, m["store"][0] / 640, m["canvas"][0] * ratio), crisp(m), json.dumps(m))
        s = page.read(80)
        check("%s: the screen redrawn at its new size" % name, s.find("Do you want instructions ?") is not None)
    print("screen's share of the room it has: " + ", ".join("%s %.1f %%" % (n, 100 * v)
                                                           for n, v in figures.items()))
    page.driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})
    page.driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": False})


# Phones both ways up (with and without the browser's own bar), tablets
# both ways: (CSS width, height, pixel ratio).
MATRIX = [(w, h, r) for pw, ph, r in [(320, 568, 2), (360, 640, 3), (375, 667, 2), (390, 844, 3),
                                      (412, 915, 2.625), (430, 932, 3), (768, 1024, 2), (820, 1180, 2)]
          for w, h in ((pw, ph), (ph, pw))] + [(360, 584, 3), (640, 304, 3)]

# Where the page put the screen, the key bar, each of its keys, the help
# line and the title: [left, top, right, bottom] in CSS pixels, null when
# not shown (a box of a pixel or less is hidden from sight).
LAYOUT = """
const box = (e) => {
  if (!e || !e.getClientRects().length) return null;
  const r = e.getBoundingClientRect();
  return r.width > 1 && r.height > 1 ? [r.left, r.top, r.right, r.bottom] : null;
};
const canvas = document.getElementById('screen'), bar = document.getElementById('bar');
return {size: [innerWidth, innerHeight], ratio: devicePixelRatio, store: [canvas.width, canvas.height],
        screen: box(canvas), bar: box(bar), help: box(document.getElementById('keys')),
        title: box(document.querySelector('h1')),
        keys: [...bar.querySelectorAll('button')].map((b) => [b.dataset.key, box(b)]),
        scroll: [document.scrollingElement.scrollWidth, document.scrollingElement.scrollHeight]};
"""


def overlap(a, b):
    """The area two boxes share, beyond half a pixel of rounding."""
    return max(0, min(a[2], b[2]) - max(a[0], b[0]) - 0.5) * max(0, min(a[3], b[3]) - max(a[1], b[1]) - 0.5)


def inside(box, width, height):
    return box[0] >= -0.5 and box[1] >= -0.5 and box[2] <= width + 0.5 and box[3] <= height + 0.5


def widest_band(boxes, height):
    """The tallest strip across the display that nothing shown reaches into."""
    edges = sorted((max(0, b[1]), min(height, b[3])) for b in boxes)
    band, reached = 0, 0
    for top, bottom in edges:
        band = max(band, top - reached)
        reached = max(reached, bottom)
    return max(band, height - reached)


def screen_room(m):
    """The room the layout leaves the screen: (width, height) in CSS pixels.
    With the bar below, the display's width and the height down to the bar;
    with the bar beside, the width up to the bar and the height down to the
    help line when it lies under the screen."""
    width, height = m["size"]
    screen, bar, help = m["screen"], m["bar"], m["help"]
    top = m["title"][3] if m["title"] and m["title"][3] <= screen[1] + 0.5 else 0
    if bar[1] >= screen[3] - 0.5:
        return width, bar[1] - top
    under = help[1] >= screen[3] - 0.5 and help[0] < bar[0]
    return bar[0], (help[1] if under else height) - top


def layout_figures(m):
    """The screen's share of the display's area and of the room it is given
    in its limiting dimension, and the smallest key (width, height)."""
    width, height = m["size"]
    s = m["screen"]
    sw, sh = s[2] - s[0], s[3] - s[1]
    room_w, room_h = (max(1, r) for r in screen_room(m))
    keys = [b for _, b in m["keys"] if b]
    small = min(keys, key=lambda b: min(b[2] - b[0], b[3] - b[1])) if keys else [0, 0, 0, 0]
    return {"area": sw * sh / (width * height), "room": max(sw / room_w, sh / room_h),
            "limit": "width" if sw / room_w >= sh / room_h else "height",
            "key": (small[2] - small[0], small[3] - small[1])}


def layout_checks(m):
    """Each fault of the layout at one size, as words; none when it fits."""
    width, height = m["size"]
    faults = []
    missing = [k for k, b in m["keys"] if not b]
    outside = [k for k, b in m["keys"] if b and not inside(b, width, height)]
    small = ["%s %.0fx%.0f" % (k, b[2] - b[0], b[3] - b[1]) for k, b in m["keys"]
             if b and (b[2] - b[0] < 44 or b[3] - b[1] < 44)]
    if len(m["keys"]) != len(BAR_KEYS) or missing:
        faults.append("keys not shown: %s" % missing)
    if outside:
        faults.append("keys outside the display: %s" % outside)
    if small:
        faults.append("keys under 44 x 44: %s" % small)
    shown = [(k, b) for k, b in m["keys"] if b]
    crowded = ["%s and %s" % (a[0], b[0]) for i, a in enumerate(shown) for b in shown[i + 1:]
               if overlap(a[1], b[1]) > 0]
    if crowded:
        faults.append("keys overlap: %s" % crowded)
    parts = {n: m[n] for n in ("screen", "bar", "help", "title") if m[n]}
    if set(parts) < {"screen", "bar", "help"}:
        return faults + ["not shown: %s" % sorted({"screen", "bar", "help"} - set(parts))]
    for name, b in parts.items():
        if not inside(b, width, height):
            faults.append("the %s outside the display: %s" % (name, b))
    names = sorted(parts)
    for i, a in enumerate(names):
        for b in names[i + 1:]:
            if overlap(parts[a], parts[b]) > 0:
                faults.append("the %s and the %s overlap" % (a, b))
    if m["scroll"][0] > width or m["scroll"][1] > height:
        faults.append("the page scrolls: %s" % m["scroll"])
    if height > width:
        band = widest_band(parts.values(), height)
        if band > 0.1 * height:
            faults.append("an empty band of %.0f px across the display" % band)
    figures = layout_figures(m)
    if figures["room"] < 0.97:
        faults.append("the screen fills %.1f %% of its room" % (100 * figures["room"]))
    # Where the screen could be larger, the keys are at their smallest: no
    # taller than 48 px under a screen the height holds back, no wider than
    # 50 px beside a screen the width holds back.
    s, (room_w, room_h) = m["screen"], screen_room(m)
    keys = [b for _, b in m["keys"] if b]
    if keys and m["bar"][1] >= s[3] - 0.5:
        if s[2] - s[0] < 0.97 * room_w and max(b[3] - b[1] for b in keys) > 48:
            faults.append("keys taller than they need under a screen the height holds back")
    elif keys and s[3] - s[1] < 0.97 * room_h and min(b[2] - b[0] for b in keys) > 50:
        faults.append("keys wider than they need beside a screen the width holds back")
    sharp = {"store": m["store"], "canvas": [m["screen"][2] - m["screen"][0]], "ratio": m["ratio"]}
    if not crisp(sharp):
        faults.append("not crisp: %s" % sharp)
    return faults


# The keys and taps the page has given the game so far: how many, and when
# the last of each was handled (the rings keep only the last 256).
TAKEN = """const last = (ring) => ring.length ? ring[ring.length - 1].handled : null;
return [zanquilo.keys.length, last(zanquilo.keys), zanquilo.taps.length, last(zanquilo.taps)];"""


def bar_gap(page):
    """A point of the bar between its first two keys, or None."""
    return page.js("""const [a, b] = document.querySelectorAll('#bar button');
        const r = a.getBoundingClientRect(), q = b.getBoundingClientRect();
        const x = (r.right + q.left) / 2, y = (r.top + r.bottom) / 2;
        return q.left - r.right >= 2 && document.elementFromPoint(x, y) === document.getElementById('bar')
               ? [x, y] : null""")


def tap_away(page, m):
    """A tap on the black margin beside the screen where there is one of 4
    px or more (else on the screen's corner): the game's area either way."""
    s = m["screen"]
    middle = ((s[0] + s[2]) / 2, (s[1] + s[3]) / 2)
    for x, y, room in ((s[0] / 2, middle[1], s[0]), (middle[0], s[1] / 2, s[1])):
        if room >= 4 and page.js("const e = document.elementFromPoint(arguments[0], arguments[1]);"
                                 "return e === document.body || e === document.documentElement", x, y):
            tap(page, x, y)
            return "the margin"
    tap(page, s[0] + 2, s[1] + 2)
    return "the screen's corner"


def layout_matrix(page):
    """Every phone and tablet both ways up: each key of the bar shown, at
    least 44 x 44, nothing overlapping, the screen as large as its room,
    no empty band across a portrait display; then the game played there,
    turned mid-game: a tap moves a number, the bar's F5 shows the goal,
    taps and swipes on the help line and between the keys do nothing, and
    a tap beside the screen answers."""
    emulate(page, *MATRIX[0], True)
    page.open("?seed=5&practice")
    screen_has(page, 80, "Do you want instructions ?")
    tap(page, *page.cell_point(40, 12, 80))
    screen_has(page, 80, "Level (1-8) ?")
    dialog_from_bar(page, 1)
    numbers = page.wait_for("the 3 x 3 board", lambda: board(page.read(40)), timeout=30)
    table = []
    for width, height, ratio in MATRIX:
        emulate(page, width, height, ratio, True)
        m = {}

        def settled():
            m.clear()
            m.update(page.js(LAYOUT))
            return m["size"] == [width, height] and m["ratio"] == ratio and not layout_checks(m)
        try:
            page.wait_for("the layout at %d x %d" % (width, height), settled, timeout=5)
        except AssertionError:
            pass
        name = "%d x %d" % (width, height)
        faults = layout_checks(m) if m["size"] == [width, height] else ["not at its size: %s" % m["size"]]
        check("%s: every key shown, 44 x 44 or more, nothing overlapping, the screen fills its room" % name,
              not faults, "; ".join(faults) + " " + json.dumps({k: m[k] for k in ("screen", "bar", "help")}))
        if m["size"] == [width, height] and m["screen"] and m["bar"] and m["help"]:
            table.append((name, layout_figures(m), len(faults)))
        if faults:
            continue

        blank = blank_of(numbers)
        source = next(moved_from(blank, k) for k in MOVES if moved_from(blank, k))
        expected = web_play.swapped(numbers, source)
        column, row = number_cell(*source)
        tap(page, *page.cell_point(column + 1, row, 40))
        got = page.wait_for("the move", lambda: (lambda b: b if b == expected else None)(
            board(page.read(40))), timeout=5)
        check("%s: a tap on a number beside the blank moves it" % name, got == expected)
        numbers = got

        bar_key(page, "F5")
        page.wait_for("the goal", lambda: board(page.read(40)) == GOAL, timeout=5)
        # Taps and swipes off the game's area: the help line, the bar's gaps.
        # Any of them would end the goal's view as a key or count as a tap.
        before = page.js(TAKEN)
        help = m["help"]
        x, y = (help[0] + help[2]) / 2, (help[1] + help[3]) / 2
        tap(page, x, y)
        swipe(page, x - 40, y, 80, 0)
        gap = bar_gap(page)
        if gap:
            tap(page, *gap)
            swipe(page, gap[0], gap[1], 0, 40)
        after = page.js(TAKEN)
        check("%s: the bar's F5 shows the goal; taps and swipes on the help line%s do nothing" % (
            name, " and between the keys" if gap else ""),
            after == before and board(page.read(40)) == GOAL, "%s -> %s, gap %s" % (before, after, gap))
        where = tap_away(page, m)
        back = page.wait_for("the board again", lambda: (lambda b: b if b == numbers else None)(
            board(page.read(40))), timeout=5)
        check("%s: a tap on %s answers it" % (name, where), back == numbers)
    print("screen (share of the display's area; of its room, limiting dimension) and the smallest key:")
    for name, f, faults in table:
        print("  %-11s %5.1f %%  %5.1f %% (%s)  key %.0f x %.0f%s" % (
            name, 100 * f["area"], 100 * f["room"], f["limit"], f["key"][0], f["key"][1],
            "  (%d faults)" % faults if faults else ""))
    return table


# Each cached file's path and the SHA-256 of its bytes.
CACHED = """return caches.open(arguments[0]).then(async (cache) => {
  const out = {};
  for (const request of await cache.keys()) {
    const bytes = await (await cache.match(request)).arrayBuffer();
    const hash = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
    out[new URL(request.url).pathname] = [...hash].map((b) => b.toString(16).padStart(2, '0')).join('');
  }
  return out;
});"""


def served(requests):
    """How many times each file was sent in full: {file: count}, the
    folder's address and any query string counted as the page (a 304, the
    browser checking its copy, sends none)."""
    counts = collections.Counter()
    for r in requests:
        if r["status"] != 200:
            continue
        path = r["path"].split("?", 1)[0].lstrip("/") or "index.html"
        counts[path] += 1
    return counts


def first_visit(page, cache):
    """A first visit fetches each file once: the worker keeps what the page
    loaded rather than fetching it again; and keeps this build's bytes."""
    files = ["index.html", "zanquilo.js", "zanquilo.wasm", "manifest.webmanifest", "icon-192.png",
             "icon-512.png", "icon-maskable-192.png", "icon-maskable-512.png"]
    kept = page.js(CACHED, cache)
    counts = served(page.requests)
    twice = {f: n for f, n in counts.items() if n > 1}
    check("a first visit fetches each file once", not twice and all(counts[f] == 1 for f in files + ["sw.js"]),
          "%s, of %s" % (dict(counts), [r["path"] for r in page.requests]))
    hashes = {}
    for f in files:
        with open(os.path.join(page.folder, f), "rb") as source:
            hashes["/" + f] = hashlib.sha256(source.read()).hexdigest()
    hashes["/"] = hashes["/index.html"]
    check("and the worker keeps every file as built, the page for the folder's address too", kept == hashes,
          "%s / %s" % (kept, hashes))


def service_worker(page):
    page.driver.execute_cdp_cmd("Network.enable", {})
    page.open("?seed=7")
    screen_has(page, 80, "Do you want instructions ?")
    name = page.wait_for("the service worker to keep the files", lambda: page.js(
        """return navigator.serviceWorker.controller && caches.keys().then(k => k.join(' '))"""), timeout=20)
    with open(os.path.join(page.folder, "sw.js")) as f:
        build = f.read().split("'zanquilo-", 1)[1].split("'", 1)[0]
    check("the files kept in a cache named after the build", name == "zanquilo-" + build, name)
    first_visit(page, name)

    page.driver.execute_cdp_cmd("Network.emulateNetworkConditions", {
        "offline": True, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1})
    page.open("?seed=7")
    screen_has(page, 80, "Do you want instructions ?")
    check("offline: the page starts", True)
    page.keys("n")
    screen_has(page, 80, "Level (1-8) ?")
    check("and answers a key", True)
    manifest = page.js("return fetch('manifest.webmanifest').then(r => r.json())")
    check("the manifest: the name, standalone, the game's colours", manifest["name"] == "Zanquilo" and
          manifest["display"] == "standalone" and manifest["theme_color"] == "#0000aa" and
          manifest["background_color"] == "#000000", str(manifest))
    # Each icon as the browser loads it: its size, its corner's colour, and
    # the box [left, top, right, bottom) of the pixels not of that colour.
    icons = page.js("""return Promise.all(arguments[0].map(i => new Promise(done => {
        const img = new Image(); img.onload = () => {
          const c = document.createElement('canvas'); c.width = img.width; c.height = img.height;
          const g = c.getContext('2d'); g.drawImage(img, 0, 0);
          const d = g.getImageData(0, 0, img.width, img.height).data;
          const rgb = k => (d[k] << 16) | (d[k + 1] << 8) | d[k + 2];
          const box = [img.width, img.height, 0, 0];
          for (let y = 0; y < img.height; ++y) for (let x = 0; x < img.width; ++x) {
            if (rgb(4 * (y * img.width + x)) === rgb(0)) continue;
            box[0] = Math.min(box[0], x); box[1] = Math.min(box[1], y);
            box[2] = Math.max(box[2], x + 1); box[3] = Math.max(box[3], y + 1); }
          done([i.sizes, img.width + 'x' + img.height, rgb(0), i.purpose || 'any', box]); };
        img.onerror = () => done([i.sizes, null, null, i.purpose || 'any', null]); img.src = i.src; })))""",
        manifest["icons"])
    sizes = [["192x192", "192x192"], ["512x512", "512x512"]]
    check("its icons at 192 and 512 pixels, plain and maskable, offline too, on the playfield's light blue",
          [i[:2] for i in icons if i[3] == "any"] == sizes and
          [i[:2] for i in icons if i[3] == "maskable"] == sizes and
          all(i[2] == webpage.PALETTE[webpage.LIGHT_BLUE] for i in icons), str(icons))
    # A launcher may cut a maskable icon to any shape holding the central
    # circle of 80 % of its side: the board's box lies inside it.
    for size_text, _, _, purpose, box in icons:
        side = int(size_text.split("x")[0])
        corners = [(x, y) for x in box[0::2] for y in box[1::2]] if box else []
        farthest = max((((x - side / 2) ** 2 + (y - side / 2) ** 2) ** 0.5 for x, y in corners),
                       default=0)
        if purpose == "maskable":
            check("the maskable %s icon's board inside the safe circle (%.1f of %.1f pixels from "
                  "the centre)" % (size_text, farthest, 0.4 * side), 0.3 * side <= farthest <= 0.4 * side,
                  str(box))
    page.driver.execute_cdp_cmd("Network.emulateNetworkConditions", {
        "offline": False, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1})

    # A new build: another hash in the worker, another page. On the next
    # visit it takes over, the page shows it, the old files go.
    # The worker names each file's hash, as the build writes it; the old
    # page stays in the browser's cache, with the old hash.
    with open(os.path.join(page.folder, "index.html"), "rb") as f:
        html = f.read()
    new_html = html.replace(b"<title>Zanquilo</title>", b"<title>Zanquilo, the new build</title>")
    with open(os.path.join(page.folder, "index.html"), "wb") as f:
        f.write(new_html)
    with open(os.path.join(page.folder, "sw.js")) as f:
        worker = f.read()
    old_hash, new_hash = ("'%s'" % hashlib.sha256(h).hexdigest()[:16] for h in (html, new_html))
    check("the worker names the page's hash", old_hash in worker, old_hash)
    with open(os.path.join(page.folder, "sw.js"), "w") as f:
        f.write(worker.replace("zanquilo-" + build, "zanquilo-new" + build[3:]).replace(old_hash, new_hash))
    page.open("?seed=7")
    title = page.wait_for("the new build on the page", lambda: page.js(
        "return document.title.indexOf('new build') >= 0 && caches.keys().then(k => k.join(' '))"), timeout=20)
    check("a new build replaces the old on the next visit", title == "zanquilo-new" + build[3:], str(title))
    screen_has(page, 80, "Do you want instructions ?")


def main():
    folder, work = sys.argv[1], sys.argv[2]
    for name in ("index.html", "zanquilo.js", "zanquilo.wasm", "sw.js", "manifest.webmanifest",
                 "icon-192.png", "icon-512.png", "icon-maskable-192.png", "icon-maskable-512.png"):
        if not os.path.isfile(os.path.join(folder, name)):
            print("missing %s in %s: build the page with make web" % (name, folder))
            return 1
    # The service worker test writes a new build into its copy of the page.
    copy = os.path.join(work, "page")
    shutil.rmtree(work, ignore_errors=True)
    shutil.copytree(folder, copy)
    try:
        # The browser's own rule for sound: only after the user's gesture.
        page = webpage.Page(folder, os.path.join(work, "chromium"))
        try:
            page.start(["--autoplay-policy=document-user-activation-required"])
            for step in (whole_game, sizes, layout_matrix):
                try:
                    step(page)
                except AssertionError as e:
                    check(step.__name__, False, str(e))
        finally:
            page.stop()
        with webpage.Page(copy, os.path.join(work, "chromium-offline")) as page:
            try:
                service_worker(page)
            except AssertionError as e:
                check("service_worker", False, str(e))
    finally:
        webpage.clean(work)
    print("%d passed, %d failed" % (web_play.results["passed"], web_play.results["failed"]))
    return 1 if web_play.results["failed"] else 0


if __name__ == "__main__":
    sys.exit(main())
