// The page around the game: the frame at the largest whole-number scale that fits the
// window, centred on black, each of its pixels a square of whole device pixels at any
// device pixel ratio; the fullscreen button; the site
// needing nothing but its own folder; clicks on the scaled frame.
import {test} from 'node:test';
import assert from 'node:assert/strict';
import {readdirSync} from 'node:fs';
import path from 'node:path';
import {networkInterfaces} from 'node:os';
import {awaitFrame, canvasPixels, openGame, pageErrors, press, useBrowser, waitFor,
        watchRequests} from './harness.mjs';
import {ENGINE} from './engines.mjs';
import {serve, siteDir} from './server.mjs';
import {CONTINUE_BOX, decodePng, showsContinue, showsGame, showsStart,
        START_BOX} from './images.mjs';
import {placeSavedGame, savedGame} from './storage.mjs';
import {dumpState, stillWorld} from './native.mjs';

const site = useBrowser();

const canvasBox = (page) => page.$eval('#canvas', (c) => {
  const r = c.getBoundingClientRect();
  return {x: r.x, y: r.y, w: r.width, h: r.height,
          rendering: getComputedStyle(c).imageRendering,
          background: getComputedStyle(document.getElementById('stage')).backgroundColor};
});

test('the frame takes the largest whole-number scale that fits the window, centred', async () => {
  const page = await openGame(site.browser, site.url);
  const sizes = [
    {w: 1920, h: 1080, k: 4},
    {w: 1280, h: 960, k: 4},
    {w: 1279, h: 960, k: 3},
    {w: 1000, h: 700, k: 2},
    {w: 640, h: 479, k: 1},
    {w: 200, h: 150, k: 1},
  ];
  // MiniBrowser's window, with its toolbar, is never narrower than 447 pixels.
  for (const {w, h, k} of sizes.filter(({w}) => ENGINE !== 'webkit' || w >= 447)) {
    await page.setViewport({width: w, height: h});
    // The fit follows the resize: wait for its scale and, where it can be centred, its place.
    await waitFor(page, ([k, w, h]) => {
      const r = document.getElementById('canvas').getBoundingClientRect();
      return r.width === 320 * k && (w < 320 * k || Math.abs(r.x - (w - r.width) / 2) <= 0.5) &&
             (h < 240 * k || Math.abs(r.y - (h - r.height) / 2) <= 0.5);
    }, `scale ${k} at ${w} x ${h}`, {arg: [k, w, h]});
    const box = await canvasBox(page);
    assert.deepEqual([box.w, box.h], [320 * k, 240 * k], `the frame at ${w} x ${h}`);
    // Centred to the nearest whole pixel, where its pixels are sharp.
    if (k > 1 || (w >= 320 && h >= 240)) {
      assert.ok(Number.isInteger(box.x) && Math.abs(box.x - (w - box.w) / 2) <= 0.5,
                `not centred across at ${w} x ${h}: ${box.x}`);
      assert.ok(Number.isInteger(box.y) && Math.abs(box.y - (h - box.h) / 2) <= 0.5,
                `not centred down at ${w} x ${h}: ${box.y}`);
    }
    assert.equal(box.rendering, 'pixelated');
    assert.equal(box.background, 'rgb(0, 0, 0)');
  }
  await page.close();
});

