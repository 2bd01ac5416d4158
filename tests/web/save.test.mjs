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
  await web.waitFor(page, () => performance.getEntriesByName('starshards-first-frame').length > 0,
                    'the first frame after the reload');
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

test('a game in play is kept as soon as the page is hidden', async () => {
  const context = await site.browser.createBrowserContext();
  const page = await startGame(context);
  await page.evaluate(() => {
    Object.defineProperty(document, 'hidden', {value: true, configurable: true});
    Object.defineProperty(document, 'visibilityState', {value: 'hidden', configurable: true});
    document.dispatchEvent(new Event('visibilitychange'));
  });
  await web.waitFor(page, async () => {
    const db = await new Promise((resolve) => {
      const req = indexedDB.open('/home/web_user');
      req.onsuccess = () => resolve(req.result);
    });
    const n = await new Promise((resolve) => {
      const req = db.transaction('FILE_DATA').objectStore('FILE_DATA').count();
      req.onsuccess = () => resolve(req.result);
    });
    db.close();
    return n > 0;
  }, 'the game in IndexedDB');
  const saved = web.dumpState(site.dir, await web.savedGame(page));
  assert.equal(saved.size[0], web.STATE_BYTES);
  assert.equal(saved.game_pending[0], 1);
  assert.equal(saved.lives[0], 3);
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
