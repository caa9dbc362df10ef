// Touch on the page: taps, swipes and the on-screen keys, given to the
// program as the keys and clicks it already takes (the keyboard's and the
// mouse's own way in), so the game's rules stay as they are.
//   - A tap on the game's area is a press of the main button where it
//     lands (a number beside the blank moves, one further along its row or
//     column slides the run, as a click does) and a Space: the key that
//     answers where the game waits for any key and is ignored everywhere
//     else.
//   - A swipe is the arrow of its direction: the number beside the blank
//     moves that way.
//   - The key bar's buttons are their keys.
//   - A finger that lands on the help line or between the bar's keys does
//     nothing: only the screen and the black around it are the game's.
// The key bar shows on a touch screen (a coarse pointer, or from the first
// touch on); the page's line then names the touch controls.
var ZanquiloTouch = {
  $zqTouch__deps: ['$zqPage'],
  $zqTouch: {
    // A finger further than this from where it landed (CSS pixels) swipes.
    swipe: 20,
    on: false,
    // The finger on the game's area: where it landed; or on a key.
    finger: null,
    fingers: 0,

    attach: function() {
      zqPage.figures.taps = [];
      if (window.matchMedia && window.matchMedia('(pointer: coarse)').matches) zqTouch.enter();
      var options = {passive: false};
      document.addEventListener('touchstart', zqTouch.onStart, options);
      document.addEventListener('touchmove', zqTouch.onMove, options);
      document.addEventListener('touchend', zqTouch.onEnd, options);
      document.addEventListener('touchcancel', zqTouch.onCancel, options);
      document.addEventListener('contextmenu', zqTouch.onMenu);
      var bar = document.getElementById('bar');
      if (!bar) return;
      // A mouse on the keys (a touch screen's laptop): they take no focus,
      // so Space and Return stay the game's.
      bar.addEventListener('mousedown', function(event) { event.preventDefault(); });
      bar.addEventListener('click', zqTouch.onBarClick);
    },

    enter: function() {
      if (zqTouch.on) return;
      zqTouch.on = true;
      document.documentElement.classList.add('touch');
      var line = document.getElementById('keys');
      if (zqPage.backend && line && line.dataset.touch) line.textContent = line.dataset.touch;
      zqPage.fit();
    },

    keyOf: function(target) {
      var button = target && target.closest ? target.closest('#bar button') : null;
      return button && button.dataset.key ? button : null;
    },

    send: function(button, timeStamp) {
      var key = button.dataset.key;
      zqPage.key(key, button.dataset.code || key, timeStamp);
    },

    onStart: function(event) {
      zqTouch.fingers = event.touches.length;
      if (!zqPage.backend) return;  // the game is over: the page is the browser's
      event.preventDefault();
      zqTouch.enter();
      var touch = event.changedTouches[0];
      if (event.touches.length > 1) {
        // A second finger: no gesture at all.
        zqTouch.release();
        return;
      }
      var target = event.target;
      var button = zqTouch.keyOf(target);
      if (button) button.classList.add('down');
      else if (target.closest && target.closest('#bar, #keys')) return;  // a gap, the help line
      zqTouch.finger = {id: touch.identifier, x: touch.clientX, y: touch.clientY, key: button,
                        done: false};
    },

    // The finger this event moved or lifted, while it is the one tracked.
    tracked: function(event) {
      var finger = zqTouch.finger;
      if (!finger) return null;
      for (var i = 0; i < event.changedTouches.length; i++) {
        if (event.changedTouches[i].identifier === finger.id) return event.changedTouches[i];
      }
      return null;
    },

    // The arrow of a move from where the finger landed, once it is a swipe.
    arrowFor: function(finger, touch) {
      var dx = touch.clientX - finger.x, dy = touch.clientY - finger.y;
      if (Math.max(Math.abs(dx), Math.abs(dy)) < zqTouch.swipe) return null;
      if (Math.abs(dx) > Math.abs(dy)) return dx > 0 ? 'ArrowRight' : 'ArrowLeft';
      return dy > 0 ? 'ArrowDown' : 'ArrowUp';
    },

    onMove: function(event) {
      if (!zqPage.backend) return;
      event.preventDefault();
      var touch = zqTouch.tracked(event);
      if (!touch || zqTouch.finger.done || zqTouch.finger.key) return;
      var arrow = zqTouch.arrowFor(zqTouch.finger, touch);
      if (!arrow) return;
      zqTouch.finger.done = true;  // one swipe, one move
      zqPage.key(arrow, arrow, event.timeStamp);
    },

    onEnd: function(event) {
      zqTouch.fingers = event.touches.length;
      if (!zqPage.backend) return;
      event.preventDefault();
      // A finger lifted is what the browser counts as the user's gesture:
      // the speaker may sound from now on.
      zqPage.gesture();
      var touch = zqTouch.tracked(event);
      var finger = zqTouch.finger;
      if (!touch) return;
      zqTouch.release();
      if (finger.key) {
        var under = document.elementFromPoint(touch.clientX, touch.clientY);
        if (zqTouch.keyOf(under) === finger.key) zqTouch.send(finger.key, event.timeStamp);
        return;
      }
      if (finger.done) return;
      var arrow = zqTouch.arrowFor(finger, touch);
      if (arrow) {
        zqPage.key(arrow, arrow, event.timeStamp);
        return;
      }
      var taps = zqPage.figures.taps;
      taps.push({at: event.timeStamp, handled: performance.now()});
      if (taps.length > 256) taps.shift();
      zqPage.press(0, finger.x, finger.y);
      zqPage.key(' ', 'Space', event.timeStamp);
    },

    onCancel: function(event) {
      zqTouch.fingers = event.touches.length;
      zqTouch.release();
    },

    release: function() {
      var finger = zqTouch.finger;
      if (finger && finger.key) finger.key.classList.remove('down');
      zqTouch.finger = null;
    },

    // No long-press menu while a finger is down; a mouse's right button
    // keeps its menu.
    onMenu: function(event) {
      if (zqPage.backend && (zqTouch.fingers > 0 || event.pointerType === 'touch')) {
        event.preventDefault();
      }
    },

    onBarClick: function(event) {
      var button = zqTouch.keyOf(event.target);
      if (!zqPage.backend || !button || event.detail === 0) return;
      zqPage.gesture();
      zqTouch.send(button, event.timeStamp);
    },
  },
};

mergeInto(LibraryManager.library, ZanquiloTouch);
