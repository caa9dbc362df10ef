"""The page as a screen reader gets it, in headless Chromium through the
DevTools protocol's accessibility tree: a whole game played from the tree
alone (the questions from the live log, the board from its table, keys
only); the hidden screen's rows against the canvas's text at 20 moments,
help pages included; nothing said while the game idles, one thing a move.
  usage: web_access.py WEB_DIR WORK_DIR
"""
import collections
import os
import sys
import time

try:
    from selenium.webdriver.common.keys import Keys
    import webpage
except ImportError as e:  # no selenium: nothing here can run
    print("skipped: %s" % e)
    sys.exit(77)

results = {"passed": 0, "failed": 0}
figures = {}


def check(what, ok, detail=""):
    results["passed" if ok else "failed"] += 1
    print(("ok: " if ok else "FAIL: ") + what + ("" if ok or not detail else " (%s)" % detail))
    return ok


class Tree:
    """One reading of the page's accessibility tree."""

    def __init__(self, page):
        nodes = page.driver.execute_cdp_cmd("Accessibility.getFullAXTree", {})["nodes"]
        self.nodes = {n["nodeId"]: n for n in nodes}

    @staticmethod
    def role(node):
        return node.get("role", {}).get("value", "")

    @staticmethod
    def name(node):
        return node.get("name", {}).get("value", "")

    def find(self, role, name=None):
        for n in self.nodes.values():
            if not n.get("ignored") and self.role(n) == role and (name is None or self.name(n) == name):
                return n
        return None

    def children(self, node):
        return [self.nodes[c] for c in node.get("childIds", []) if c in self.nodes]

    def text(self, node):
        """The text a reader says for a node: its static texts in order."""
        if self.role(node) == "StaticText":
            return self.name(node)
        return "".join(self.text(c) for c in self.children(node))

    def screen_rows(self):
        """The hidden screen's 25 rows (an empty row is an ignored node)."""
        region = self.find("region", "Screen")
        return [self.text(row) for row in self.children(region)] if region else None

    def said(self):
        log = self.find("log", "Announcements")
        return [self.text(c) for c in self.children(log)] if log else []

    def board(self):
        """(caption, numbers row by row with 0 for the blank, headers, hint) or None."""
        table = self.find("table")
        if table is None:
            return None
        rows, headers, caption = [], [], ""
        for n in self.walk(table):
            if self.role(n) == "caption":
                caption = self.text(n)
            elif self.role(n) == "row":
                cells = [c for c in self.children(n) if self.role(c) in ("cell", "gridcell")]
                headers += [self.text(c) for c in self.children(n)
                            if self.role(c) in ("columnheader", "rowheader")]
                if any(self.role(c) == "rowheader" for c in self.children(n)):
                    rows.append([0 if self.text(c) == "blank" else int(self.text(c)) for c in cells])
        hint = next((self.name(n) for n in self.nodes.values()
                     if self.role(n) == "StaticText" and self.name(n).startswith("hint: ")), None)
        return caption, rows, headers, hint

    def walk(self, node):
        yield node
        for c in self.children(node):
            yield from self.walk(c)


def new_entries(before, after):
    """The announcements in `after` that `before` did not have: the log keeps
    its last few, so the longest end of `before` that `after` starts with is
    the part both hold."""
    for k in range(min(len(before), len(after)), -1, -1):
        if before[len(before) - k:] == after[:k]:
            return after[k:]
    return after


