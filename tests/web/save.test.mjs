// The saved game in the browser: the same state file, kept in IndexedDB, restored at
// start, saved when the run ends and whenever the page is hidden, reloaded or closed;
// the recordings kept beside it; and what an earlier page kept the old way, moved.
// Each case has a browser context of its own, so its own empty IndexedDB.
import {test} from 'node:test';
import assert from 'node:assert/strict';
import {readFileSync} from 'node:fs';
import path from 'node:path';
import {awaitFrame, firstFrameShown, hidePage, openGame, pageErrors, press, reloadBy, useBrowser,
        waitFor} from './harness.mjs';
import {ENGINE} from './engines.mjs';
import {showsContinue, showsGame, showsStart} from './images.mjs';
import {HOME, KEPT, keptRecordings, placeSavedGame, recordingRecords, REPLAY_FOLDER, savedGame,
        STATE_BYTES, STATE_PATH} from './storage.mjs';
import {dumpState, makeRecording, SCRIPTS, stillWorld} from './native.mjs';

const site = useBrowser();

// A new game started and left running.
async function startGame(context) {
  const page = await openGame(context, site.url);
  await awaitFrame(page, showsStart, 'the title screen');
  await press(page, 'Space');
  await awaitFrame(page, showsGame, 'a game frame');
  return page;
}

async function expectContinue(page) {
  await awaitFrame(page, showsContinue, 'CONTINUE for the saved game');
}

// The game left for the title screen, and the run ended there.
async function leaveAndEnd(page) {
  await press(page, 'Escape');
  await expectContinue(page);
  await press(page, 'Escape');
  await waitFor(page, () => !document.getElementById('ended').hidden, 'the end of the run');
}

test('a game left on the title screen survives a reload of the page', async () => {
  const context = await site.browser.createBrowserContext();
  const page = await startGame(context);
  await press(page, 'Escape');
  await expectContinue(page);
  assert.equal(await savedGame(page), null, 'saved before the page was left');

  await page.reload();
  await waitFor(page, firstFrameShown, 'the first frame after the reload');
  await expectContinue(page);
  const saved = dumpState(site.dir, await savedGame(page));
  assert.equal(saved.size[0], STATE_BYTES);
  assert.equal(saved.game_pending[0], 1);
  await context.close();
});

test('a game in play is kept when the page is closed', async () => {
  const context = await site.browser.createBrowserContext();
  const page = await startGame(context);
  await press(page, 'ArrowLeft', 200);
  await page.close({runBeforeUnload: true});
  await new Promise((r) => setTimeout(r, 500));

  const again = await openGame(context, site.url);
  await expectContinue(again);
  const saved = dumpState(site.dir, await savedGame(again));
  assert.equal(saved.game_pending[0], 1);
  assert.notEqual(saved.angle[0], 90, 'the turn made before the close is not in the file');
  await context.close();
});

// The page hidden (another tab, a minimised window) or shown again, as the browser
// tells it.
const setHidden = (page, hidden) => page.evaluate((hidden) => {
  Object.defineProperty(document, 'hidden', {value: hidden, configurable: true});
  Object.defineProperty(document, 'visibilityState', {value: hidden ? 'hidden' : 'visible',
                                                      configurable: true});
  document.dispatchEvent(new Event('visibilitychange'));
}, hidden);

// Waits until IndexedDB holds a state file other than the one given; returns its fields.
async function nextSave(page, before = null) {
  let saved = null;
  const end = Date.now() + 10000;
  while ((saved = await savedGame(page)) === null ||
         (before !== null && Buffer.compare(saved, before) === 0)) {
    if (Date.now() > end) {
      throw new Error(`no new save in IndexedDB; page errors: ${await pageErrors(page)}`);
    }
    await new Promise((r) => setTimeout(r, 50));
  }
  return saved;
}

