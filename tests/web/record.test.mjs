// Every game played in the page is recorded: the recordings are kept in IndexedDB
// beside the saved game, across reloads and closed pages, and each one, read out of
// IndexedDB, verifies with the native starshards-replay, with the score that the saved
// game holds. A game left waiting and continued on later visits is one recording.
// Each case has a browser context of its own, so its own empty IndexedDB.
import {test} from 'node:test';
import assert from 'node:assert/strict';
import {awaitFrame, hidePage, keyDown, keyUp, openGame, pageErrors, press, reloadBy, useBrowser,
        waitFor} from './harness.mjs';
import {showsContinue, showsGame, showsStart} from './images.mjs';
import {awaitRecordings, KEPT, keptRecordings, savedGame} from './storage.mjs';
import {dumpState, recordingInfo, verifyNatively} from './native.mjs';
import {framePoint} from './touch.mjs';

const site = useBrowser();
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Space held until the game shows, so that its release is the game's first input.
async function startGame(context) {
  const page = await openGame(context, site.url);
  await awaitFrame(page, showsStart, 'the title screen');
  await keyDown(page, 'Space');
  await awaitFrame(page, showsGame, 'a game frame');
  await keyUp(page, 'Space');
  return page;
}

// Some play as a player plays: Left held while Space fires again and again, then a
// thrust and more shots. Returns the number of key events given to the game.
async function play(page, shots = 8) {
  await keyDown(page, 'ArrowLeft');
  for (let i = 0; i < shots; i++) {
    await press(page, 'Space');
    await sleep(120);
  }
  await keyUp(page, 'ArrowLeft');
  await press(page, 'ArrowUp', 250);
  for (let i = 0; i < 3; i++) {
    await press(page, 'Space');
    await sleep(120);
  }
  return 2 * (1 + shots + 1 + 3);
}

// Escape to the title screen, where the game waits, and Escape again, which ends the
// run and keeps the game.
async function leaveAndEnd(page) {
  await press(page, 'Escape');
  await awaitFrame(page, showsContinue, 'CONTINUE on the title screen');
  await press(page, 'Escape');
  await waitFor(page, () => !document.getElementById('ended').hidden, 'the end of the run');
}

const noticeShown = (page) => page.$eval('#notice', (e) => !e.hidden && e.textContent);

// The game is played in rounds, each one left for the title screen with Escape and
// taken up again with Space, until its recording shows a rock hit (a round of shots all
// round hits one nearly always): one recording, a part a round.
test('a game played with keys verifies natively with the score of the saved game', async () => {
  const context = await site.browser.createBrowserContext();
  const page = await openGame(context, site.url);
  await awaitFrame(page, showsStart, 'the title screen');
  let rounds = 0;
  let inputs = 0;
  let kept = null;
  do {
    // Space held until the game shows: its release is the round's first input.
    await keyDown(page, 'Space');
    await awaitFrame(page, showsGame, 'a game frame');
    await keyUp(page, 'Space');
    // The shots, and the Escape that leaves the game.
    inputs += 1 + await play(page, 24) + 1;
    await press(page, 'Escape');
    await awaitFrame(page, showsContinue, 'CONTINUE on the title screen');
    rounds += 1;
    [kept] = await awaitRecordings(page, 1, (f) =>
      recordingInfo(site.dir, f.bytes).parts === String(rounds), `round ${rounds}'s part`);
  } while (recordingInfo(site.dir, kept.bytes).score === '0' && rounds < 4);
  await press(page, 'Escape');
  await waitFor(page, () => !document.getElementById('ended').hidden, 'the end of the run');

  const saved = dumpState(site.dir, await savedGame(page));
  [kept] = await awaitRecordings(page, 1);
  assert.match(kept.path, /\/\d{8}-\d{6}-\d{3}\.replay$/);
  const verified = verifyNatively(site.dir, kept.bytes);
  assert.ok(verified.verified, verified.line);
  assert.ok(saved.score[0] > 0, 'no rock was hit: the score proves nothing');
  assert.equal(verified.score, saved.score[0]);
  assert.equal(verified.level, saved.level[0]);
  const info = recordingInfo(site.dir, kept.bytes);
  assert.equal(info.parts, String(rounds));
  assert.equal(info.state, 'waiting as CONTINUE');
  assert.equal(info.start, 'a new game');
  // Every press and release made in the game, none lost and none added.
  assert.equal(Number(info.inputs), inputs);
  assert.deepEqual(await pageErrors(page), []);
  await context.close();
});