class Reader:
    """A player who knows the page only from its accessibility tree."""

    def __init__(self, page):
        self.page = page
        self.heard = []  # every announcement, in order
        self.last = []
        self.keys = 0

    def listen(self):
        said = Tree(self.page).said()
        fresh = new_entries(self.last, said)
        self.last = said
        self.heard += fresh
        return fresh

    def wait_to_hear(self, what, test, timeout=20.0, since=None):
        """The first announcement that passes the test, among those heard
        from `since` on (by default, those still to come)."""
        end = time.monotonic() + timeout
        at = len(self.heard) if since is None else since
        while time.monotonic() < end:
            self.listen()
            for i in range(at, len(self.heard)):
                if test(self.heard[i]):
                    return self.heard[i]
            at = len(self.heard)
            time.sleep(0.05)
        raise AssertionError("never heard %s; heard %s" % (what, self.heard[-8:]))

    def heard_since(self, index):
        self.listen()
        return self.heard[index:]

    def press(self, key):
        self.keys += 1
        self.page.keys(key)


# How each arrow moves the blank: the number beside it slides in.
ARROWS = {Keys.ARROW_UP: (1, 0), Keys.ARROW_DOWN: (-1, 0), Keys.ARROW_LEFT: (0, 1),
          Keys.ARROW_RIGHT: (0, -1)}
NAMES = {Keys.ARROW_UP: "up", Keys.ARROW_DOWN: "down", Keys.ARROW_LEFT: "left", Keys.ARROW_RIGHT: "right"}


# What the game may say when a board is solved.
PRAISE = {"Well done !", "You deserve a kiss", "Good Job !", "Wow...", "Give yourself a cheer",
          "Is someone helping you ?", "This is 2 good 2 b true", "Did you play this a lot ?",
          "Way to go !", "We got a winner !"}


def slide(board, key, n=3):
    """The board after the key, and the number that moved, or None if illegal."""
    blank = board.index(0)
    r, c = divmod(blank, n)
    dr, dc = ARROWS[key]
    if not (0 <= r + dr < n and 0 <= c + dc < n):
        return None
    source = (r + dr) * n + c + dc
    out = list(board)
    out[blank], out[source] = out[source], 0
    return tuple(out), board[source]


def shortest(start, goal):
    came = {start: None}
    queue = collections.deque([start])
    while queue:
        b = queue.popleft()
        if b == goal:
            break
        for key in ARROWS:
            step = slide(b, key)
            if step and step[0] not in came:
                came[step[0]] = (b, key)
                queue.append(step[0])
    path = []
    b = goal
    while came[b]:
        b, key = came[b]
        path.insert(0, key)
    return path


