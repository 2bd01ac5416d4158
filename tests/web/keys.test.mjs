// engines: chromium
// The keyboard as a browser delivers it: a key held down comes with the browser's own
// repeats, which the game takes for no fresh press, as the desktop's SDL sends none;
// and the page keeps only the game's keys, every other one going on to the browser.
// Chromium's: the repeats are sent through the DevTools protocol (Input.dispatchKeyEvent
// with autoRepeat), the one way to make them.
import {test} from 'node:test';
import assert from 'node:assert/strict';
import {awaitFrame, openGame, press, useBrowser, waitFor} from './harness.mjs';
import {showsContinue, showsStart} from './images.mjs';
import {playStillWorld, savedGame} from './storage.mjs';
import {dumpState} from './native.mjs';
import {holdKey, sendKey} from './keyboard.mjs';

const site = useBrowser();

const steps = (page) => page.evaluate(() => Module._web_steps_run());

test('Space held down fires one shot, however often the browser repeats it', async () => {
  const context = await site.browser.createBrowserContext();
  const {page, start} = await playStillWorld(context, site);
  // A shot lives 0.6 s: every shot of the hold is still in flight at the Escape.
  const repeats = await holdKey(page, 'Space', 450);
  await press(page, 'Escape', 30);
  await awaitFrame(page, showsContinue, 'CONTINUE on the title screen');
  await press(page, 'Escape');
  await waitFor(page, () => !document.getElementById('ended').hidden, 'the end of the run');
  const saved = dumpState(site.dir, await savedGame(page));
  const inFlight = [0, 1, 2].filter((i) => saved[`bullet${i}`][0] > 0).length;
  assert.ok(repeats >= 5, `only ${repeats} repeats sent`);
  assert.equal(inFlight, 1, `${inFlight} shots in flight after one press`);
  assert.equal(saved.score[0], start.score[0], 'a shot hit a rock');
  await context.close();
});

test('Escape held down in a game goes to the title screen, where the run goes on', async () => {
  const context = await site.browser.createBrowserContext();
  const {page} = await playStillWorld(context, site);
  await holdKey(page, 'Escape', 600);
  await awaitFrame(page, showsContinue, 'CONTINUE on the title screen');
  const before = await steps(page);
  await new Promise((r) => setTimeout(r, 300));
  assert.ok(await steps(page) > before, 'the run stopped');
  assert.equal(await page.$eval('#ended', (e) => e.hidden), true, 'the run ended');
  await context.close();
});

// Whether each key's press was cancelled, read once every listener has had it.
function watchKeys() {
  window.keysSeen = {};
  addEventListener('keydown', (e) => {
    setTimeout(() => { window.keysSeen[e.code] = e.defaultPrevented; });
  }, {capture: true});
}

test('the page cancels the game\'s keys alone; the rest are the browser\'s', async () => {
  const context = await site.browser.createBrowserContext();
  const page = await openGame(context, site.url, {before: [watchKeys]});
  await awaitFrame(page, showsStart, 'the title screen');
  const browserKeys = ['KeyA', 'F11', 'Tab'];
  const gameKeys = ['ArrowLeft', 'ArrowDown', 'ArrowUp', 'ShiftLeft'];
  for (const code of [...browserKeys, ...gameKeys]) {
    await sendKey(page, code, 'down');
    await sendKey(page, code, 'up');
  }
  // F11 puts the browser in fullscreen, after which the keys can come late.
  await waitFor(page, (n) => Object.keys(window.keysSeen).length === n, 'every key',
                    {arg: browserKeys.length + gameKeys.length});
  const seen = await page.evaluate(() => window.keysSeen);
  for (const code of browserKeys) {
    assert.equal(seen[code], false, `${code} was cancelled`);
  }
  for (const code of gameKeys) {
    assert.equal(seen[code], true, `${code} was left to the page`);
  }
  // Tab moved on to the page's first button, and F5 reloads the page.
  assert.equal(await page.evaluate(() => document.activeElement?.id), 'fullscreen');
  await Promise.all([page.waitForNavigation({timeout: 5000}), sendKey(page, 'F5', 'down')]);
  await sendKey(page, 'F5', 'up');
  await context.close();
});
