// The player turns away from the page: a game in play goes to the title screen and
// waits there as CONTINUE, as on the desktop when the window loses the focus, whether
// the page loses the focus or is hidden (another tab in front); while it is hidden the
// effects and the music pause, and they go on when it is shown again.
import {test} from 'node:test';
import assert from 'node:assert/strict';
import {awaitFrame, canvasPixels, hidePage, pageErrors, useBrowser, waitFor} from './harness.mjs';
import {showsContinue} from './images.mjs';
import {playStillWorld} from './storage.mjs';

const site = useBrowser();

const audioState = (page) => page.evaluate(() => Module.music.context.state);
const musicTime = (page) => page.evaluate(() => Module.music.currentTime);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

test('a lost focus during play goes to the title screen, where it is nothing', async () => {
  const context = await site.browser.createBrowserContext();
  const {page} = await playStillWorld(context, site);
  // The page's window loses the focus but stays in view (the browser's own bar, another
  // window beside it): only the blur.
  const blur = () => page.evaluate(() => window.dispatchEvent(new FocusEvent('blur')));
  await blur();
  await awaitFrame(page, showsContinue, 'CONTINUE on the title screen');
  await blur();
  await sleep(300);
  assert.ok(showsContinue(await canvasPixels(page)), 'the title screen was left');
  assert.equal(await page.$eval('#ended', (e) => e.hidden), true, 'the run ended');
  await context.close();
});

test('a hidden page leaves the game and pauses the sound until it is shown', async () => {
  const context = await site.browser.createBrowserContext();
  const {page} = await playStillWorld(context, site);
  await waitFor(page, () => Module.music?.currentTime > 0, 'the music to play');
  assert.equal(await audioState(page), 'running');

  const show = await hidePage(context, page);
  await waitFor(page, () => document.hidden, 'the page hidden');
  await waitFor(page, () => Module.music.context.state === 'suspended', 'the sound paused',
                    {timeout: 3000});
  const t0 = await musicTime(page);
  await sleep(500);
  assert.ok(Math.abs(await musicTime(page) - t0) < 0.05, 'the music played on in a hidden page');

  await show();
  await waitFor(page, () => Module.music.context.state === 'running', 'the sound again');
  await awaitFrame(page, showsContinue, 'CONTINUE on the title screen');
  // WebKit's context says it runs some tenths of a second before its time moves on.
  const t1 = await musicTime(page);
  await waitFor(page, (t1) => Module.music.currentTime > t1 + 0.2, 'the music to go on',
                    {timeout: 3000, arg: t1});
  assert.deepEqual(await pageErrors(page), []);
  await context.close();
});
