// The page around the game: the frame's fit, the keys kept from the page, the
// fullscreen button, the sound, the saved game, the recordings, the score board where
// one serves the page, and the end of a run.
import {attachAudio, loadMusic, setMusicVolume, startMusic, stopMusic} from './music.js';
import {forgetRemoved, keepFile, openStorage} from './storage.js';
import {copyKept} from './unsaved.js';
import {keepSiteOffline} from './offline.js';
import {endTouch, frameRoom, setUpTouch} from './touch.js';
import {frameScale, keepFrameFitted} from './fit.js';
import {runAlone, runOver} from './tabs.js';
import {gameRestored, listGames, offerRecordings, watchEnded, watchOver} from './replays.js';
import {gameBegun, gameOver} from './board.js';

// The keys the game reads, kept from the page while a run is on, since they would
// scroll it or press its buttons. Every other key is the browser's own (Tab, reload,
// zoom, F11 for fullscreen): the game never sees it, nor cancels it.
const GAME_KEYS = new Set(['ArrowLeft', 'ArrowRight', 'ArrowUp', 'ArrowDown', 'Space',
                           'Enter', 'Escape', 'ShiftLeft', 'ShiftRight', 'F10']);

const canvas = document.getElementById('canvas');
const stage = document.getElementById('stage');
const status = document.getElementById('status');

// The canvas pixels per frame pixel at which the game draws the beam look: the frame's
// device pixels per pixel as the page shows it now.
let shownScale = 1;

// The frame as large as the room the touch controls leave it (all of the window where
// they do not show), at a whole number of device pixels a pixel.
const layOut = keepFrameFitted(
  canvas,
  () => frameRoom((width, height) => frameScale(width, height, window.devicePixelRatio || 1)),
  (k) => {
    shownScale = k;
  });
// Black until the first frame; the canvas gets its pixels now rather than in that frame.
canvas.getContext('2d').fillRect(0, 0, canvas.width, canvas.height);

let running = true;
let started = false;
// A run that could not read the kept game keeps nothing, the copy neither.
let keepsGame = true;

// Before any listener of the document's, where Emscripten's SDL takes the keys and
// cancels every one it is given.
function keepGameKeys() {
  for (const type of ['keydown', 'keyup', 'keypress']) {
    addEventListener(type, (e) => {
      if (!running) {
        return;
      }
      const ours = GAME_KEYS.has(e.code);
      if (ours) {
        e.preventDefault();
      }
      // A held key repeats in a browser, and SDL would take each repeat for a fresh
      // press; the desktop's SDL sends none, and the game's rules count on that.
      if (!ours || e.repeat) {
        e.stopPropagation();
      }
    }, {capture: true});
  }
}
keepGameKeys();

// Where the page cannot go full screen (Safari on an iPhone) the button is not offered;
// a page added to the home screen opens full screen there.
function offerFullscreen() {
  const button = document.getElementById('fullscreen');
  if (!document.fullscreenEnabled || typeof stage.requestFullscreen !== 'function') {
    button.hidden = true;
    document.getElementById('home-screen').hidden = false;
    return;
  }
  button.addEventListener('click', (e) => {
    e.currentTarget.blur();
    stage.requestFullscreen().catch(() => {});
  });
}
offerFullscreen();

// The look button: pressed while the game shows the beam look, which it switches as F10 does.
const lookButton = document.getElementById('look');
lookButton.addEventListener('click', (e) => {
  e.currentTarget.blur();
  if (running && Module._web_switch_look) {
    Module._web_switch_look();
  }
});

// The saved game should outlast the browser's clearing of storage when its disk runs
// short: the browser is asked to keep the site's storage.
navigator.storage?.persist?.().catch(() => {});

// What the game writes on its standard error while it starts: the reason, when it
// cannot.
const errors = [];

function showStatus(lines) {
  status.hidden = false;
  status.textContent = lines.join('\n');
}

const Module = {
  canvas,
  // The canvas pixels per frame pixel of the beam look, as the page shows the canvas now.
  frameScale: () => shownScale,
  // The effects are decoded by Web Audio from the packed files, not by media elements.
  noAudioDecoding: true,
  print: (text) => console.log(text),
  printErr: (text) => {
    console.warn(text);
    if (text.trim() && !started) {
      errors.push(text);
      showStatus(errors);
    }
  },

  attachAudio(context) {
    Module.music = attachAudio(context);
  },
  loadMusic,
  startMusic,
  setMusicVolume,
  stopMusic,

  // The look of the run, "beams" or "pixels", as the button shows it.
  lookShown(name) {
    lookButton.setAttribute('aria-pressed', String(name === 'beams'));
  },

  // The first frame is on the canvas.
  frameShown() {
    started = true;
    status.hidden = true;
    performance.mark('starshards-first-frame');
  },

  openStorage,
  // A file of the home folder put into IndexedDB: a promise of whether it is.
  keepFile(path) {
    const kept = keepFile(path);
    if (document.hidden && started && running && keepsGame) {
      copyKept();
    }
    return kept;
  },
  forgetRemoved,

  // The saved game could not be read: this run keeps nothing, so that it stays.
  storageUnreadable() {
    keepsGame = false;
    const notice = document.getElementById('notice');
    notice.textContent = 'The game kept in this browser could not be read: this run ' +
                         'will not be saved, so that the kept game stays as it is.';
    notice.hidden = false;
  },

  // Escape on the title screen: the game is saved; the page offers another run.
  runEnded(saved) {
    showEnded(saved ? 'Your game is saved in this browser.'
      : 'This run was not saved in this browser.', 'Play again');
  },

  restored: gameRestored,
  watchOver,
  gameBegun,
  gameOver,

  // Escape while a recording is watched ends the run, which keeps nothing.
  watchEnded() {
    watchEnded();
    showEnded('The recording has ended.', 'Play');
  },

  onAbort: (what) => showStatus([`Starshards stopped: ${what}`, ...errors]),
};
window.Module = Module;
setUpTouch(layOut);
keepSiteOffline();

// The run is over: the page offers another, without the recording it may have been
// asked to show, and lists the games kept.
function showEnded(text, again) {
  running = false;
  endTouch();
  runOver();
  document.getElementById('saved').textContent = text;
  document.getElementById('again').textContent = again;
  listGames();
  document.getElementById('ended').hidden = false;
  document.getElementById('again').focus();
}

document.getElementById('again').addEventListener('click', () => {
  location.assign(location.pathname);
});

// A recording watched after the run has ended takes the game's keys again.
offerRecordings(() => {
  running = true;
  document.getElementById('ended').hidden = true;
});

runAlone(() => {
  showStatus(['Loading Starshards\u2026']);
  const script = document.createElement('script');
  script.src = 'starshards.js';
  document.body.append(script);
}, () => showStatus(['Starshards is open in another tab.',
                     'It starts here once that tab is closed or its run has ended.']));