def play_from_the_tree(page):
    """The whole game with only the tree read and only keys sent."""
    page.open("?seed=5&practice")
    reader = Reader(page)
    tree = page.wait_for("the game's area", lambda: Tree(page).find("application"))
    check("the game's area is an application with a label that says how to play",
          "Arrows move" in Tree.name(tree), Tree.name(tree))
    check("and it has the focus at load", page.js("return document.activeElement.id") == "screen")
    ring = page.js("return getComputedStyle(document.getElementById('screen')).outlineStyle")
    check("without a focus ring round the screen", ring == "none", ring)
    reader.wait_to_hear("the instructions question", lambda t: t == "Do you want instructions ?")
    reader.press("n")
    reader.wait_to_hear("the level question", lambda t: t.startswith("Level (1-8)"))
    reader.press("1")
    reader.wait_to_hear("the goal question", lambda t: t.startswith("Goal Pattern"))
    reader.press("u")
    reader.wait_to_hear("the confirmation", lambda t: t.startswith("Is everything OK"))
    reader.press("y")
    reader.wait_to_hear("the board", lambda t: t.startswith("3 by 3 board"))
    caption, rows, headers, hint = Tree(page).board()
    check("the board is a 3 x 3 table", caption == "Board" and len(rows) == 3 and
          all(len(r) == 3 for r in rows), str(rows))
    check("with its row and column headers", headers == ["column 1", "column 2", "column 3", "row 1",
                                                          "row 2", "row 3"], str(headers))
    board = tuple(x for r in rows for x in r)
    check("holding each number once and a blank", sorted(board) == list(range(9)), str(board))

    # The goal from F5's view of it, then any key back to the board.
    reader.press(Keys.F5)
    reader.wait_to_hear("the goal", lambda t: t == "goal shown")
    caption, rows, _, _ = Tree(page).board()
    goal = tuple(x for r in rows for x in r)
    check("F5: the table shows the goal", caption == "Goal" and sorted(goal) == list(range(9)), str(goal))
    reader.press(" ")
    reader.wait_to_hear("the board again", lambda t: t == "board shown")

    path = shortest(board, goal)
    figures["shortest path"] = len(path)
    per_move = []
    before = 0
    for key in path:
        before = len(reader.heard)
        expected, number = slide(board, key)
        reader.press(key)
        reader.wait_to_hear("the move", lambda t: " moved " in t)
        time.sleep(0.3)  # anything more the move would say
        reader.listen()
        moves_said = reader.heard[before:]
        per_move.append(len(moves_said))
        solving = expected == goal
        if not solving:
            check("the move is said once: %d moved %s" % (number, NAMES[key]),
                  moves_said == ["%d moved %s" % (number, NAMES[key])], str(moves_said))
            _, rows, _, hint = Tree(page).board()
            check("and the table shows the board after it, with the hint named",
                  tuple(x for r in rows for x in r) == expected and hint is not None and
                  hint.startswith("hint: "), "%s %s" % (rows, hint))
        board = expected
    figures["announcements per move"] = sum(per_move[:-1]) / max(1, len(per_move) - 1)
    figures["keys"] = reader.keys
    reader.wait_to_hear("the next level question", lambda t: t == "Level (2-8) ?", timeout=15,
                        since=before)
    after = reader.heard_since(before)
    check("the solving move, the praise once, then Level (2-8) ?",
          len(after) == 3 and " moved " in after[0] and after[1] in PRAISE and
          after[2] == "Level (2-8) ?", str(after))
    check("the game took %d keys, %d of them moves on a shortest path of %d" %
          (reader.keys, len(path), len(path)), reader.keys == 6 + len(path))


def idle_and_move(page):
    """Ten seconds of the blinking hint say nothing; a move says one thing."""
    page.open("?seed=9&practice")
    reader = Reader(page)
    for heard, key in (("Do you want", "n"), ("Level (1-8) ?", "1"), ("Goal Pattern", "u"),
                       ("Is everything OK", "y")):
        reader.wait_to_hear(heard, lambda t, h=heard: t.startswith(h))
        reader.press(key)
    reader.wait_to_hear("the board", lambda t: t.startswith("3 by 3 board"))
    _, rows, _, _ = Tree(page).board()
    board = tuple(x for r in rows for x in r)
    before = Tree(page).said()
    # Nothing of the hidden copy is written either while the hint blinks.
    page.js("""window.__accessChanges = 0;
        new MutationObserver((m) => { window.__accessChanges += m.length; })
          .observe(document.getElementById('access'),
                   {subtree: true, childList: true, characterData: true, attributes: true});""")
    changes = 0
    start = time.monotonic()
    while time.monotonic() - start < 10:
        time.sleep(0.25)
        now = Tree(page).said()
        changes += now != before
        before = now
    idle = time.monotonic() - start
    figures["announcements per minute while idle"] = changes * 60 / idle
    check("10 s of idle play change nothing in the live log (%d changes)" % changes, changes == 0)
    written = page.js("return window.__accessChanges")
    check("nor anything of the hidden copy (%d changes)" % written, written == 0)
    key = next(k for k in ARROWS if slide(board, k))
    page.keys(key)
    time.sleep(1.5)
    after = Tree(page).said()
    fresh = new_entries(before, after)
    check("a move changes it once", len(fresh) == 1 and " moved " in fresh[0], str(fresh))


