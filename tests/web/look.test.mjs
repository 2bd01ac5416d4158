// The two looks in the browser: F10 and the page's Beams button switch between the pixel
// look (the 320 x 240 canvas, shown k times larger) and the beam look (the canvas at the
// device pixels of its place, k x 320 by k x 240, drawn as beams); the choice is kept in
// the page's local storage for the next visit; the still world in the beam look is the
// native beam drawing of the same size, byte for byte.
import {test} from 'node:test';
import assert from 'node:assert/strict';
import {writeFileSync} from 'node:fs';
import path from 'node:path';
import {awaitFrame, canvasImage, firstFrameShown, openGame, pageErrors, press, useBrowser,
        waitFor} from './harness.mjs';
import {ENGINE} from './engines.mjs';
import {decodePng, showsStart} from './images.mjs';
import {placeSavedGame} from './storage.mjs';
import {compareWithDrawing, stillWorld} from './native.mjs';

const site = useBrowser();
// The harness's window is 1280 x 960 CSS pixels at one device pixel each: k = 4.
const K = 4;

const canvasSize = (page) => page.evaluate(() => {
  const c = document.getElementById('canvas');
  return [c.width, c.height];
});
const kept = (page) => page.evaluate(() => localStorage.getItem('starshards-look'));
const buttonPressed = (page) => page.evaluate(
  () => document.getElementById('look').getAttribute('aria-pressed'));

// The canvas's pixels that differ from the top-left pixel of their k x k block: none
// for a frame scaled up by k, many for beams drawn at the canvas's own resolution.
async function unblocky(page, k) {
  return page.evaluate((k) => {
    const c = document.getElementById('canvas');
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let n = 0;
    for (let y = 0; y < c.height; y++) {
      for (let x = 0; x < c.width; x++) {
        const i = 4 * (y * c.width + x);
        const j = 4 * ((y - y % k) * c.width + (x - x % k));
        n += d[i] !== d[j] || d[i + 1] !== d[j + 1] || d[i + 2] !== d[j + 2] ? 1 : 0;
      }
    }
    return n;
  }, k);
}

async function awaitCanvas(page, w, h, what) {
  await waitFor(page, ([w, h]) => {
    const c = document.getElementById('canvas');
    return c.width === w && c.height === h;
  }, what, {arg: [w, h]});
}

test('F10 switches to beams at the canvas\'s device pixels and back, kept for the next visit', async () => {
  const page = await openGame(site.browser, site.url);
  await awaitFrame(page, showsStart, 'the title screen');
  assert.equal(await buttonPressed(page), 'false');
  assert.equal(await kept(page), null);

  await press(page, 'F10');
  await awaitCanvas(page, 320 * K, 240 * K, 'the canvas at the device pixels of its place');
  assert.ok(await unblocky(page, K) > 5000, 'beams, not blocks');
  assert.equal(await kept(page), 'beams');
  assert.equal(await buttonPressed(page), 'true');
  // F10 went to the game, not to the browser.
  assert.equal(await page.evaluate(() => document.activeElement.tagName), 'BODY');

  await page.reload();
  await waitFor(page, firstFrameShown, 'the first frame after the reload');
  await awaitCanvas(page, 320 * K, 240 * K, 'the kept beams after a reload');
  assert.equal(await buttonPressed(page), 'true');

  await page.click('#look');
  await awaitCanvas(page, 320, 240, 'the pixel look again after the button');
  assert.equal(await kept(page), 'pixels');
  assert.equal(await buttonPressed(page), 'false');
  await press(page, 'F10');
  await awaitCanvas(page, 320 * K, 240 * K, 'the beams by F10 after the button');
  assert.deepEqual(await pageErrors(page), []);
  await page.evaluate(() => localStorage.clear());
  await page.close();
});

