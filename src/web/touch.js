// The on-screen controls of a touch screen. Each stands for one of the game's keys
// (its data-key) and sends that key's presses and releases as the keyboard does: a
// finger down on it presses, a finger up, gone, or slid off lets go, and a finger slid
// onto another control presses that one. Several fingers work at once; a key held by
// two fingers is let go with the last. The controls stand beside the frame or below
// it, whichever leaves the larger frame; they hide when a key or a gamepad is used and
// come back at the next touch.

import {FRAME_H, FRAME_W} from './fit.js';

// The browser's key codes of the keys that the controls stand for, as Emscripten's
// SDL reads them.
const KEY_CODES = {ArrowLeft: 37, ArrowUp: 38, ArrowRight: 39, Space: 32, Enter: 13, Escape: 27};

const controls = document.getElementById('touch');
// Touch identifier -> the control under that finger.
const fingerOn = new Map();
// Key -> how many fingers hold it.
const holders = new Map();
let layOut = () => {};
let running = true;

function sendKey(type, key) {
  window.SDL?.events?.push({type, keyCode: KEY_CODES[key], location: 0});
}

function hold(control) {
  const key = control.dataset.key;
  const n = (holders.get(key) ?? 0) + 1;
  holders.set(key, n);
  control.classList.add('held');
  if (n === 1) {
    sendKey('keydown', key);
  }
}

function letGo(control) {
  const key = control.dataset.key;
  const n = holders.get(key) - 1;
  holders.set(key, n);
  if (n === 0) {
    control.classList.remove('held');
    sendKey('keyup', key);
  }
}

function controlAt(x, y) {
  return document.elementFromPoint(x, y)?.closest('#touch [data-key]') ?? null;
}

// Every touch that changed: the control under it now (none once it has ended), and
// the one it was on let go where that differs.
function onTouch(e) {
  e.preventDefault();
  const ended = e.type === 'touchend' || e.type === 'touchcancel';
  for (const t of e.changedTouches) {
    const was = fingerOn.get(t.identifier) ?? null;
    const now = ended ? null : controlAt(t.clientX, t.clientY);
    if (now === was) {
      continue;
    }
    if (was) {
      letGo(was);
    }
    if (now) {
      hold(now);
      fingerOn.set(t.identifier, now);
    } else {
      fingerOn.delete(t.identifier);
    }
  }
}

function letGoOfAll() {
  for (const control of fingerOn.values()) {
    letGo(control);
  }
  fingerOn.clear();
}

export function showControls(on) {
  if (document.body.classList.contains('touch') !== on) {
    if (!on) {
      letGoOfAll();
    }
    document.body.classList.toggle('touch', on);
    layOut();
  }
}

// How many frames would fit the room across or down, whichever is fewer.
function spare(room) {
  return Math.min(room.width / FRAME_W, room.height / FRAME_H);
}

// Where the controls go and the room they leave for the frame, {x, y, width, height} in
// CSS pixels from the stage's corner: beside it (a column each side) or below it (two rows), whichever gives the larger frame by
// scaleFor(width, height), the page's fit, and on a tie the one with more room to spare
// (beside on a phone held sideways, below held upright).
export function frameRoom(scaleFor) {
  const whole = {width: innerWidth, height: innerHeight};
  if (!document.body.classList.contains('touch')) {
    return whole;
  }
  // Each group of controls has a gap all round it; a pair has one between its two.
  const style = getComputedStyle(document.documentElement);
  const control = parseFloat(style.getPropertyValue('--control'));
  const gap = parseFloat(style.getPropertyValue('--gap'));
  const column = 2 * control + 3 * gap;
  const beside = {x: column, y: 0, width: whole.width - 2 * column, height: whole.height};
  const below = {x: 0, y: 0, width: whole.width, height: whole.height - (2 * control + 4 * gap)};
  const kBeside = scaleFor(beside.width, beside.height);
  const kBelow = scaleFor(below.width, below.height);
  const useBeside = kBeside > kBelow || (kBeside === kBelow && spare(beside) > spare(below));
  document.body.classList.toggle('beside', useBeside);
  return useBeside ? beside : below;
}

// relayOut: the page's fit, called whenever the controls come or go.
export function setUpTouch(relayOut) {
  layOut = relayOut;
  for (const type of ['touchstart', 'touchmove', 'touchend', 'touchcancel']) {
    controls.addEventListener(type, onTouch, {passive: false});
  }
  addEventListener('touchstart', () => showControls(running), {capture: true, passive: true});
  // A real key, not one the page makes.
  addEventListener('keydown', (e) => {
    if (e.isTrusted) {
      showControls(false);
    }
  }, {capture: true});
  // The gamepad's code tells when the pad pressed something.
  window.Module.padUsed = () => showControls(false);
  // A phone or a tablet, whose pointer is a finger, starts with them.
  showControls(matchMedia('(pointer: coarse)').matches);
}

// The run is over: no control is held, and none is shown.
export function endTouch() {
  running = false;
  showControls(false);
}
