// A recording watched in the page, in place of the title screen: index.html?replay=URL,
// or a .replay file dropped on the page. Space pauses, Right held runs four times as
// fast, Escape ends, and the last frame stays until a key: the same frame that the
// native game ends the recording on. A file that cannot be watched says why in one
// line, and the page plays on. A watching keeps nothing in the browser.
import {test} from 'node:test';
import assert from 'node:assert/strict';
import {readFileSync, rmSync, writeFileSync} from 'node:fs';
import path from 'node:path';
import {awaitFrame, canvasPixels, dropFile, keyDown, keyUp, openGame, pageErrors, press, reloadBy,
        useBrowser, waitFor} from './harness.mjs';
import {serve, siteDir} from './server.mjs';
import {pixelsDiffering, showsContinue, showsGame, showsStart} from './images.mjs';
import {awaitRecordings, keptRecordings, savedGame} from './storage.mjs';
import {dumpState, makeRecording, nativeLastFrame, nativeReplay, recordingInfo, SCRIPTS, tempDir,
        verifyNatively} from './native.mjs';

const site = useBrowser();
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const script = (name) => readFileSync(path.join(SCRIPTS, `${name}.keys`), 'utf8');

// A server of recordings of its own, whose answers pages of other origins may read
// (unless unshared), and its folder; given to use(files), then stopped and removed.
async function withRecordingSite(use, {shared = true} = {}) {
  const dir = tempDir();
  const server = await serve(dir, '127.0.0.1', {shared});
  try {
    await use({dir, url: server.url});
  } finally {
    server.close();
    rmSync(dir, {recursive: true, force: true});
  }
}

// The text of a line of the page, or null while it is hidden.
const lineOf = (page, id) => page.$eval(`#${id}`, (e) => (e.hidden ? null : e.textContent));
const awaitLine = (page, id, test, what, timeout = 10000) => waitFor(page, ([id, source]) => {
  const e = document.getElementById(id);
  return !e.hidden && new RegExp(source).test(e.textContent);
}, what, {arg: [id, test.source], timeout});

const steps = (page) => page.evaluate(() => Module._web_steps_run());

// What the native program says of a file it refuses: the reason after "not a replay: ".
function nativeReason(dir, name) {
  const {status, out} = nativeReplay(dir, ['verify', name]);
  assert.equal(status, 1);
  const m = new RegExp(`^${name}: not a replay: (.+)$`).exec(out.trim());
  assert.ok(m, out);
  return m[1];
}

test('a native recording plays in the page to the frame the native game ends on', async () => {
  await withRecordingSite(async (files) => {
    // A game that ends: the rocks take the ship three times.
    const bytes = makeRecording(files.dir, 5, script('idle'), 'idle.replay');
    const frames = verifyNatively(files.dir, bytes, 'idle.replay').frames;
    const url = `${files.url}/idle.replay`;
    const context = await site.browser.createBrowserContext();
    const page = await openGame(context, site.url, {query: `?replay=${url}`});
    await awaitLine(page, 'watching', /^Watching .*idle\.replay: Space pauses/, 'the watching');
    const start = await steps(page);
    assert.ok(showsGame(await awaitFrame(page, showsGame, 'the recorded game')),
              'no game frame');

    // Space pauses: the picture stands; Space again goes on.
    await press(page, 'Space');
    await sleep(100);
    const paused = await canvasPixels(page);
    await sleep(300);
    assert.equal(pixelsDiffering(paused, await canvasPixels(page)), 0, 'it played on');
    await press(page, 'Space');
    await awaitFrame(page, (rgba) => pixelsDiffering(paused, rgba) > 0, 'it to go on');

    // Right held runs four frames a step, to the end.
    await keyDown(page, 'ArrowRight');
    await awaitLine(page, 'watching', /^The recording is over/, 'the end of the recording', 20000);
    const ran = await steps(page) - start;
    assert.ok(ran < frames * 0.6, `${ran} steps for ${frames} frames: Right held ran no faster`);
    await keyUp(page, 'ArrowRight');
    const last = await canvasPixels(page);
    const native = nativeLastFrame(files.dir, bytes);
    assert.equal(pixelsDiffering(last, native), 0, 'the last frame is not the native one');
    await sleep(300);
    assert.equal(pixelsDiffering(last, await canvasPixels(page)), 0, 'the last frame moved');

    // Any key then ends it, and the page offers to play, without the recording.
    await press(page, 'ArrowLeft');
    await waitFor(page, () => !document.getElementById('ended').hidden, 'the end of the run');
    assert.equal(await lineOf(page, 'saved'), 'The recording has ended.');
    assert.equal(await lineOf(page, 'watching'), null);
    assert.equal(await savedGame(page), null, 'the watching kept a game');
    assert.deepEqual(await keptRecordings(page), [], 'the watching kept a recording');
    await reloadBy(page, () => page.click('#again'));
    assert.equal(await page.evaluate(() => location.search), '');
    await awaitFrame(page, showsStart, 'the title screen');
    assert.deepEqual(await pageErrors(page), []);
    await context.close();
  });
});

