/**
 * @fileoverview Names the page's script shares with the world outside it,
 * which the closure compiler must not shorten: the figures it keeps in
 * window.zanquilo (read by the page, the tests and bench/), the data-
 * attributes of the page's keys, and the options it hands the browser.
 * @externs
 */

/** @type {!Object} */
var zanquiloShared = {
  // window.zanquilo and its lists' entries
  zanquilo: 0, firstFrame: 0, frames: 0, draws: 0, keys: 0, taps: 0, finished: 0, voice: 0,
  deferredReady: 0, deferredJoined: 0, deferredWaited: 0, at: 0, handled: 0, key: 0,
  oscillator: 0, gain: 0,
  // the key bar's and the help line's data- attributes
  code: 0, touch: 0,
  // options of the browser's calls
  alpha: 0, latencyHint: 0, disableNormalization: 0, passive: 0, box: 0, credentials: 0
};
