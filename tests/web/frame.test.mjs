// The browser build shows the title screen, and draws a game frame exactly as the
// native build does: the still world, placed in IndexedDB before the page loads,
// resumed with Space, compared pixel for pixel with the game's own drawing of it.
import {test} from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import {writeFileSync} from 'node:fs';
import {awaitFrame, canvasPixels, openGame, pageErrors, press, useBrowser} from './harness.mjs';
import {blackPixels, CONTINUE_BOX, countPixels, FRAME_H, FRAME_W, isGreen, showsContinue,
        showsGame, showsStart} from './images.mjs';
import {placeSavedGame} from './storage.mjs';
import {compareWithDrawing, stillWorld} from './native.mjs';

const site = useBrowser();

test('a fresh browser shows the title screen with START and no CONTINUE', async () => {
  const page = await openGame(site.browser, site.url);
  const rgba = await awaitFrame(page, showsStart, 'START on the title screen');
  assert.equal(countPixels(rgba, CONTINUE_BOX, isGreen), 0, 'CONTINUE without a game');
  // The title clears to black and draws a few lines on it.
  assert.ok(blackPixels(rgba) > FRAME_W * FRAME_H * 0.8);
  assert.deepEqual(await pageErrors(page), []);
  await page.close();
});

test('the still world resumed in the browser is the native drawing, pixel for pixel', async () => {
  const still = stillWorld(site.dir);
  const stateFile = path.join(site.dir, 'placed.state');
  writeFileSync(stateFile, still);
  const setup = await placeSavedGame(site.browser, site.url, still);
  const page = await openGame(site.browser, site.url, {page: setup});
  await awaitFrame(page, showsContinue, 'CONTINUE for the placed game');

  await press(page, 'Space');
  const first = await awaitFrame(page, showsGame, 'a game frame');
  await new Promise((r) => setTimeout(r, 500));
  const later = await canvasPixels(page);
  assert.deepEqual(later, first, 'a still world changed from one frame to a later one');

  const result = compareWithDrawing(site.dir, stateFile, first);
  assert.equal(result.pixels_differ, 0, 'pixels off the drawing code\'s picture');
  // Rocks, ship, score, level and lives: a picture, not a bare background.
  assert.ok(result.pixels_drawn > 1000, `only ${result.pixels_drawn} pixels drawn`);
  assert.deepEqual(await pageErrors(page), []);
  await page.close();
});
