// The page around the game: the frame's scale, the keys kept from the page, the
// fullscreen button, the module player for the music, and the end of a run.
import {ChiptuneJsPlayer} from './chiptune3.js';

const FRAME_W = 320;
const FRAME_H = 240;
// The game's keys, which would otherwise scroll the page or press its buttons.
const GAME_KEYS = new Set(['ArrowLeft', 'ArrowRight', 'ArrowUp', 'ArrowDown', 'Space',
                           'Enter', 'Escape', 'ShiftLeft', 'ShiftRight']);

const canvas = document.getElementById('canvas');
const stage = document.getElementById('stage');
const status = document.getElementById('status');

// The largest whole-number scale at which the frame fits the window, at least 1.
function fitFrame() {
  const k = Math.max(1, Math.floor(Math.min(innerWidth / FRAME_W, innerHeight / FRAME_H)));
  document.documentElement.style.setProperty('--scale', k);
}
addEventListener('resize', fitFrame);
fitFrame();
// Black until the first frame; the canvas gets its pixels now rather than in that frame.
canvas.getContext('2d').fillRect(0, 0, FRAME_W, FRAME_H);

let running = true;
let started = false;
for (const type of ['keydown', 'keyup']) {
  addEventListener(type, (e) => {
    if (running && GAME_KEYS.has(e.code)) {
      e.preventDefault();
    }
  }, {capture: true});
}

document.getElementById('fullscreen').addEventListener('click', (e) => {
  e.currentTarget.blur();
  stage.requestFullscreen().catch(() => {});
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
for (const type of ['keydown', 'mousedown', 'pointerdown', 'touchstart']) {
  addEventListener(type, resumeAudio, {capture: true});
}

// What the game writes on its standard error while it starts: the reason, when it
// cannot.
const errors = [];

function showStatus(lines) {
  status.hidden = false;
  status.textContent = lines.join('\n');
}

// WebKit carries out no IndexedDB transaction begun while its page closes, though it
// keeps what is written to localStorage then. So whenever the page is hidden while
// the game runs, after the game has kept its files (its listener is on the document,
// this one on the window), they are copied to localStorage as well; at the next start, before the
// game reads them, those newer than IndexedDB's are put back, and the copy goes.
const UNSAVED = 'starshards-unsaved-files';

function copyUnsaved() {
  const files = [];
  for (const mount of Object.keys(IDBFS.dbs)) {
    for (const name of FS.readdir(mount)) {
      const path = `${mount}/${name}`;
      IDBFS.loadLocalEntry(path, (err, entry) => {
        if (!err && entry.contents) {
          files.push({mount, path, timestamp: entry.timestamp.getTime(), mode: entry.mode,
                      contents: String.fromCharCode(...entry.contents)});
        }
      });
    }
  }
  try {
    localStorage.setItem(UNSAVED, JSON.stringify(files));
  } catch (e) {
    console.warn('Starshards: no copy of the game in localStorage:', e);
  }
}
addEventListener('visibilitychange', () => {
  if (document.hidden && started && running) {
    copyUnsaved();
  }
});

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
          store.put({timestamp: new Date(file.timestamp), mode: file.mode,
                     contents: Uint8Array.from(file.contents, (c) => c.charCodeAt(0))},
                    file.path);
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

  // The first frame is on the canvas.
  frameShown() {
    started = true;
    status.hidden = true;
    performance.mark('starshards-first-frame');
  },

  // Escape on the title screen: the game is saved; the page offers another run.
  runEnded(saved) {
    running = false;
    document.getElementById('saved').textContent = saved
      ? 'Your game is saved in this browser.'
      : 'This browser would not keep your game.';
    document.getElementById('ended').hidden = false;
    document.getElementById('again').focus();
  },

  onAbort: (what) => showStatus([`Starshards stopped: ${what}`, ...errors]),
};
window.Module = Module;

document.getElementById('again').addEventListener('click', () => location.reload());

const script = document.createElement('script');
script.src = 'starshards.js';
document.body.append(script);
