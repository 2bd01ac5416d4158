// The page around the game: the frame at the largest whole-number scale that fits the
// window, centred on black, its pixels kept sharp; the fullscreen button; the site
// needing nothing but its own folder; clicks on the scaled frame.
import {test} from 'node:test';
import assert from 'node:assert/strict';
import {networkInterfaces} from 'node:os';
import * as web from './harness.mjs';

const site = web.useBrowser();

const canvasBox = (page) => page.$eval('#canvas', (c) => {
  const r = c.getBoundingClientRect();
  return {x: r.x, y: r.y, w: r.width, h: r.height,
          rendering: getComputedStyle(c).imageRendering,
          background: getComputedStyle(document.getElementById('stage')).backgroundColor};
});

test('the frame takes the largest whole-number scale that fits the window, centred', async () => {
  const page = await web.openGame(site.browser, site.url);
  const sizes = [
    {w: 1920, h: 1080, k: 4},
    {w: 1280, h: 960, k: 4},
    {w: 1279, h: 960, k: 3},
    {w: 1000, h: 700, k: 2},
    {w: 640, h: 479, k: 1},
    {w: 200, h: 150, k: 1},
  ];
  // MiniBrowser's window, with its toolbar, is never narrower than 447 pixels.
  for (const {w, h, k} of sizes.filter(({w}) => web.ENGINE !== 'webkit' || w >= 447)) {
    await page.setViewport({width: w, height: h});
    await web.waitFor(page, (k) => document.getElementById('canvas')
      .getBoundingClientRect().width === 320 * k, `scale ${k} at ${w} x ${h}`, {arg: k});
    const box = await canvasBox(page);
    assert.deepEqual([box.w, box.h], [320 * k, 240 * k], `the frame at ${w} x ${h}`);
    if (k > 1 || (w >= 320 && h >= 240)) {
      assert.equal(box.x, (w - box.w) / 2, `not centred across at ${w} x ${h}`);
      assert.equal(box.y, (h - box.h) / 2, `not centred down at ${w} x ${h}`);
    }
    assert.equal(box.rendering, 'pixelated');
    assert.equal(box.background, 'rgb(0, 0, 0)');
  }
  await page.close();
});

test('the fullscreen button puts the frame alone on the screen, at its scale', async () => {
  const page = await web.openGame(site.browser, site.url);
  await page.click('#fullscreen');
  await web.waitFor(page, () => document.fullscreenElement?.id === 'stage', 'fullscreen');
  const {w, h} = await page.evaluate(() => ({w: innerWidth, h: innerHeight}));
  const k = Math.max(1, Math.floor(Math.min(w / 320, h / 240)));
  await web.waitFor(page, (k) => document.getElementById('canvas')
    .getBoundingClientRect().width === 320 * k, `scale ${k} in fullscreen`, {arg: k});
  // The button gave the keys back to the game: Space still starts it.
  await web.press(page, 'Space');
  await web.awaitFrame(page, web.showsGame, 'a game frame');
  await page.close();
});

test('the page loads nothing from outside its own folder', async () => {
  const page = await site.browser.newPage();
  const requests = web.watchRequests(page);
  await web.openGame(site.browser, site.url, {page});
  await web.press(page, 'Space');
  await web.waitFor(page, () => Module.music?.currentTime > 0, 'the music to play');
  const asked = await requests();
  assert.ok(asked.some((u) => u.endsWith('/starshards.wasm')), `no game among ${asked}`);
  const outside = asked.filter((u) => {
    const url = new URL(u);
    return !['data:', 'blob:'].includes(url.protocol) && url.origin !== site.url;
  });
  assert.deepEqual(outside, []);
  await page.close();
});

// Clicks on the scaled canvas land on the frame's own coordinates: START and CONTINUE
// at three times their size. The still world waits as CONTINUE; START drops it.
const clickCases = [
  {word: 'CONTINUE', box: web.CONTINUE_BOX, lives: 4, level: 7},
  {word: 'START', box: web.START_BOX, lives: 3, level: 1},
];
for (const {word, box, lives, level} of clickCases) {
  test(`a click on ${word} at three times the size goes to its game`, async () => {
    const context = await site.browser.createBrowserContext();
    const still = web.stillWorld(site.dir);
    const page = await web.openGame(context, site.url,
                                    {page: await web.placeSavedGame(context, site.url, still)});
    await page.setViewport({width: 1000, height: 760});
    await web.awaitFrame(page, web.showsContinue, 'CONTINUE for the placed game');
    const frame = await page.$eval('#canvas', (c) => {
      const r = c.getBoundingClientRect();
      return {x: r.x, y: r.y, k: r.width / 320};
    });
    assert.equal(frame.k, 3);
    const [x0, y0, x1, y1] = box;
    await page.mouse.click(frame.x + frame.k * (x0 + x1) / 2, frame.y + frame.k * (y0 + y1) / 2);
    await web.awaitFrame(page, web.showsGame, 'a game frame');
    await web.press(page, 'Escape');
    await web.awaitFrame(page, web.showsContinue, 'the title screen');
    await web.press(page, 'Escape');
    await web.waitFor(page, () => !document.getElementById('ended').hidden, 'the end of the run');
    const saved = web.dumpState(site.dir, await web.savedGame(page));
    assert.deepEqual([saved.lives[0], saved.level[0]], [lives, level]);
    await context.close();
  });
}

// Served over plain http from an address other than the machine's own, the page is
// not secure, and no engine gives it the audio worklets the module player runs in:
// the game still starts and plays, without music. The machine's first address that is
// not a loopback one stands for such a server.
const outsideAddress = Object.values(networkInterfaces()).flat()
  .find((a) => a.family === 'IPv4' && !a.internal)?.address;

test('a page that is not secure plays without music', async (t) => {
  if (!outsideAddress) {
    t.skip('this machine has no address but its loopback one');
    return;
  }
  const server = await web.serve(web.siteDir(), outsideAddress);
  try {
    const page = await web.openGame(site.browser, server.url);
    assert.equal(await page.evaluate(() => isSecureContext), false);
    await web.awaitFrame(page, web.showsStart, 'the title screen');
    await web.press(page, 'Space');
    await web.awaitFrame(page, web.showsGame, 'a game frame');
    assert.equal(await page.evaluate(() => Module.music ?? null), null);
    assert.deepEqual(await web.pageErrors(page), []);
    await page.close();
  } finally {
    server.close();
  }
});
