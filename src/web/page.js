// The page around the game: the frame's fit, the keys kept from the page, the
// fullscreen button, the module player for the music, the recordings, the score board
// where one serves the page, and the end of a run.
import {ChiptuneJsPlayer} from './chiptune3.js';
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

// The music: the module player plays in the game's own audio context, so that the
// gesture that starts the one starts the other.
let audioContext = null;
let music = null;
let musicReady = false;
let musicModule = null;
let musicWanted = false;
let musicGain = 1;

function resumeAudio() {
  if (audioContext && audioContext.state !== 'running') {
    audioContext.resume().catch(() => {});
  }
}
// A touch screen's gesture is the finger's lift: Safari on iOS lets audio start only
// in the handler of a touchend, a pointerup or a click.
for (const type of ['keydown', 'mousedown', 'pointerdown', 'touchstart', 'touchend', 'pointerup',
                    'click']) {
  addEventListener(type, resumeAudio, {capture: true});
}

// The effects and the music, which play in the one audio context, pause while the page
// is hidden and go on when it is shown.
function pauseSoundWhenHidden() {
  let paused = false;
  document.addEventListener('visibilitychange', () => {
    if (!audioContext) {
      return;
    }
    if (document.hidden && audioContext.state === 'running') {
      paused = true;
      audioContext.suspend().catch(() => {});
    } else if (!document.hidden && paused) {
      paused = false;
      resumeAudio();
    }
  });
}
pauseSoundWhenHidden();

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

// WebKit carries out no IndexedDB transaction begun while its page closes, though it
// keeps what is written to localStorage then. So whenever the game keeps its files
// while the page is hidden (as it hides, and as the game is left at the next frame),
// the files it kept in this page (the state file, the game's recording and the folders
// that hold it) are copied to localStorage as well; at the next start, before the game
// reads them, those newer than IndexedDB's are put back, and the copy goes. A run that
// could not read the kept game keeps nothing, the copy neither.
const UNSAVED = 'starshards-unsaved-files';
let keepsGame = true;
const keptPaths = new Set();

// Bytes as a string of char codes, a slice at a time: a recording can hold more bytes
// than a call takes arguments. The file system keeps what the game wrote as signed bytes.
function byteString(contents) {
  const bytes = new Uint8Array(contents.buffer, contents.byteOffset, contents.length);
  const slices = [];
  for (let i = 0; i < bytes.length; i += 0x2000) {
    slices.push(String.fromCharCode(...bytes.subarray(i, i + 0x2000)));
  }
  return slices.join('');
}

function copyUnsaved() {
  const files = [];
  for (const path of [...keptPaths].sort()) {
    const mount = Object.keys(IDBFS.dbs).find((m) => path.startsWith(`${m}/`));
    IDBFS.loadLocalEntry(path, (err, entry) => {
      if (!err && mount) {
        files.push({mount, path, timestamp: entry.timestamp.getTime(), mode: entry.mode,
                    contents: entry.contents ? byteString(entry.contents) : null});
      }
    });
  }
  try {
    localStorage.setItem(UNSAVED, JSON.stringify(files));
  } catch (e) {
    console.warn('Starshards: no copy of the game in localStorage:', e);
  }
}
function copyWhenHidden() {
  if (document.hidden && started && running && keepsGame) {
    copyUnsaved();
  }
}

function putBack(file) {
  return new Promise((resolve, reject) => {
    IDBFS.getDB(file.mount, (err, db) => {
      if (err) {
        return reject(err);
      }
      const tx = db.transaction([IDBFS.DB_STORE_NAME], 'readwrite');
      const store = tx.objectStore(IDBFS.DB_STORE_NAME);
      const kept = store.get(file.path);
      kept.onsuccess = () => {
        if (!kept.result || kept.result.timestamp.getTime() < file.timestamp) {
          const entry = {timestamp: new Date(file.timestamp), mode: file.mode};
          if (file.contents !== null) {
            entry.contents = Uint8Array.from(file.contents, (c) => c.charCodeAt(0));
          }
          store.put(entry, file.path);
        }
      };
      tx.oncomplete = resolve;
      tx.onabort = () => reject(tx.error);
    });
  });
}

function restoreUnsaved() {
  let files = null;
  try {
    files = JSON.parse(localStorage.getItem(UNSAVED));
  } catch (e) {
    console.warn('Starshards: the copy of the game in localStorage is unreadable:', e);
  }
  if (!Array.isArray(files)) {
    return;
  }
  Module.addRunDependency('unsaved files');
  Promise.all(files.map(putBack))
    .catch((e) => console.warn('Starshards: the copy of the game was not put back:', e))
    .finally(() => {
      localStorage.removeItem(UNSAVED);
      Module.removeRunDependency('unsaved files');
    });
}

const Module = {
  canvas,
  preRun: [restoreUnsaved],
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
    audioContext = context;
    // Browsers give audio worklets, in which the module player runs, to secure pages
    // alone (https, or the machine's own address): elsewhere the game plays without
    // its music.
    if (!context.audioWorklet) {
      console.warn('Starshards: no music, since this page is not secure (not https)');
      return;
    }
    music = new ChiptuneJsPlayer({context, repeatCount: -1});
    music.gain.gain.value = musicGain;
    music.gain.connect(context.destination);
    music.onInitialized(() => {
      musicReady = true;
      if (musicWanted) {
        music.play(musicModule);
      }
    });
    Module.music = music;
  },

  // The module file, as the game loads it at start-up.
  loadMusic(bytes) {
    musicModule = bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength);
  },

  // From the start of the module, looping; once the player is ready, if it is not yet.
  startMusic() {
    musicWanted = true;
    if (musicReady) {
      music.play(musicModule);
    }
  },

  // The game's music level, 0 to 1, kept for a player made later.
  setMusicVolume(gain) {
    musicGain = gain;
    if (music) {
      music.gain.gain.value = gain;
    }
  },

  stopMusic() {
    musicWanted = false;
    if (musicReady) {
      music.stop();
    }
  },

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

  // Files of the home folder just put into IndexedDB, each folder before what it holds.
  filesKept(paths) {
    for (const path of paths) {
      keptPaths.add(path);
    }
    copyWhenHidden();
  },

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
