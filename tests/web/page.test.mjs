// The page around the game: the frame at the largest whole-number scale that fits the
// window, centred on black, its pixels kept sharp; the fullscreen button; the site
// needing nothing but its own folder.
import {test} from 'node:test';
import assert from 'node:assert/strict';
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
  for (const {w, h, k} of sizes) {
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
  const outside = [];
  page.on('request', (req) => {
    const url = new URL(req.url());
    if (!['data:', 'blob:'].includes(url.protocol) && url.origin !== site.url) {
      outside.push(req.url());
    }
  });
  await web.openGame(site.browser, site.url, {page});
  await web.press(page, 'Space');
  await web.waitFor(page, () => Module.music?.currentTime > 0, 'the music to play');
  assert.deepEqual(outside, []);
  await page.close();
});