// At any device pixel ratio each pixel of the frame is a k x k square of the display's
// own pixels, k the largest whole number at which the frame fits: read back from a
// screenshot (in device pixels), every block is one colour, the canvas's own. The ratio
// changes under the page, as at a zoom or on another monitor, and the frame fits again.
// Chromium's emulation of a ratio sends no change of the resolution's media query, so
// each ratio comes with a window of another size, whose resize fits the frame.
test('at every device pixel ratio each pixel is a square of whole device pixels', async (t) => {
  if (ENGINE === 'webkit') {
    t.skip('WebKitWebDriver sets no device pixel ratio');
    return;
  }
  const context = await site.browser.createBrowserContext();
  const still = stillWorld(site.dir);
  const page = await openGame(context, site.url,
                                  {page: await placeSavedGame(context, site.url, still)});
  await awaitFrame(page, showsContinue, 'CONTINUE for the placed game');
  await press(page, 'Space');
  const shown = await awaitFrame(page, showsGame, 'a game frame');
  const frame = Buffer.from(shown.buffer, shown.byteOffset, shown.byteLength);
  const windows = [[1000, 700, 1], [1001, 700, 1.25], [900, 640, 1.5], [1000, 701, 2],
                   [844, 390, 2.625], [1000, 700, 3]];
  for (const [w, h, ratio] of windows) {
    await page.setViewport({width: w, height: h, deviceScaleFactor: ratio});
    const k = Math.floor(Math.min(Math.floor(w * ratio) / 320, Math.floor(h * ratio) / 240));
    await waitFor(page, ([k, ratio]) => Math.abs(document.getElementById('canvas')
      .getBoundingClientRect().width * ratio - 320 * k) < 0.05, `scale ${k} at ratio ${ratio}`,
                      {arg: [k, ratio]});
    const box = await page.$eval('#canvas', (c) => c.getBoundingClientRect().toJSON());
    const shot = decodePng(Buffer.from(await page.screenshot()));
    const [x0, y0] = [Math.round(box.x * ratio), Math.round(box.y * ratio)];
    const at = (x, y) => shot.rgba.readUInt32BE(4 * (y * shot.width + x));
    let wrong = 0;
    let first = null;
    for (let y = 0; y < 240 * k; y++) {
      for (let x = 0; x < 320 * k; x++) {
        const i = 4 * (Math.floor(y / k) * 320 + Math.floor(x / k));
        if (at(x0 + x, y0 + y) !== frame.readUInt32BE(i)) {
          wrong += 1;
          first ??= [x, y];
        }
      }
    }
    assert.equal(wrong, 0, `at ratio ${ratio}, scale ${k}: ${wrong} device pixels off their ` +
                           `game pixel's colour, the first at ${first} in the frame`);
  }
  await context.close();
});

test('the fullscreen button puts the frame alone on the screen, at its scale', async () => {
  const page = await openGame(site.browser, site.url);
  await page.click('#fullscreen');
  await waitFor(page, () => document.fullscreenElement?.id === 'stage', 'fullscreen');
  const {w, h} = await page.evaluate(() => ({w: innerWidth, h: innerHeight}));
  const k = Math.max(1, Math.floor(Math.min(w / 320, h / 240)));
  await waitFor(page, (k) => document.getElementById('canvas')
    .getBoundingClientRect().width === 320 * k, `scale ${k} in fullscreen`, {arg: k});
  // The button gave the keys back to the game: Space still starts it.
  await press(page, 'Space');
  await awaitFrame(page, showsGame, 'a game frame');
  await page.close();
});

test('the page loads nothing from outside its own folder', async () => {
  const page = await site.browser.newPage();
  const requests = watchRequests(page);
  await openGame(site.browser, site.url, {page});
  await press(page, 'Space');
  await waitFor(page, () => Module.music?.currentTime > 0, 'the music to play');
  const asked = await requests();
  assert.ok(asked.some((u) => u.endsWith('/starshards.wasm')), `no game among ${asked}`);
  const outside = asked.filter((u) => {
    const url = new URL(u);
    return !['data:', 'blob:'].includes(url.protocol) && url.origin !== site.url;
  });
  assert.deepEqual(outside, []);
  await page.close();
});