def canvas_rows(page, width):
    """The screen's text as the canvas shows it, box drawing aside."""
    s = page.read(width)
    rows = []
    for row in range(1, 26):
        text = ""
        for column in range(1, width + 1):
            byte = s.cell(column, row)[0]
            if byte is None:
                return None  # a cell that does not read as a glyph
            text += " " if byte < 0x20 or 0xB0 <= byte <= 0xDF else bytes([byte]).decode("cp437")
        rows.append(text.strip())
    return rows


def mirror_matches(page, width, moment, tries=10):
    """The hidden rows against the canvas, read between two equal readings
    of the canvas (the screen may change in between)."""
    for _ in range(tries):
        first = canvas_rows(page, width)
        mirror = Tree(page).screen_rows()
        if first is not None and first == canvas_rows(page, width):
            ok = mirror == first
            if not ok:
                bad = [(i + 1, a, b) for i, (a, b) in enumerate(zip(first, mirror or [""] * 25)) if a != b]
                check("the mirror's rows are the screen's at %s" % moment, False, str(bad[:3]))
                return False
            return check("the mirror's rows are the screen's at %s" % moment, True)
        time.sleep(0.1)
    return check("a steady screen at %s" % moment, False)


def mirror(page):
    page.open("?seed=3&practice")
    reader = Reader(page)
    moments = 0

    def at(width, what, heard):
        nonlocal moments
        reader.wait_to_hear(what, heard)
        time.sleep(0.2)
        moments += mirror_matches(page, width, what)

    at(80, "the instructions question", lambda t: t == "Do you want instructions ?")
    reader.press("y")
    for page_number in range(1, 10):
        at(80, "help page %d" % page_number, lambda t: ". Press Return" in t)
        reader.press(Keys.ENTER)
    at(80, "the level question", lambda t: t.startswith("Level"))
    reader.press("1")
    at(80, "the goal question", lambda t: t.startswith("Goal Pattern"))
    reader.press("u")
    at(80, "the confirmation", lambda t: t.startswith("Is everything"))
    reader.press("y")
    at(40, "the board", lambda t: t.startswith("3 by 3 board"))
    _, rows, _, _ = Tree(page).board()
    board = tuple(x for r in rows for x in r)
    for n in range(3):
        key = next(k for k in ARROWS if slide(board, k))
        board = slide(board, key)[0]
        reader.press(key)
        at(40, "move %d" % (n + 1), lambda t: " moved " in t)
    reader.press(Keys.F1)
    at(80, "the quick reference", lambda t: t.startswith("Quick Reference"))
    reader.press(Keys.ENTER)
    at(40, "the board after it", lambda t: t.startswith("3 by 3 board"))
    reader.press(Keys.F5)
    at(40, "the goal view", lambda t: t == "goal shown")
    reader.press(" ")
    at(40, "the board after the goal", lambda t: t == "board shown")
    reader.press(Keys.ESCAPE)
    at(40, "the quit question", lambda t: t.startswith("Quit"))
    check("the mirror matched at %d moments (20 wanted)" % moments, moments >= 20)


def main():
    folder, work = sys.argv[1], sys.argv[2]
    for name in ("index.html", "zanquilo.js", "zanquilo.wasm"):
        if not os.path.isfile(os.path.join(folder, name)):
            print("missing %s in %s: build the page with make web" % (name, folder))
            return 1
    if not os.access(webpage.CHROMIUM, os.X_OK) or not os.access(webpage.CHROMEDRIVER, os.X_OK):
        print("skipped: no Chromium or chromedriver")
        return 77
    try:
        with webpage.Page(folder, work) as page:
            for step in (play_from_the_tree, idle_and_move, mirror):
                try:
                    step(page)
                except AssertionError as e:
                    check(step.__name__, False, str(e))
    finally:
        webpage.clean(work)
    for name, value in figures.items():
        print("figure: %s = %s" % (name, round(value, 3) if isinstance(value, float) else value))
    print("%d passed, %d failed" % (results["passed"], results["failed"]))
    return 1 if results["failed"] else 0


if __name__ == "__main__":
    sys.exit(main())
