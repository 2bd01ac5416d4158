// The saved game in the browser: the same state file, kept in IndexedDB, restored at
// start, saved when the run ends and whenever the page is hidden, reloaded or closed.
// Each case has a browser context of its own, so its own empty IndexedDB.
import {test} from 'node:test';
import assert from 'node:assert/strict';
import * as web from './harness.mjs';

const site = web.useBrowser();

// A new game started and left running.
async function startGame(context) {
  const page = await web.openGame(context, site.url);
  await web.awaitFrame(page, web.showsStart, 'the title screen');
  await web.press(page, 'Space');
  await web.awaitFrame(page, web.showsGame, 'a game frame');
  return page;
}

async function expectContinue(page) {
  await web.awaitFrame(page, web.showsContinue, 'CONTINUE for the saved game');
}

test('a game left on the title screen survives a reload of the page', async () => {
  const context = await site.browser.createBrowserContext();
  const page = await startGame(context);
  await web.press(page, 'Escape');
  await expectContinue(page);
  assert.equal(await web.savedGame(page), null, 'saved before the page was left');

  await page.reload();
  await web.waitFor(page, web.firstFrameShown, 'the first frame after the reload');
  await expectContinue(page);
  const saved = web.dumpState(site.dir, await web.savedGame(page));
  assert.equal(saved.size[0], web.STATE_BYTES);
  assert.equal(saved.game_pending[0], 1);
  await context.close();
});