// The folder to publish is the site alone: every file in it is one the page loads, so
// nothing of the build (its cache, with this machine's paths, or its libraries) is there.
test('the site folder holds only the files the page loads', async () => {
  const page = await openGame(site.browser, site.url);
  await press(page, 'Space');
  await waitFor(page, () => Module.music?.currentTime > 0, 'the music to play');
  const sent = new Set(site.server.sent.map((name) => name.slice(1)));
  const unsent = readdirSync(siteDir(), {recursive: true, withFileTypes: true})
    .filter((e) => !e.isDirectory())
    .map((e) => path.relative(siteDir(), path.join(e.parentPath ?? e.path, e.name)))
    .filter((name) => !sent.has(name));
  assert.deepEqual(unsent, [], 'files the page never loads');
  await page.close();
});

// The still world placed and waiting as CONTINUE, the frame at three times its size;
// returns the page and where on it the middle of a box of the frame is.
async function stillWorldAtThreeTimes(context) {
  const still = stillWorld(site.dir);
  const page = await openGame(context, site.url,
                                  {page: await placeSavedGame(context, site.url, still)});
  await page.setViewport({width: 1000, height: 760});
  await awaitFrame(page, showsContinue, 'CONTINUE for the placed game');
  const frame = await page.$eval('#canvas', (c) => {
    const r = c.getBoundingClientRect();
    return {x: r.x, y: r.y, k: r.width / 320};
  });
  assert.equal(frame.k, 3);
  const middle = ([x0, y0, x1, y1]) => [frame.x + frame.k * (x0 + x1) / 2,
                                        frame.y + frame.k * (y0 + y1) / 2];
  return {page, middle};
}

// From a game frame: back to the title screen, the end of the run, and the lives and
// level of the game it saved.
async function livesAndLevelSaved(page) {
  await awaitFrame(page, showsGame, 'a game frame');
  await press(page, 'Escape');
  await awaitFrame(page, showsContinue, 'the title screen');
  await press(page, 'Escape');
  await waitFor(page, () => !document.getElementById('ended').hidden, 'the end of the run');
  const saved = dumpState(site.dir, await savedGame(page));
  return [saved.lives[0], saved.level[0]];
}

// Clicks on the scaled canvas land on the frame's own coordinates: START and CONTINUE
// at three times their size. The still world waits as CONTINUE; START drops it.
const clickCases = [
  {word: 'CONTINUE', box: CONTINUE_BOX, lives: 4, level: 7},
  {word: 'START', box: START_BOX, lives: 3, level: 1},
];
for (const {word, box, lives, level} of clickCases) {
  test(`a click on ${word} at three times the size goes to its game`, async () => {
    const context = await site.browser.createBrowserContext();
    const {page, middle} = await stillWorldAtThreeTimes(context);
    await page.mouse.click(...middle(box));
    assert.deepEqual(await livesAndLevelSaved(page), [lives, level]);
    await context.close();
  });
}

// The wheel comes to the game as mouse buttons 4 and 5: a turn of it over START is no
// click, and the game waiting as CONTINUE is still the one that Space resumes.
test('the wheel turned over START keeps the waiting game', async () => {
  const context = await site.browser.createBrowserContext();
  const {page, middle} = await stillWorldAtThreeTimes(context);
  await page.mouse.move(...middle(START_BOX));
  for (const deltaY of [-120, 120, -120]) {
    await page.mouse.wheel({deltaY});
  }
  await new Promise((r) => setTimeout(r, 300));
  const title = await canvasPixels(page);
  assert.ok(showsStart(title) && showsContinue(title), 'the title screen was left');
  await press(page, 'Space');
  assert.deepEqual(await livesAndLevelSaved(page), [4, 7], 'not the waiting game');
  await context.close();
});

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
  const server = await serve(siteDir(), outsideAddress);
  try {
    const page = await openGame(site.browser, server.url);
    assert.equal(await page.evaluate(() => isSecureContext), false);
    await awaitFrame(page, showsStart, 'the title screen');
    await press(page, 'Space');
    await awaitFrame(page, showsGame, 'a game frame');
    assert.equal(await page.evaluate(() => Module.music ?? null), null);
    assert.deepEqual(await pageErrors(page), []);
    await page.close();
  } finally {
    server.close();
  }
});