// Texts that name no look: another word, and a look's name with more after a NUL character.
for (const [what, text] of [['another word', 'glow'], ['a NUL character after a name', 'beams\u0000junk']]) {
  test(`a kept look that names no look is ignored: the pixel look (${what})`, async () => {
    const setup = await site.browser.newPage();
    await setup.goto(`${site.url}/index.html`);
    await setup.evaluate((text) => localStorage.setItem('starshards-look', text), text);
    // WebKit's driver tells of no console messages: there the look alone is checked.
    const warnings = [];
    setup.on?.('console', (m) => warnings.push(m.text()));
    const page = await openGame(site.browser, site.url, {page: setup});
    await awaitFrame(page, showsStart, 'the title screen');
    assert.deepEqual(await canvasSize(page), [320, 240]);
    assert.equal(await buttonPressed(page), 'false');
    if (ENGINE !== 'webkit') {
      assert.ok(warnings.some((w) => w.includes('neither "beams" nor "pixels"')), warnings.join('\n'));
    }
    await page.evaluate(() => localStorage.clear());
    await page.close();
  });
}

test('the still world in the beam look is the native beam drawing of the same size', async () => {
  const still = stillWorld(site.dir);
  const stateFile = path.join(site.dir, 'placed.state');
  writeFileSync(stateFile, still);
  const setup = await placeSavedGame(site.browser, site.url, still);
  await setup.evaluate(() => localStorage.setItem('starshards-look', 'beams'));
  const page = await openGame(site.browser, site.url, {page: setup});
  await press(page, 'Space');
  await awaitCanvas(page, 320 * K, 240 * K, 'the beam look');
  // A still world shows the same frame from the first game frame on.
  await new Promise((r) => setTimeout(r, 500));
  const {width: w, height: h, rgba} = await canvasImage(page);
  const rgb = Buffer.alloc(w * h * 3);
  for (let i = 0; i < w * h; i++) {
    rgb[3 * i] = rgba[4 * i];
    rgb[3 * i + 1] = rgba[4 * i + 1];
    rgb[3 * i + 2] = rgba[4 * i + 2];
  }
  const shot = path.join(site.dir, 'beams.ppm');
  writeFileSync(shot, Buffer.concat([Buffer.from(`P6\n${w} ${h}\n255\n`), rgb]));
  const result = compareWithDrawing(site.dir, stateFile, null, {shot, beams: [w, h]});
  assert.equal(result.pixels_differ, 0, 'pixels off the native beam drawing');
  assert.ok(result.pixels_drawn > 1000, `only ${result.pixels_drawn} pixels drawn`);
  await page.evaluate(() => localStorage.clear());
  await page.close();
});

// The beams are drawn at the device pixels of the canvas's place: at a fractional device
// pixel ratio each canvas pixel is one pixel of the screen, read back from a screenshot.
for (const ratio of [1.25, 2.625]) {
  test(`at a device pixel ratio of ${ratio} each beam pixel is one device pixel`, async (t) => {
    if (ENGINE === 'webkit') {
      t.skip('WebKitWebDriver sets no device pixel ratio');
      return;
    }
    const still = stillWorld(site.dir);
    const setup = await placeSavedGame(site.browser, site.url, still);
    await setup.setViewport({width: 1000, height: 800, deviceScaleFactor: ratio});
    await setup.evaluate(() => localStorage.setItem('starshards-look', 'beams'));
    const page = await openGame(site.browser, site.url, {page: setup});
    await press(page, 'Space');
    const k = Math.floor(Math.min(Math.floor(1000 * ratio) / 320, Math.floor(800 * ratio) / 240));
    await awaitCanvas(page, 320 * k, 240 * k, 'the canvas at the device pixels of its place');
    await new Promise((r) => setTimeout(r, 300));
    const {x, y, rgba: canvas} = await canvasImage(page);
    const shot = decodePng(await page.screenshot());
    const x0 = Math.round(x * ratio);
    const y0 = Math.round(y * ratio);
    let differ = 0;
    for (let row = 0; row < 240 * k; row++) {
      for (let col = 0; col < 320 * k; col++) {
        const i = 4 * ((y0 + row) * shot.width + x0 + col);
        const j = 4 * (row * 320 * k + col);
        differ += shot.rgba[i] !== canvas[j] || shot.rgba[i + 1] !== canvas[j + 1] ||
                  shot.rgba[i + 2] !== canvas[j + 2] ? 1 : 0;
      }
    }
    assert.equal(differ, 0, 'device pixels that are not the canvas pixel under them');
    await page.evaluate(() => localStorage.clear());
    await page.close();
  });
}
