// The page for a screen reader: the canvas as the game's focused
// application, a hidden copy of the text screen's rows, the board as a
// table and a polite log of what changed. The module decides what they say
// (screen_access.cpp); this only writes it into the page.
var ZanquiloAccess = {
  $zqAccess: {
    rows: null,
    board: null,
    hint: null,
    said: null,
    // Older announcements go: a reader has said them already.
    kept: 12,

    make: function(tag, parent, text) {
      var e = document.createElement(tag);
      if (text !== undefined) e.textContent = text;
      if (parent) parent.appendChild(e);
      return e;
    },

    attach: function() {
      var a = zqAccess;
      if (a.rows) return;
      var canvas = document.getElementById('screen');
      canvas.setAttribute('role', 'application');
      canvas.setAttribute('aria-label', 'Zanquilo. Arrows move a number into the blank; ' +
                          'letters, digits and Return answer; F1 keys, F2 help. ' +
                          'The screen, the board and what happens follow.');
      canvas.tabIndex = 0;
      // It holds the focus all game long: a ring round the screen would say nothing.
      canvas.style.outline = 'none';
      // Out of sight but not out of the accessibility tree; its 1 pixel
      // takes no room from the screen.
      var box = a.make('div');
      box.id = 'access';
      box.style.cssText = 'position:absolute;width:1px;height:1px;margin:-1px;padding:0;' +
                          'overflow:hidden;clip-path:inset(50%);white-space:pre';
      var screen = a.make('div', box);
      screen.setAttribute('role', 'region');
      screen.setAttribute('aria-label', 'Screen');
      a.rows = [];
      for (var i = 0; i < 25; i++) a.rows.push(a.make('div', screen));
      a.board = a.make('table', box);
      a.board.hidden = true;
      a.hint = a.make('p', box);
      a.said = a.make('div', box);
      a.said.setAttribute('role', 'log');
      a.said.setAttribute('aria-live', 'polite');
      a.said.setAttribute('aria-label', 'Announcements');
      document.body.appendChild(box);
      canvas.focus();
    },
  },

  zq_access_row__deps: ['$zqAccess'],
  zq_access_row: function(row, text) {
    zqAccess.attach();
    zqAccess.rows[row - 1].textContent = UTF8ToString(text);
  },

  zq_access_board__deps: ['$zqAccess'],
  zq_access_board: function(size, cells, hint, goal) {
    var a = zqAccess;
    a.attach();
    var table = a.board;
    table.textContent = '';
    table.hidden = a.hint.hidden = !size;
    if (!size) return;
    a.make('caption', table, goal ? 'Goal' : 'Board');
    var head = a.make('tr', table);
    a.make('td', head);
    for (var c = 1; c <= size; c++) a.make('th', head, 'column ' + c).scope = 'col';
    for (var r = 0; r < size; r++) {
      var line = a.make('tr', table);
      a.make('th', line, 'row ' + (r + 1)).scope = 'row';
      for (c = 0; c < size; c++) {
        var n = HEAP8[cells + r * size + c];
        a.make('td', line, n ? String(n) : 'blank');
      }
    }
    a.hint.textContent = hint ? 'hint: ' + hint : '';
  },

  zq_access_say__deps: ['$zqAccess'],
  zq_access_say: function(lines) {
    var a = zqAccess;
    a.attach();
    UTF8ToString(lines).split('\n').forEach(function(line) {
      if (line) a.make('div', a.said, line);
    });
    while (a.said.childNodes.length > a.kept) a.said.removeChild(a.said.firstChild);
  },
};

mergeInto(LibraryManager.library, ZanquiloAccess);