test('a game in play is kept when the page is closed', async () => {
  const context = await site.browser.createBrowserContext();
  const page = await startGame(context);
  await web.press(page, 'ArrowLeft', 200);
  await page.close({runBeforeUnload: true});
  await new Promise((r) => setTimeout(r, 500));

  const again = await web.openGame(context, site.url);
  await expectContinue(again);
  const saved = web.dumpState(site.dir, await web.savedGame(again));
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
  while ((saved = await web.savedGame(page)) === null ||
         (before !== null && Buffer.compare(saved, before) === 0)) {
    if (Date.now() > end) {
      throw new Error(`no new save in IndexedDB; page errors: ${await web.pageErrors(page)}`);
    }
    await new Promise((r) => setTimeout(r, 50));
  }
  return saved;
}

test('a game in play is kept as soon as the page is hidden', async () => {
  const context = await site.browser.createBrowserContext();
  const page = await startGame(context);
  await setHidden(page, true);
  const saved = web.dumpState(site.dir, await nextSave(page));
  assert.equal(saved.size[0], web.STATE_BYTES);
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
  await web.press(page, 'Space');
  await new Promise((r) => setTimeout(r, 300));
  await setHidden(page, true);
  const second = web.dumpState(site.dir, await nextSave(page, first));
  assert.equal(second.size[0], web.STATE_BYTES);
  assert.equal(second.game_pending[0], 1);
  assert.deepEqual(await web.pageErrors(page), []);
  await context.close();
});

test('Escape on the title screen saves the run; Play again starts the next one', async () => {
  const context = await site.browser.createBrowserContext();
  const page = await startGame(context);
  await web.press(page, 'Escape');
  await expectContinue(page);
  await web.press(page, 'Escape');
  await web.waitFor(page, () => !document.getElementById('ended').hidden, 'Play again');
  assert.equal(web.dumpState(site.dir, await web.savedGame(page)).game_pending[0], 1);

  await web.reloadBy(page, () => page.click('#again'));
  await expectContinue(page);
  assert.equal(await page.$eval('#ended', (e) => e.hidden), true);
  await context.close();
});

// A saved game that the browser cannot read back (here a record of the file system that
// is no file nor folder makes the read fail) is not written over by a run that started
// from nothing: the run plays, says that it will not be saved, and writes nothing.
test('a run whose saved game could not be read never writes over it', async () => {
  const context = await site.browser.createBrowserContext();
  const still = web.stillWorld(site.dir);
  const setup = await web.placeSavedGame(context, site.url, still,
                                         {[`${web.HOME}/.broken`]: {mode: 0}});
  const page = await web.openGame(context, site.url, {page: setup});
  await web.waitFor(page, () => /will not be saved/.test(document.getElementById('notice')
    ?.textContent) && !document.getElementById('notice').hidden, 'the page to say so');
  await web.awaitFrame(page, web.showsStart, 'the title screen');
  await web.press(page, 'Space');
  await web.awaitFrame(page, web.showsGame, 'a game frame');
  await setHidden(page, true);
  await setHidden(page, false);
  await web.awaitFrame(page, web.showsStart, 'the title screen');
  await web.press(page, 'Escape');
  await web.waitFor(page, () => !document.getElementById('ended').hidden, 'the end of the run');
  assert.match(await page.$eval('#saved', (e) => e.textContent), /not saved/);
  assert.deepEqual(await web.savedGame(page), Uint8Array.from(still), 'the kept game changed');
  await context.close();
});

// The browser is asked to keep the site's storage, so that it does not throw the saved
// game away when its disk runs short.
test('the page asks the browser to keep its storage', async (t) => {
  if (web.ENGINE === 'webkit') {
    t.skip('WebKitGTK gives a page no navigator.storage, and runs the cases\' scripts after the page\'s own');
    return;
  }
  const context = await site.browser.createBrowserContext();
  const page = await web.openGame(context, site.url, {before: [() => {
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
const copied = (page) => web.waitFor(page, (key) => localStorage.getItem(key) !== null,
                                     'the copy made as the page is hidden', {arg: UNSAVED});

test('the copy made when the page is hidden comes back when IndexedDB lost the game', async () => {
  const context = await site.browser.createBrowserContext();
  const page = await startGame(context);
  await web.press(page, 'ArrowLeft', 200);
  await web.hidePage(context, page);
  await copied(page);
  const copy = await page.evaluate((key) => JSON.parse(localStorage.getItem(key)), UNSAVED);
  assert.ok(copy.some((f) => f.path === web.STATE_PATH), 'the saved game is not in the copy');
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
  }, {kept: web.KEPT, file: web.STATE_PATH});
  assert.equal(await web.savedGame(next), null);

  const again = await web.openGame(context, site.url, {page: next});
  await expectContinue(again);
  const saved = web.dumpState(site.dir, await web.savedGame(again));
  assert.equal(saved.game_pending[0], 1);
  assert.notEqual(saved.angle[0], 90, 'the turn made before the page was hidden is lost');
  assert.equal(await again.evaluate((key) => localStorage.getItem(key), UNSAVED), null,
               'the copy was kept after use');
  await context.close();
});

test('an older copy does not overwrite a game saved after it', async () => {
  const context = await site.browser.createBrowserContext();
  const page = await startGame(context);
  const show = await web.hidePage(context, page);
  await copied(page);
  const copy = await page.evaluate((key) => localStorage.getItem(key), UNSAVED);
  await show();
  // The hidden page left the game for the title screen; it is taken up again and played
  // on, and the run ended and saved: the copy is older than the game.
  await expectContinue(page);
  await web.press(page, 'Space');
  await web.awaitFrame(page, web.showsGame, 'the game taken up again');
  await web.press(page, 'ArrowLeft', 200);
  await web.press(page, 'Escape');
  await expectContinue(page);
  await web.press(page, 'Escape');
  await web.waitFor(page, () => !document.getElementById('ended').hidden, 'the end of the run');
  const ended = web.dumpState(site.dir, await web.savedGame(page));
  assert.notEqual(ended.angle[0], 90, 'the turn is not in the saved game');
  await page.evaluate(([key, value]) => localStorage.setItem(key, value), [UNSAVED, copy]);

  await web.reloadBy(page, () => page.reload());
  await expectContinue(page);
  const saved = web.dumpState(site.dir, await web.savedGame(page));
  assert.equal(saved.angle[0], ended.angle[0], 'the older copy replaced the saved game');
  await context.close();
});
