// The game's files as the browser keeps them: the page's records of its files in
// IndexedDB, where the saved game and the recordings are read back and a saved
// game is placed before the game is loaded.
import {awaitFrame, openGame, pageErrors, press} from './harness.mjs';
import {showsContinue, showsGame} from './images.mjs';
import {dumpState, stillWorld} from './native.mjs';

// Where the game keeps its home folder in the browser.
export const HOME = '/home/web_user';
// The page's IndexedDB database and its store, which hold a record a file, keyed by its
// path: {timestamp, mode, contents}.
export const KEPT = {database: 'starshards', version: 1, store: 'files'};
export const STATE_PATH = `${HOME}/.starshards-state`;
export const STATE_BYTES = 1827;
// The folder of the games' recordings, one file a game.
export const REPLAY_FOLDER = `${HOME}/.local/share/starshards/replays`;

// Every file that the page keeps in the browser, by path: [{path, bytes}].
// Run on any page of the site's origin.
async function keptFiles(page) {
  const files = await page.evaluate(async (kept) => {
    const db = await new Promise((resolve, reject) => {
      const req = indexedDB.open(kept.database, kept.version);
      req.onupgradeneeded = () => req.result.createObjectStore(kept.store);
      req.onsuccess = () => resolve(req.result);
      req.onerror = () => reject(req.error);
    });
    const store = db.transaction(kept.store).objectStore(kept.store);
    const [keys, values] = await Promise.all(['getAllKeys', 'getAll'].map((call) =>
      new Promise((resolve, reject) => {
        const req = store[call]();
        req.onsuccess = () => resolve(req.result);
        req.onerror = () => reject(req.error);
      })));
    db.close();
    return keys.map((path, i) => ({path, contents: values[i].contents}))
      .filter((f) => f.contents)
      // The file system keeps a file written by the game as signed bytes.
      .map((f) => ({path: f.path, bytes: btoa(Array.from(
        new Uint8Array(f.contents.buffer, f.contents.byteOffset, f.contents.length),
        (b) => String.fromCharCode(b)).join(''))}));
  }, KEPT);
  return files.sort((a, b) => (a.path < b.path ? -1 : 1))
    .map((f) => ({path: f.path, bytes: Buffer.from(f.bytes, 'base64')}));
}

// The folders of the recordings and the files given, {name: bytes}, as records of the
// game's files: {path: record}, a file's contents as an array of its bytes.
export function recordingRecords(files, folderMode = 0o40777) {
  const records = {};
  let dir = HOME;
  for (const part of REPLAY_FOLDER.slice(HOME.length + 1).split('/')) {
    dir = `${dir}/${part}`;
    records[dir] = {mode: folderMode};
  }
  for (const [name, bytes] of Object.entries(files)) {
    records[`${REPLAY_FOLDER}/${name}`] = {mode: 0o100644, contents: Array.from(bytes)};
  }
  return records;
}

// The state file as the browser keeps it, or null. Run on any page of the site's origin.
export async function savedGame(page) {
  const file = (await keptFiles(page)).find((f) => f.path === STATE_PATH);
  return file ? new Uint8Array(file.bytes) : null;
}

// The recordings as the browser keeps them, oldest first: [{path, bytes}]. Run on any
// page of the site's origin.
export async function keptRecordings(page) {
  return (await keptFiles(page)).filter((f) => f.path.startsWith(`${REPLAY_FOLDER}/`));
}

// Waits until the browser keeps n recordings, the newest of them passing test(file).
export async function awaitRecordings(page, n, test = () => true, what = `${n} recordings`) {
  const end = Date.now() + 10000;
  for (;;) {
    const files = await keptRecordings(page);
    if (files.length === n && test(files[n - 1])) {
      return files;
    }
    if (Date.now() > end) {
      throw new Error(`waited for ${what}: IndexedDB holds ${files.map((f) => f.path)}; ` +
                      `page errors: ${await pageErrors(page)}`);
    }
    await new Promise((r) => setTimeout(r, 50));
  }
}

// Places a state file in the browser's IndexedDB, as the page keeps its files there,
// before the game is loaded. Opens a page of the site's origin for it.
// Other records of the file system may be given too: {path: record}, a file's contents
// as an array of its bytes.
export async function placeSavedGame(browser, url, bytes, others = {}) {
  const page = await browser.newPage();
  await page.goto(`${url}/page.css`);
  await page.evaluate(async ({kept, file, contents, others}) => {
    const db = await new Promise((resolve, reject) => {
      const req = indexedDB.open(kept.database, kept.version);
      req.onupgradeneeded = () => req.result.createObjectStore(kept.store);
      req.onsuccess = () => resolve(req.result);
      req.onerror = () => reject(req.error);
    });
    await new Promise((resolve, reject) => {
      const tx = db.transaction(kept.store, 'readwrite');
      tx.objectStore(kept.store).put(
        {timestamp: new Date(), mode: 0o100644, contents: Uint8Array.from(contents)}, file);
      for (const [path, record] of Object.entries(others)) {
        const contents = record.contents && {contents: Uint8Array.from(record.contents)};
        tx.objectStore(kept.store).put({timestamp: new Date(), ...record, ...contents}, path);
      }
      tx.oncomplete = resolve;
      tx.onerror = () => reject(tx.error);
    });
    db.close();
  }, {kept: KEPT, file: STATE_PATH, contents: Array.from(bytes), others});
  return page;
}

// The still world placed in the context's IndexedDB, the game opened and the world
// resumed with Space; returns the page at a game frame and the world's fields.
export async function playStillWorld(context, site) {
  const still = stillWorld(site.dir);
  const page = await openGame(context, site.url,
                              {page: await placeSavedGame(context, site.url, still)});
  await awaitFrame(page, showsContinue, 'CONTINUE for the placed game');
  await press(page, 'Space');
  await awaitFrame(page, showsGame, 'a game frame');
  return {page, start: dumpState(site.dir, still)};
}
