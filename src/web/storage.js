// The saved game and the recordings in IndexedDB: the files of the home folder, each a
// record of the page's own store, read into Emscripten's file system before the game
// starts and put back, a file in one transaction, whenever the game keeps one. Only
// the file system's public calls are made (stat, readFile, writeFile, mkdirTree...),
// which return their answers, its files being in memory.
import {dropCopy, noteKept, takeCopy} from './unsaved.js';

// The database and its store: one record a file, keyed by its path, {timestamp (the
// file's time), mode, contents (its bytes)}; a record of a folder has no contents.
const DATABASE = 'starshards';
const VERSION = 1;
const STORE = 'files';

// Before this store, Emscripten's IDBFS kept the home folder in a database named after
// the folder, a record a file or folder in its store FILE_DATA, the same fields in
// each, keyed by the path; and no record of the folder itself. This store's record of
// the home folder says that the files kept that way have been moved here.
const OLD_STORE = 'FILE_DATA';
const FOLDER_MODE = 0o40755;

let db = null;

const answer = (req) => new Promise((resolve, reject) => {
  req.onsuccess = () => resolve(req.result);
  req.onerror = () => reject(req.error);
});

const carriedOut = (tx) => new Promise((resolve, reject) => {
  tx.oncomplete = () => resolve();
  tx.onabort = () => reject(tx.error ?? new Error('the transaction was aborted'));
});

// Every record of the store: [[path, record], ...], in the order of the paths.
async function everyRecord(store) {
  const [paths, records] = await Promise.all([answer(store.getAllKeys()),
                                              answer(store.getAll())]);
  return paths.map((path, i) => [path, records[i]]);
}

const isFolder = (record) => FS.isDir(record?.mode);

// Throws for a record that is no file nor folder, which the file system cannot take.
function checkRecord(path, record) {
  if (!isFolder(record) && !(FS.isFile(record?.mode) && ArrayBuffer.isView(record.contents))) {
    throw new Error(`${path} is kept as neither a file nor a folder`);
  }
}

// The records that IDBFS kept of the home folder, or null where it kept none. Opening a
// database that does not exist would make it: that is undone.
async function oldRecords(home) {
  const req = indexedDB.open(home);
  req.onupgradeneeded = () => req.transaction.abort();
  let old;
  try {
    old = await answer(req);
  } catch (e) {
    if (e?.name === 'AbortError') {
      return null;
    }
    throw e;
  }
  try {
    if (!old.objectStoreNames.contains(OLD_STORE)) {
      return [];
    }
    return await everyRecord(old.transaction(OLD_STORE).objectStore(OLD_STORE));
  } finally {
    old.close();
  }
}

// Once: the files that IDBFS kept, moved here in one transaction with the record of the
// home folder. A record that is no file nor folder moves nothing, and the game reads
// nothing, so that what IDBFS kept stays as it is. The old database goes once moved.
async function moveOldFiles(home) {
  if (await answer(db.transaction(STORE).objectStore(STORE).get(home)) !== undefined) {
    return;
  }
  const old = await oldRecords(home);
  for (const [path, record] of old ?? []) {
    checkRecord(path, record);
  }
  const tx = db.transaction(STORE, 'readwrite');
  const store = tx.objectStore(STORE);
  for (const [path, record] of old ?? []) {
    store.put(record, path);
  }
  store.put({timestamp: new Date(), mode: FOLDER_MODE}, home);
  await carriedOut(tx);
  if (old) {
    indexedDB.deleteDatabase(home);
  }
}

// The page's copy in localStorage put back where it is newer than the store's file, or
// the store lacks it; the copy goes either way.
async function putBackCopy() {
  const files = takeCopy();
  if (files.length === 0) {
    return;
  }
  const tx = db.transaction(STORE, 'readwrite');
  const store = tx.objectStore(STORE);
  for (const file of files) {
    const kept = store.get(file.path);
    kept.onsuccess = () => {
      if (!kept.result || kept.result.timestamp.getTime() < file.timestamp) {
        store.put({timestamp: new Date(file.timestamp), mode: file.mode,
                   contents: file.contents}, file.path);
      }
    };
  }
  try {
    await carriedOut(tx);
  } catch (e) {
    console.warn('Starshards: the copy of the game was not put back:', e);
  } finally {
    dropCopy();
  }
}

const folderOf = (path) => path.slice(0, path.lastIndexOf('/'));

// Every file of the store written into the file system, with its folders.
async function readFiles() {
  for (const [path, record] of await everyRecord(db.transaction(STORE).objectStore(STORE))) {
    checkRecord(path, record);
    if (isFolder(record)) {
      FS.mkdirTree(path);
    } else {
      FS.mkdirTree(folderOf(path));
      FS.writeFile(path, record.contents);
      FS.chmod(path, record.mode);
    }
  }
}

// The files that the page keeps, moved from IDBFS first where they were kept there, and
// the copy put back, all in the file system before the game reads its home folder. True
// where they are; false where they could not be read, and the game must keep nothing,
// so that they stay as they are.
export async function openStorage(home) {
  try {
    const req = indexedDB.open(DATABASE, VERSION);
    req.onupgradeneeded = () => req.result.createObjectStore(STORE);
    db = await answer(req);
    await moveOldFiles(home);
    await putBackCopy();
    await readFiles();
    return true;
  } catch (e) {
    console.warn('Starshards: the saved game could not be read:', e);
    return false;
  }
}

// The file put into the store in one transaction, placed and committed at once: a page
// being closed gets no answers, but a transaction it committed is carried out. Resolves
// to whether the transaction was carried out.
export function keepFile(path) {
  let record;
  try {
    const stat = FS.stat(path);
    record = {timestamp: stat.mtime, mode: stat.mode, contents: FS.readFile(path)};
  } catch (e) {
    return Promise.resolve(false);
  }
  if (!db) {
    return Promise.resolve(false);
  }
  noteKept(path, record);
  try {
    const tx = db.transaction(STORE, 'readwrite');
    tx.objectStore(STORE).put(record, path);
    const kept = carriedOut(tx).then(() => true, () => false);
    // Committed now, not when the page's script next waits, which a closing page may
    // never do.
    tx.commit?.();
    return kept;
  } catch (e) {
    return Promise.resolve(false);
  }
}

// The records of the files gone from the folder of the file given go too; a page
// closed before this is carried out leaves them for the next time.
export function forgetRemoved(path) {
  if (!db) {
    return;
  }
  const folder = folderOf(path);
  const tx = db.transaction(STORE, 'readwrite');
  const store = tx.objectStore(STORE);
  const paths = store.getAllKeys(IDBKeyRange.bound(`${folder}/`, `${folder}0`, false, true));
  paths.onsuccess = () => {
    for (const p of paths.result) {
      if (!FS.analyzePath(p).exists) {
        store.delete(p);
      }
    }
  };
  carriedOut(tx).catch((e) => console.warn('Starshards: the recordings could not be kept:', e));
}