test('a game in play is kept as soon as the page is hidden', async () => {
  const context = await site.browser.createBrowserContext();
  const page = await startGame(context);
  await setHidden(page, true);
  const saved = dumpState(site.dir, await nextSave(page));
  assert.equal(saved.size[0], STATE_BYTES);
  assert.equal(saved.game_pending[0], 1);
  assert.equal(saved.lives[0], 3);
  await context.close();
});

// The second save replaces the file that the first one wrote: the game played on
// between them (Space resumes it or fires), its rocks moved, and the file shows it.
test('the game is kept again each time the page is hidden', async () => {
  const context = await site.browser.createBrowserContext();
  const page = await startGame(context);
  await setHidden(page, true);
  const first = await nextSave(page);
  await setHidden(page, false);
  await press(page, 'Space');
  await new Promise((r) => setTimeout(r, 300));
  await setHidden(page, true);
  const second = dumpState(site.dir, await nextSave(page, first));
  assert.equal(second.size[0], STATE_BYTES);
  assert.equal(second.game_pending[0], 1);
  assert.deepEqual(await pageErrors(page), []);
  await context.close();
});

test('Escape on the title screen saves the run; Play again starts the next one', async () => {
  const context = await site.browser.createBrowserContext();
  const page = await startGame(context);
  await press(page, 'Escape');
  await expectContinue(page);
  await press(page, 'Escape');
  await waitFor(page, () => !document.getElementById('ended').hidden, 'Play again');
  assert.equal(dumpState(site.dir, await savedGame(page)).game_pending[0], 1);

  await reloadBy(page, () => page.click('#again'));
  await expectContinue(page);
  assert.equal(await page.$eval('#ended', (e) => e.hidden), true);
  await context.close();
});

// The files as an earlier page kept them, through Emscripten's IDBFS: a database named
// after the home folder, a record a file or folder in its store FILE_DATA, keyed by the
// path, the folders of a file with it. Records are given as {path: record}, a file's
// contents as an array of its bytes; the state file's as the signed bytes that the file
// system held of what the game wrote.
const OLD_STORE = 'FILE_DATA';
const FOLDER_MODE = 0o40755;
const FILE_MODE = 0o100644;

function oldRecords(state, recordings = {}, others = {}) {
  return {[STATE_PATH]: {mode: FILE_MODE, contents: Array.from(state), signed: true},
          ...recordingRecords(recordings, FOLDER_MODE), ...others};
}

// The records placed in the old way, on a page of the site's origin, which is returned.
async function placeOld(context, records) {
  const page = await context.newPage();
  await page.goto(`${site.url}/page.css`);
  await page.evaluate(async ({home, store, records}) => {
    const db = await new Promise((resolve, reject) => {
      const req = indexedDB.open(home, 21);
      req.onupgradeneeded = () => {
        req.result.createObjectStore(store).createIndex('timestamp', 'timestamp', {unique: false});
      };
      req.onsuccess = () => resolve(req.result);
      req.onerror = () => reject(req.error);
    });
    await new Promise((resolve, reject) => {
      const tx = db.transaction(store, 'readwrite');
      for (const [path, {contents, signed, ...record}] of Object.entries(records)) {
        const bytes = contents && {contents: (signed ? Int8Array : Uint8Array).from(contents)};
        tx.objectStore(store).put({timestamp: new Date(), ...record, ...bytes}, path);
      }
      tx.oncomplete = resolve;
      tx.onerror = () => reject(tx.error);
    });
    db.close();
  }, {home: HOME, store: OLD_STORE, records});
  return page;
}