test('recordings are kept across reloads, each game in a file of its own', async () => {
  const context = await site.browser.createBrowserContext();
  const page = await startGame(context);
  await play(page, 4);
  await press(page, 'Escape');
  await awaitFrame(page, showsContinue, 'CONTINUE on the title screen');
  const [first] = await awaitRecordings(page, 1);

  await reloadBy(page, () => page.reload());
  assert.equal(await noticeShown(page), false, 'the page could not read what it kept');
  await awaitFrame(page, showsContinue, 'CONTINUE after the reload');
  // START, not the game waiting: a new game, a new recording.
  const [x, y] = await framePoint(page, [160, 187]);
  await page.mouse.click(x, y);
  await awaitFrame(page, showsGame, 'the new game');
  await play(page, 4);
  await leaveAndEnd(page);

  const files = await awaitRecordings(page, 2);
  assert.equal(files[0].path, first.path);
  assert.deepEqual(files[0].bytes, first.bytes, 'the first game\'s file changed');
  assert.ok(files[1].path > first.path, 'the new game\'s file does not sort after the first');
  const saved = dumpState(site.dir, await savedGame(page));
  const lines = files.map((f, i) => verifyNatively(site.dir, f.bytes, `game${i}.replay`));
  for (const v of lines) {
    assert.ok(v.verified, v.line);
  }
  assert.equal(lines[1].score, saved.score[0]);
  await reloadBy(page, () => page.reload());
  assert.equal(await noticeShown(page), false, 'the page could not read what it kept');
  await context.close();
});

test('one game over three visits is one recording with the saved game\'s score', async () => {
  const context = await site.browser.createBrowserContext();
  // First visit: START, some play, back to the title screen, and the run ended.
  const first = await startGame(context);
  await play(first, 6);
  await leaveAndEnd(first);
  await first.close();

  // Second visit: CONTINUE, more play, and the page closed in the middle of the game.
  const second = await openGame(context, site.url);
  await awaitFrame(second, showsContinue, 'CONTINUE on the second visit');
  await press(second, 'Space');
  await awaitFrame(second, showsGame, 'the game continued');
  await play(second, 6);
  await second.close({runBeforeUnload: true});
  await sleep(500);

  // Third visit: CONTINUE again, more play, and the run ended.
  const third = await openGame(context, site.url);
  assert.equal(await noticeShown(third), false, 'the page could not read what it kept');
  await awaitFrame(third, showsContinue, 'CONTINUE on the third visit');
  await press(third, 'Space');
  await awaitFrame(third, showsGame, 'the game continued again');
  await play(third, 6);
  await leaveAndEnd(third);

  const saved = dumpState(site.dir, await savedGame(third));
  assert.equal(saved.game_pending[0], 1);
  const [kept] = await awaitRecordings(third, 1, () => true, 'one recording of the game');
  const info = recordingInfo(site.dir, kept.bytes);
  assert.equal(info.parts, '3');
  assert.equal(info.start, 'a new game');
  const verified = verifyNatively(site.dir, kept.bytes);
  assert.ok(verified.verified, verified.line);
  assert.equal(verified.score, saved.score[0]);
  assert.equal(verified.level, saved.level[0]);
  assert.deepEqual(await pageErrors(third), []);
  await context.close();
});

// WebKit drops the IndexedDB transactions of a closing page; the copy in localStorage
// made when the page is hidden brings the saved game and its recording back, with its
// folders, and the two go on together. The drop is made by hand here, of all that the
// page kept, so that every engine shows the copy alone at work.
test('a game and its recording lost with a closed page come back from the page\'s copy', async () => {
  const context = await site.browser.createBrowserContext();
  const page = await startGame(context);
  await play(page, 4);
  await hidePage(context, page);
  await waitFor(page, () => localStorage.getItem('starshards-unsaved-files') !== null,
                    'the copy made as the page is hidden');
  await page.close({runBeforeUnload: true});
  await sleep(500);

  const next = await context.newPage();
  await next.goto(`${site.url}/page.css`);
  const [kept] = await awaitRecordings(next, 1);
  await next.evaluate(async (where) => {
    const db = await new Promise((resolve) => {
      const req = indexedDB.open(where.database);
      req.onsuccess = () => resolve(req.result);
    });
    await new Promise((resolve) => {
      const tx = db.transaction(where.store, 'readwrite');
      tx.objectStore(where.store).clear();
      tx.oncomplete = resolve;
    });
    db.close();
  }, KEPT);
  assert.deepEqual(await keptRecordings(next), []);
  assert.equal(await savedGame(next), null);

  const again = await openGame(context, site.url, {page: next});
  assert.equal(await noticeShown(again), false, 'the page could not read what it kept');
  // The page's last copy: that of IndexedDB, or a later one where the browser did not
  // carry out the page's last transaction before it went (WebKit).
  const [back] = await awaitRecordings(again, 1);
  assert.equal(back.path, kept.path);
  assert.ok(back.bytes.length >= kept.bytes.length, 'an older copy came back');
  const copied = verifyNatively(site.dir, back.bytes);
  assert.ok(copied.verified, copied.line);
  // The game waits, and its recording goes on when it is continued.
  await awaitFrame(again, showsContinue, 'CONTINUE for the game');
  await press(again, 'Space');
  await awaitFrame(again, showsGame, 'the game continued');
  await play(again, 2);
  await leaveAndEnd(again);
  const [whole] = await awaitRecordings(again, 1, (f) => f.bytes.length > kept.bytes.length);
  assert.equal(recordingInfo(site.dir, whole.bytes).parts, '2');
  const verified = verifyNatively(site.dir, whole.bytes);
  assert.ok(verified.verified, verified.line);
  assert.equal(verified.score, dumpState(site.dir, await savedGame(again)).score[0]);
  await context.close();
});
