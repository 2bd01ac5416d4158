// The page's sound: the game's audio context, resumed at a gesture and paused while the
// page is hidden, and the module player that plays the music in that same context, so
// that the gesture that starts the one starts the other.
import {ChiptuneJsPlayer} from './chiptune3.js';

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
let pausedHidden = false;
document.addEventListener('visibilitychange', () => {
  if (!audioContext) {
    return;
  }
  if (document.hidden && audioContext.state === 'running') {
    pausedHidden = true;
    audioContext.suspend().catch(() => {});
  } else if (!document.hidden && pausedHidden) {
    pausedHidden = false;
    resumeAudio();
  }
});

// The game's audio context, as it starts; returns the module player made in it, or null.
export function attachAudio(context) {
  audioContext = context;
  // Browsers give audio worklets, in which the module player runs, to secure pages
  // alone (https, or the machine's own address): elsewhere the game plays without
  // its music.
  if (!context.audioWorklet) {
    console.warn('Starshards: no music, since this page is not secure (not https)');
    return null;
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
  return music;
}

// The module file, as the game loads it at start-up.
export function loadMusic(bytes) {
  musicModule = bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength);
}

// From the start of the module, looping; once the player is ready, if it is not yet.
export function startMusic() {
  musicWanted = true;
  if (musicReady) {
    music.play(musicModule);
  }
}

// The game's music level, 0 to 1, kept for a player made later.
export function setMusicVolume(gain) {
  musicGain = gain;
  if (music) {
    music.gain.gain.value = gain;
  }
}

export function stopMusic() {
  musicWanted = false;
  if (musicReady) {
    music.stop();
  }
}