// What the old way holds: {path: bytes (null for a folder)}, or null where there is no
// such database (which looking for does not make).
const oldFiles = (page) => page.evaluate(async ({home, store}) => {
  let made = false;
  const db = await new Promise((resolve, reject) => {
    const req = indexedDB.open(home);
    req.onupgradeneeded = () => {
      made = true;
      req.transaction.abort();
    };
    req.onsuccess = () => resolve(req.result);
    req.onerror = () => (made ? resolve(null) : reject(req.error));
  });
  if (!db) {
    return null;
  }
  const all = db.transaction(store).objectStore(store);
  const [paths, records] = await Promise.all(['getAllKeys', 'getAll'].map((call) =>
    new Promise((resolve) => { all[call]().onsuccess = (e) => resolve(e.target.result); })));
  db.close();
  return Object.fromEntries(paths.map((p, i) => [p, records[i].contents
    ? Array.from(new Uint8Array(records[i].contents.buffer)) : null]));
}, {home: HOME, store: OLD_STORE});

const keptState = async (page) => savedGame(page);
const oldState = async (page) => {
  assert.equal(await savedGame(page), null, 'a game moved from what could not be read');
  const bytes = (await oldFiles(page))?.[STATE_PATH];
  return bytes ? Uint8Array.from(bytes) : null;
};

// A saved game that the browser cannot read back (here a record that is no file nor
// folder, kept the page's way or the old way) is not written over by a run that started
// from nothing: the run plays, says that it will not be saved, and writes nothing.
for (const {kept, place, state} of [
  {kept: 'in the page\'s store', state: keptState,
   place: (context, still, broken) => placeSavedGame(context, site.url, still, broken)},
  {kept: 'the old way', state: oldState,
   place: (context, still, broken) => placeOld(context, oldRecords(still, {}, broken))},
]) {
  test(`a run whose saved game, kept ${kept}, could not be read never writes over it`, async () => {
    const context = await site.browser.createBrowserContext();
    const still = stillWorld(site.dir);
    const setup = await place(context, still, {[`${HOME}/.broken`]: {mode: 0}});
    const page = await openGame(context, site.url, {page: setup});
    await waitFor(page, () => /will not be saved/.test(document.getElementById('notice')
      ?.textContent) && !document.getElementById('notice').hidden, 'the page to say so');
    await awaitFrame(page, showsStart, 'the title screen');
    await press(page, 'Space');
    await awaitFrame(page, showsGame, 'a game frame');
    await setHidden(page, true);
    await setHidden(page, false);
    await awaitFrame(page, showsStart, 'the title screen');
    await press(page, 'Escape');
    await waitFor(page, () => !document.getElementById('ended').hidden, 'the end of the run');
    assert.match(await page.$eval('#saved', (e) => e.textContent), /not saved/);
    assert.deepEqual(await state(page), Uint8Array.from(still), 'the kept game changed');
    await context.close();
  });
}

// A game and its recordings that an earlier page kept the old way are moved into the
// page's store as the page first loads: the game waits as CONTINUE, its state file the
// same bytes, the recordings listed once the run has ended, and the old database gone.
// Once moved, the old way is never read again, whatever it holds.
test('a game kept the old way is moved into the page\'s store once', async () => {
  const context = await site.browser.createBrowserContext();
  const still = stillWorld(site.dir);
  const idle = readFileSync(path.join(SCRIPTS, 'idle.keys'));
  const recordings = {
    '20200101-000000-000.replay': makeRecording(site.dir, 5, idle, 'five.replay'),
    '20200102-000000-000.replay': makeRecording(site.dir, 6, idle, 'six.replay'),
  };
  const setup = await placeOld(context, oldRecords(still, recordings));
  const page = await openGame(context, site.url, {page: setup});
  await expectContinue(page);
  assert.deepEqual(await savedGame(page), Uint8Array.from(still), 'the state file moved');
  assert.deepEqual((await keptRecordings(page)).map((f) => [path.basename(f.path), f.bytes]),
                   Object.entries(recordings).map(([name, bytes]) => [name, Buffer.from(bytes)]));
  assert.equal(await oldFiles(page), null, 'the old database is left');

  // The moved game taken up, played and saved.
  await press(page, 'Space');
  await awaitFrame(page, showsGame, 'the moved game taken up');
  await press(page, 'ArrowLeft', 200);
  await leaveAndEnd(page);
  const listed = await page.evaluate(() => [...document.querySelectorAll('#games a')]
    .map((a) => a.download));
  for (const name of Object.keys(recordings)) {
    assert.ok(listed.includes(name), `${name} is not listed: ${listed}`);
  }
  const played = await savedGame(page);
  assert.notEqual(dumpState(site.dir, played).angle[0], dumpState(site.dir, still).angle[0],
                  'the turn is not in the saved game');

  // The old way holds a game again, as though an earlier page had kept it: it stays
  // unread.
  const again = oldRecords(still, {'20200103-000000-000.replay': recordings['20200101-000000-000.replay']});
  await (await placeOld(context, again)).close();
  await reloadBy(page, () => page.reload());
  await expectContinue(page);
  assert.deepEqual(await savedGame(page), played, 'the old game was read again');
  const names = (await keptRecordings(page)).map((f) => path.basename(f.path));
  assert.deepEqual(names.filter((n) => n.startsWith('2020')), Object.keys(recordings));
  assert.deepEqual(Object.keys(await oldFiles(page) ?? {}).sort(), Object.keys(again).sort(),
                   'the old database was touched');
  await context.close();
});

