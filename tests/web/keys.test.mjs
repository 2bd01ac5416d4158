// The keyboard as a browser delivers it: a key held down comes with the browser's own
// repeats, which the game takes for no fresh press, as the desktop's SDL sends none.
// Chromium's: the repeats are sent through the DevTools protocol (Input.dispatchKeyEvent
// with autoRepeat), the one way to make them.
import {test} from 'node:test';
import assert from 'node:assert/strict';
import * as web from './harness.mjs';

const site = web.useBrowser();

async function playStillWorld(context) {
  const still = web.stillWorld(site.dir);
  const page = await web.openGame(context, site.url,
                                  {page: await web.placeSavedGame(context, site.url, still)});
  await web.awaitFrame(page, web.showsContinue, 'CONTINUE for the placed game');
  await web.press(page, 'Space');
  await web.awaitFrame(page, web.showsGame, 'a game frame');
  return {page, start: web.dumpState(site.dir, still)};
}

const steps = (page) => page.evaluate(() => Module._web_steps_run());

test('Space held down fires one shot, however often the browser repeats it', async () => {
  const context = await site.browser.createBrowserContext();
  const {page, start} = await playStillWorld(context);
  // A shot lives 0.6 s: every shot of the hold is still in flight at the Escape.
  const repeats = await web.holdKey(page, 'Space', 450);
  await web.press(page, 'Escape', 30);
  await web.awaitFrame(page, web.showsContinue, 'CONTINUE on the title screen');
  await web.press(page, 'Escape');
  await web.waitFor(page, () => !document.getElementById('ended').hidden, 'the end of the run');
  const saved = web.dumpState(site.dir, await web.savedGame(page));
  const inFlight = [0, 1, 2].filter((i) => saved[`bullet${i}`][0] > 0).length;
  assert.ok(repeats >= 5, `only ${repeats} repeats sent`);
  assert.equal(inFlight, 1, `${inFlight} shots in flight after one press`);
  assert.equal(saved.score[0], start.score[0], 'a shot hit a rock');
  await context.close();
});

test('Escape held down in a game goes to the title screen, where the run goes on', async () => {
  const context = await site.browser.createBrowserContext();
  const {page} = await playStillWorld(context);
  await web.holdKey(page, 'Escape', 600);
  await web.awaitFrame(page, web.showsContinue, 'CONTINUE on the title screen');
  const before = await steps(page);
  await new Promise((r) => setTimeout(r, 300));
  assert.ok(await steps(page) > before, 'the run stopped');
  assert.equal(await page.$eval('#ended', (e) => e.hidden), true, 'the run ended');
  await context.close();
});
