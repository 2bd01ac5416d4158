// WebKit carries out no IndexedDB transaction begun while its page closes, though it
// keeps what is written to localStorage then. So whenever the game keeps its files
// while the page is hidden (as it hides, and as the game is left at the next frame),
// the files it kept in this page (the state file and the game's recording) are copied
// to localStorage as well; at the next start, before the game reads them, those newer
// than IndexedDB's are put back (storage.js), and the copy goes.
const UNSAVED = 'starshards-unsaved-files';

// Each file kept in this page, by its path, as it was last kept: {timestamp, mode, contents}.
const kept = new Map();

export function noteKept(path, record) {
  kept.set(path, record);
}

// Bytes as a string of char codes, a slice at a time: a recording can hold more bytes
// than a call takes arguments.
function byteString(bytes) {
  const slices = [];
  for (let i = 0; i < bytes.length; i += 0x2000) {
    slices.push(String.fromCharCode(...bytes.subarray(i, i + 0x2000)));
  }
  return slices.join('');
}

export function copyKept() {
  const files = [...kept].sort(([a], [b]) => (a < b ? -1 : 1)).map(([path, record]) => ({
    path, timestamp: record.timestamp.getTime(), mode: record.mode,
    contents: byteString(record.contents),
  }));
  try {
    localStorage.setItem(UNSAVED, JSON.stringify(files));
  } catch (e) {
    console.warn('Starshards: no copy of the game in localStorage:', e);
  }
}

// The files of the copy, [{path, timestamp (Unix ms), mode, contents}], none where there
// is no copy. A copy made by an earlier page holds its folders too, without contents:
// the files alone are taken.
export function takeCopy() {
  let files = null;
  try {
    files = JSON.parse(localStorage.getItem(UNSAVED));
  } catch (e) {
    console.warn('Starshards: the copy of the game in localStorage is unreadable:', e);
  }
  if (!Array.isArray(files)) {
    return [];
  }
  return files.filter((f) => typeof f.contents === 'string').map((f) => ({
    path: f.path, timestamp: f.timestamp, mode: f.mode,
    contents: Uint8Array.from(f.contents, (c) => c.charCodeAt(0)),
  }));
}

export function dropCopy() {
  localStorage.removeItem(UNSAVED);
}