test('a recording that cannot be watched says why in one line, and the page plays', async () => {
  await withRecordingSite(async (files) => {
    const good = makeRecording(files.dir, 9, script('fire'), 'fire.replay');
    const otherRules = Buffer.from(good);
    otherRules[12] ^= 0x40;
    const bad = {
      'cut.replay': good.subarray(0, good.length - 7),
      'rules.replay': otherRules,
      'picture.replay': readFileSync(path.join(siteDir(), 'starshards-192.png')),
      // Larger than any recording, a little and by far.
      'large.replay': Buffer.concat([good, Buffer.alloc(2 << 20)]),
      'huge.replay': Buffer.concat([good, Buffer.alloc(5 << 20)]),
    };
    const expected = {};
    for (const [name, bytes] of Object.entries(bad)) {
      writeFileSync(path.join(files.dir, name), bytes);
      expected[name] = `${files.url}/${name}: not a replay: ${nativeReason(files.dir, name)}`;
    }
    expected['gone.replay'] = `${files.url}/gone.replay: could not be fetched: 404 File not found`;

    const context = await site.browser.createBrowserContext();
    for (const [name, line] of Object.entries(expected)) {
      const page = await openGame(context, site.url, {query: `?replay=${files.url}/${name}`});
      await awaitLine(page, 'refused', /not a replay|could not be fetched/, `the line for ${name}`);
      assert.equal(await lineOf(page, 'refused'), line);
      assert.equal(await lineOf(page, 'watching'), null);
      await awaitFrame(page, showsStart, 'the title screen');
      await press(page, 'Space');
      await awaitFrame(page, showsGame, 'a game frame');
      assert.deepEqual(await pageErrors(page), []);
      await page.close();
    }
    await context.close();
  });
});

test('a recording that the browser may not read from elsewhere is refused in one line', async () => {
  await withRecordingSite(async (files) => {
    makeRecording(files.dir, 9, script('fire'), 'fire.replay');
    const url = `${files.url}/fire.replay`;
    const context = await site.browser.createBrowserContext();
    const page = await openGame(context, site.url, {query: `?replay=${url}`});
    await awaitLine(page, 'refused', /could not be fetched/, 'the line');
    const line = await lineOf(page, 'refused');
    assert.ok(line.startsWith(`${url}: could not be fetched: `), line);
    assert.ok(!line.includes('\n'), line);
    await awaitFrame(page, showsStart, 'the title screen');
    // Firefox tells of the blocked request itself, as an error of the page.
    assert.deepEqual((await pageErrors(page)).filter((e) => !/Cross-Origin Request Blocked/
      .test(e)), []);
    await context.close();
  }, {shared: false});
});

test('a file dropped during a game is watched, and the game waits as it was left', async () => {
  const context = await site.browser.createBrowserContext();
  const page = await openGame(context, site.url);
  await awaitFrame(page, showsStart, 'the title screen');
  await press(page, 'Space');
  await awaitFrame(page, showsGame, 'a game frame');
  await press(page, 'ArrowLeft', 200);
  const bytes = makeRecording(site.dir, 3, script('leave'), 'leave.replay');
  await dropFile(page, path.join(site.dir, 'leave.replay'));
  await awaitLine(page, 'watching', /^Watching leave\.replay: /, 'the watching');

  // The game was kept as the drop left it, its recording to the same frame.
  const savedBytes = await savedGame(page);
  const saved = dumpState(site.dir, savedBytes);
  assert.equal(saved.game_pending[0], 1);
  const [kept] = await awaitRecordings(page, 1);
  const verified = verifyNatively(site.dir, kept.bytes);
  assert.ok(verified.verified, verified.line);
  assert.equal(verified.score, saved.score[0]);

  await keyDown(page, 'ArrowRight');
  await awaitLine(page, 'watching', /^The recording is over/, 'the end of the recording', 20000);
  await keyUp(page, 'ArrowRight');
  assert.equal(pixelsDiffering(await canvasPixels(page),
                                   nativeLastFrame(site.dir, bytes)), 0);
  await press(page, 'Escape');
  await waitFor(page, () => !document.getElementById('ended').hidden, 'the end of the run');
  assert.deepEqual(await savedGame(page), savedBytes, 'the watching kept its own game');

  // The next visit continues the game that was left, on the same recording.
  await reloadBy(page, () => page.click('#again'));
  await awaitFrame(page, showsContinue, 'CONTINUE for the game left');
  await press(page, 'Space');
  await awaitFrame(page, showsGame, 'the game continued');
  await press(page, 'Escape');
  await awaitFrame(page, showsContinue, 'CONTINUE again');
  const [whole] = await awaitRecordings(page, 1, (f) => f.bytes.length > kept.bytes.length);
  assert.equal(recordingInfo(site.dir, whole.bytes).parts, '2');
  assert.ok(verifyNatively(site.dir, whole.bytes).verified);
  assert.deepEqual(await pageErrors(page), []);
  await context.close();
});

test('a bad file dropped during a game says why, and the game goes on', async () => {
  const context = await site.browser.createBrowserContext();
  const page = await openGame(context, site.url);
  await awaitFrame(page, showsStart, 'the title screen');
  await press(page, 'Space');
  await awaitFrame(page, showsGame, 'a game frame');
  const bad = path.join(site.dir, 'noise.replay');
  writeFileSync(bad, Buffer.from('SSREPLAY and then nothing a recording holds'));
  await dropFile(page, bad);
  await awaitLine(page, 'refused', /not a replay/, 'the line');
  assert.equal(await lineOf(page, 'refused'),
               `noise.replay: not a replay: ${nativeReason(site.dir, 'noise.replay')}`);
  assert.equal(await lineOf(page, 'watching'), null);
  // Still the game, still played: the keys turn the ship, Escape leaves it.
  const before = await canvasPixels(page);
  await awaitFrame(page, (rgba) => showsGame(rgba) && pixelsDiffering(before, rgba) > 0,
                       'the game going on');
  await press(page, 'Escape');
  await awaitFrame(page, showsContinue, 'CONTINUE for the game');
  assert.equal(await savedGame(page), null, 'the refusal kept the game');
  assert.deepEqual(await pageErrors(page), []);
  await context.close();
});
