// The game's files as the browser keeps them: its file system's records in the
// page's IndexedDB, where the saved game and the recordings are read back and a saved
// game is placed before the game is loaded.
import {awaitFrame, openGame, pageErrors, press} from './harness.mjs';
import {showsContinue, showsGame} from './images.mjs';
import {dumpState, stillWorld} from './native.mjs';

// Where the game keeps its home folder in the browser, and so the name of the
// IndexedDB database that holds it.
export const HOME = '/home/web_user';
export const STATE_PATH = `${HOME}/.starshards-state`;
export const STATE_BYTES = 1827;
// The folder of the games' recordings, one file a game.
export const REPLAY_FOLDER = `${HOME}/.local/share/starshards/replays`;

// Every file that the game's file system keeps in the browser, by path: [{path, bytes}].
// Run on any page of the site's origin.
async function keptFiles(page) {
  const files = await page.evaluate(async (home) => {
    const db = await new Promise((resolve, reject) => {
      const req = indexedDB.open(home);
      req.onsuccess = () => resolve(req.result);
      req.onerror = () => reject(req.error);
    });
    if (!db.objectStoreNames.contains('FILE_DATA')) {
      db.close();
      return [];
    }
    const store = db.transaction('FILE_DATA').objectStore('FILE_DATA');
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
  }, HOME);
  return files.sort((a, b) => (a.path < b.path ? -1 : 1))
    .map((f) => ({path: f.path, bytes: Buffer.from(f.bytes, 'base64')}));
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

// Places a state file in the browser's IndexedDB, as the game's file system keeps its
// files there, before the game is loaded. Opens a page of the site's origin for it.
// Other records of the file system may be given too: {path: record}, a file's contents
// as an array of its bytes.
export async function placeSavedGame(browser, url, bytes, others = {}) {
  const page = await browser.newPage();
  await page.goto(`${url}/page.css`);
  await page.evaluate(async ({home, file, contents, others}) => {
    const db = await new Promise((resolve, reject) => {
      const req = indexedDB.open(home, 21);
      req.onupgradeneeded = () => {
        const store = req.result.createObjectStore('FILE_DATA');
        store.createIndex('timestamp', 'timestamp', {unique: false});
      };
      req.onsuccess = () => resolve(req.result);
      req.onerror = () => reject(req.error);
    });
    await new Promise((resolve, reject) => {
      const tx = db.transaction('FILE_DATA', 'readwrite');
      tx.objectStore('FILE_DATA').put(
        {timestamp: new Date(), mode: 0o100644, contents: Uint8Array.from(contents)}, file);
      for (const [path, record] of Object.entries(others)) {
        const contents = record.contents && {contents: Uint8Array.from(record.contents)};
        tx.objectStore('FILE_DATA').put({timestamp: new Date(), ...record, ...contents}, path);
      }
      tx.oncomplete = resolve;
      tx.onerror = () => reject(tx.error);
    });
    db.close();
  }, {home: HOME, file: STATE_PATH, contents: Array.from(bytes), others});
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