// Past the hundred recordings that the folder keeps, the game removes the oldest that
// is not among the best, and IndexedDB loses it too.
test('a recording that the game removes goes from IndexedDB too', async () => {
  const context = await site.browser.createBrowserContext();
  const bytes = makeRecording(site.dir, 5, readFileSync(path.join(SCRIPTS, 'idle.keys')),
                                  'five.replay');
  const names = Array.from({length: 100},
                           (_, i) => `20200101-000000-${String(i).padStart(3, '0')}.replay`);
  const records = Object.fromEntries(names.map((name) => [
    `${REPLAY_FOLDER}/${name}`, {mode: FILE_MODE, contents: Array.from(bytes)}]));
  const setup = await placeSavedGame(context, site.url, stillWorld(site.dir), records);
  const page = await openGame(context, site.url, {page: setup});
  await expectContinue(page);
  await press(page, 'Space');
  await awaitFrame(page, showsGame, 'the placed game taken up');
  await leaveAndEnd(page);
  const kept = (await keptRecordings(page)).map((f) => path.basename(f.path));
  assert.equal(kept.length, 100);
  assert.deepEqual(kept.slice(0, 99), names.slice(1), 'not the oldest removed');
  await context.close();
});

// The run's end says that the game is saved once IndexedDB has carried out the save,
// and not before: here another page of the site holds the store until it lets go.
test('the page says the game is saved only once IndexedDB holds it', async () => {
  const context = await site.browser.createBrowserContext();
  const page = await startGame(context);
  await press(page, 'Escape');
  await expectContinue(page);
  const holder = await context.newPage();
  await holder.goto(`${site.url}/page.css`);
  await holder.evaluate(async (kept) => {
    const db = await new Promise((resolve) => {
      indexedDB.open(kept.database).onsuccess = (e) => resolve(e.target.result);
    });
    const store = db.transaction(kept.store, 'readwrite').objectStore(kept.store);
    window.holding = true;
    const hold = () => {
      if (window.holding) {
        store.get('').onsuccess = hold;
      }
    };
    hold();
  }, KEPT);
  await page.bringToFront();
  await press(page, 'Escape');
  await new Promise((r) => setTimeout(r, 1000));
  assert.equal(await page.$eval('#ended', (e) => e.hidden), true, 'the end shown before the save');
  await holder.evaluate(() => { window.holding = false; });
  await waitFor(page, () => !document.getElementById('ended').hidden, 'the end of the run');
  assert.match(await page.$eval('#saved', (e) => e.textContent), /is saved/);
  assert.equal(dumpState(site.dir, await savedGame(page)).game_pending[0], 1);
  await context.close();
});

