// Once a run has ended, the page lists the games kept in the browser, newest first:
// each with its score, level, start and length, whether it is over, waits as CONTINUE
// or was left for a new game, a link that downloads its file and a button that watches
// it. Each case has a browser context of its own, so its own empty IndexedDB.
import {test} from 'node:test';
import assert from 'node:assert/strict';
import {readFileSync, readdirSync} from 'node:fs';
import path from 'node:path';
import {awaitFrame, canvasPixels, keyDown, keyUp, openGame, pageErrors, press, useBrowser,
        waitFor} from './harness.mjs';
import {chromiumOnly} from './engines.mjs';
import {pixelsDiffering, showsContinue, showsGame} from './images.mjs';
import {keptRecordings, placeSavedGame, recordingRecords, savedGame} from './storage.mjs';
import {dumpState, makeRecording, nativeLastFrame, SCRIPTS, stillWorld, tempDir,
        verifyNatively} from './native.mjs';
import {framePoint} from './touch.mjs';

const site = useBrowser();
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The list as the page shows it: for each row its cells' texts, its link's file name and
// the bytes the link gives, and whether it is marked as the game that waits.
const shownGames = (page) => page.evaluate(async () => Promise.all(
  [...document.querySelectorAll('#games tbody tr')].map(async (row) => {
    const link = row.querySelector('a');
    const bytes = new Uint8Array(await (await fetch(link.href)).arrayBuffer());
    return {
      cells: [...row.querySelectorAll('td')].slice(0, 5).map((td) => td.textContent),
      download: link.getAttribute('download'),
      href: link.href,
      bytes: btoa(Array.from(bytes, (b) => String.fromCharCode(b)).join('')),
      waiting: row.classList.contains('waiting'),
      watch: row.querySelector('button')?.textContent,
    };
  })));

const playTime = (frames) => `${Math.floor(frames / 50 / 60)}:` +
                             `${String(Math.floor(frames / 50) % 60).padStart(2, '0')}`;

// A page whose IndexedDB holds the still world waiting, a game over made natively and a
// damaged file; returns the page on the title screen and the game over's bytes.
async function placedPage(context) {
  const over = makeRecording(site.dir, 5, readFileSync(path.join(SCRIPTS, 'idle.keys')),
                                 'over.replay');
  const records = recordingRecords({
    '20200101-000000-000.replay': over,
    '20200102-000000-000.replay': over.subarray(0, 300),
  });
  const setup = await placeSavedGame(context, site.url, stillWorld(site.dir), records);
  const page = await openGame(context, site.url, {page: setup});
  await awaitFrame(page, showsContinue, 'CONTINUE for the placed game');
  return {page, over};
}

async function endRun(page) {
  await press(page, 'Escape');
  await waitFor(page, () => !document.getElementById('ended').hidden, 'the end of the run');
}

test('once a run has ended, the page lists the games with their files', async () => {
  const context = await site.browser.createBrowserContext();
  const {page, over} = await placedPage(context);
  assert.equal(await page.$eval('#games', (e) => e.hidden), true, 'a list during the run');
  // The waiting game continued, then left for a new game, which is left in its turn.
  await press(page, 'Space');
  await awaitFrame(page, showsGame, 'the game continued');
  await press(page, 'ArrowLeft', 200);
  await press(page, 'Escape');
  await awaitFrame(page, showsContinue, 'CONTINUE on the title screen');
  const [x, y] = await framePoint(page, [160, 187]);
  await page.mouse.click(x, y);
  await awaitFrame(page, showsGame, 'the new game');
  for (let i = 0; i < 6; i++) {
    await press(page, 'Space');
    await sleep(120);
  }
  await press(page, 'Escape');
  await awaitFrame(page, showsContinue, 'CONTINUE on the title screen');
  await endRun(page);

  const kept = (await keptRecordings(page)).reverse();
  assert.equal(kept.length, 4);
  const shown = await shownGames(page);
  // Newest first; the damaged file is not listed.
  assert.deepEqual(shown.map((g) => g.download),
                   [kept[0], kept[1], kept[3]].map((f) => path.basename(f.path)));
  const states = ['waits as CONTINUE', 'left', 'over'];
  for (const [i, game] of shown.entries()) {
    const file = kept.find((f) => path.basename(f.path) === game.download);
    assert.ok(game.href.startsWith('blob:'), game.href);
    assert.deepEqual(Buffer.from(game.bytes, 'base64'), file.bytes, `${game.download}'s link`);
    const v = verifyNatively(site.dir, file.bytes);
    assert.ok(v.verified, v.line);
    assert.deepEqual(game.cells.slice(1), [String(v.score), String(v.level), playTime(v.frames),
                                           states[i]]);
    assert.equal(game.waiting, i === 0);
    assert.equal(game.watch, 'Watch');
  }
  assert.deepEqual(Buffer.from(shown[2].bytes, 'base64'), over);
  const saved = dumpState(site.dir, await savedGame(page));
  assert.equal(verifyNatively(site.dir, kept[0].bytes).score, saved.score[0]);
  assert.deepEqual(await pageErrors(page), []);
  await context.close();
});

test('a link of the list downloads the game\'s file', chromiumOnly(
  'the DevTools protocol alone lets a case keep what a page downloads'), async () => {
  const context = await site.browser.createBrowserContext();
  const {page, over} = await placedPage(context);
  await endRun(page);
  const folder = tempDir();
  const cdp = await site.browser.target().createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', {behavior: 'allow', downloadPath: folder,
                                                 browserContextId: context.id, eventsEnabled: true});
  const done = new Promise((resolve) => cdp.on('Browser.downloadProgress', (e) => {
    if (e.state === 'completed') {
      resolve();
    }
  }));
  await page.click('#games tbody tr a');
  await done;
  assert.deepEqual(readdirSync(folder), ['20200101-000000-000.replay']);
  assert.deepEqual(readFileSync(path.join(folder, '20200101-000000-000.replay')), over);
  await cdp.detach();
  await context.close();
});

test('a game of the list is watched to its end, and keeps nothing', async () => {
  const context = await site.browser.createBrowserContext();
  const {page, over} = await placedPage(context);
  await endRun(page);
  const before = await savedGame(page);
  await page.click('#games tbody tr:last-child button');
  await waitFor(page, () => /^Watching 20200101-000000-000\.replay: /.test(
    document.getElementById('watching').textContent), 'the watching');
  assert.equal(await page.$eval('#ended', (e) => e.hidden), true, 'the list stays');
  await keyDown(page, 'ArrowRight');
  await waitFor(page, () => /^The recording is over/.test(
    document.getElementById('watching').textContent), 'the end of the recording', {timeout: 20000});
  await keyUp(page, 'ArrowRight');
  assert.equal(pixelsDiffering(await canvasPixels(page), nativeLastFrame(site.dir, over)),
               0, 'the last frame is not the native one');
  await press(page, 'Space');
  await waitFor(page, () => !document.getElementById('ended').hidden, 'the end of the watching');
  assert.equal(await page.$eval('#saved', (e) => e.textContent), 'The recording has ended.');
  assert.deepEqual(await savedGame(page), before, 'the watching kept a game');
  assert.equal((await shownGames(page)).length, 1);
  assert.deepEqual(await pageErrors(page), []);
  await context.close();
});