// The browser is asked to keep the site's storage, so that it does not throw the saved
// game away when its disk runs short.
test('the page asks the browser to keep its storage', async (t) => {
  if (ENGINE === 'webkit') {
    t.skip('WebKitGTK gives a page no navigator.storage, and runs the cases\' scripts after the page\'s own');
    return;
  }
  const context = await site.browser.createBrowserContext();
  const page = await openGame(context, site.url, {before: [() => {
    window.persistAsked = 0;
    const persist = navigator.storage.persist.bind(navigator.storage);
    navigator.storage.persist = () => {
      window.persistAsked += 1;
      return persist();
    };
  }]});
  assert.ok(await page.evaluate(() => window.persistAsked) > 0, 'persistent storage not asked for');
  await context.close();
});

// WebKit drops an IndexedDB transaction begun as its page closes; the page's copy in
// localStorage, made whenever it is hidden, brings the game back. Here the drop is
// made by hand, so that every engine shows the copy at work: put back when IndexedDB
// lacks the file or holds an older one, never over a newer one, and removed once used.
const UNSAVED = 'starshards-unsaved-files';
const copied = (page) => waitFor(page, (key) => localStorage.getItem(key) !== null,
                                     'the copy made as the page is hidden', {arg: UNSAVED});

test('the copy made when the page is hidden comes back when IndexedDB lost the game', async () => {
  const context = await site.browser.createBrowserContext();
  const page = await startGame(context);
  await press(page, 'ArrowLeft', 200);
  await hidePage(context, page);
  await copied(page);
  const copy = await page.evaluate((key) => JSON.parse(localStorage.getItem(key)), UNSAVED);
  assert.ok(copy.some((f) => f.path === STATE_PATH), 'the saved game is not in the copy');
  await page.close({runBeforeUnload: true});
  // The drop, once the page is gone and has written all it writes: the game's record
  // taken from IndexedDB, as WebKit leaves it.
  const next = await context.newPage();
  await next.goto(`${site.url}/page.css`);
  await next.evaluate(async ({kept, file}) => {
    const db = await new Promise((resolve) => {
      const req = indexedDB.open(kept.database);
      req.onsuccess = () => resolve(req.result);
    });
    await new Promise((resolve) => {
      const tx = db.transaction(kept.store, 'readwrite');
      tx.objectStore(kept.store).delete(file);
      tx.oncomplete = resolve;
    });
    db.close();
  }, {kept: KEPT, file: STATE_PATH});
  assert.equal(await savedGame(next), null);

  const again = await openGame(context, site.url, {page: next});
  await expectContinue(again);
  const saved = dumpState(site.dir, await savedGame(again));
  assert.equal(saved.game_pending[0], 1);
  assert.notEqual(saved.angle[0], 90, 'the turn made before the page was hidden is lost');
  assert.equal(await again.evaluate((key) => localStorage.getItem(key), UNSAVED), null,
               'the copy was kept after use');
  await context.close();
});

test('an older copy does not overwrite a game saved after it', async () => {
  const context = await site.browser.createBrowserContext();
  const page = await startGame(context);
  const show = await hidePage(context, page);
  await copied(page);
  const copy = await page.evaluate((key) => localStorage.getItem(key), UNSAVED);
  await show();
  // The hidden page left the game for the title screen; it is taken up again and played
  // on, and the run ended and saved: the copy is older than the game.
  await expectContinue(page);
  await press(page, 'Space');
  await awaitFrame(page, showsGame, 'the game taken up again');
  await press(page, 'ArrowLeft', 200);
  await leaveAndEnd(page);
  const ended = dumpState(site.dir, await savedGame(page));
  assert.notEqual(ended.angle[0], 90, 'the turn is not in the saved game');
  await page.evaluate(([key, value]) => localStorage.setItem(key, value), [UNSAVED, copy]);

  await reloadBy(page, () => page.reload());
  await expectContinue(page);
  const saved = dumpState(site.dir, await savedGame(page));
  assert.equal(saved.angle[0], ended.angle[0], 'the older copy replaced the saved game');
  await context.close();
});
