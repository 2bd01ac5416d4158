// engines: chromium
// The page served by a real score board (starshards-board, with a SQLite file of its
// own and the native starshards-replay as its verifier): a game played with keys to its
// game over is offered to the board, named in the field as a person types and sent; the
// board ranks it with the score the saved game holds, timed, since its token came at its
// start; its watch link on the board's page plays it to its end; a game whose token came
// late is not timed. And the plain site, with no board beside it, offers nothing.
// Chromium alone: the held keys repeat as a keyboard's do through the DevTools protocol,
// and the late token is a request held back by puppeteer's interception.
import {test} from 'node:test';
import assert from 'node:assert/strict';
import {spawn} from 'node:child_process';
import {awaitFrame, canvasPixels, keyDown, keyUp, openGame, pageErrors, press, screenshot,
        useBrowser, waitFor} from './harness.mjs';
import {serve, siteDir} from './server.mjs';
import {pixelsDiffering, showsGame, showsStart} from './images.mjs';
import {keptRecordings, savedGame} from './storage.mjs';
import {dumpState, nativeLastFrame} from './native.mjs';
import {sendKey} from './keyboard.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The board, on a port of 127.0.0.1 the kernel chose; ended with this process in any case.
async function startBoard(dir) {
  const board = spawn(process.env.STARSHARDS_BOARD, [
    '--listen', '127.0.0.1:0', '--database', `sqlite:${dir}/board.sqlite`,
    '--verifier', process.env.STARSHARDS_REPLAY, '--site', siteDir(),
    '--submissions-per-minute', '0'], {stdio: ['ignore', 'ignore', 'pipe']});
  process.on('exit', () => board.kill('SIGKILL'));
  const url = await new Promise((resolve, reject) => {
    let text = '';
    const timer = setTimeout(() => reject(new Error(`the board did not start: ${text}`)), 10000);
    board.stderr.on('data', (chunk) => {
      text += chunk;
      const m = /serving (http:\/\/127\.0\.0\.1:\d+)\//.exec(text);
      if (m) {
        clearTimeout(timer);
        resolve(m[1]);
      }
    });
    board.on('exit', (code) => reject(new Error(`the board ended (${code}): ${text}`)));
  });
  return {url, close: () => board.kill()};
}

const site = useBrowser({start: startBoard});

const api = async (path, options) => {
  const r = await fetch(`${site.url}${path}`, options);
  return {status: r.status, body: await r.json()};
};
const shown = (page, id) => page.$eval(`#${id}`, (e) => !e.hidden && e.offsetParent !== null);
const textOf = (page, id) => page.$eval(`#${id}`, (e) => e.textContent);

// A new game from the title screen, and Up held, as a keyboard holds it, until the ship
// has flown into the rocks for the last time and the game is over (the game tells the
// page so, Module.gameOver). `begun` is called once the new game shows.
async function playToGameOver(page, begun = async () => {}) {
  await page.evaluate(() => {
    window.starshardsOver = false;
    if (!Module.gameOver.watched) {
      const told = Module.gameOver;
      Module.gameOver = (path) => {
        window.starshardsOver = true;
        return told(path);
      };
      Module.gameOver.watched = true;
    }
  });
  await awaitFrame(page, showsStart, 'START on the title screen');
  await press(page, 'Space');
  await awaitFrame(page, showsGame, 'the new game');
  await begun();
  await sendKey(page, 'ArrowUp', 'down');
  const end = Date.now() + 90000;
  try {
    await sleep(250);
    while (!await page.evaluate(() => window.starshardsOver)) {
      if (Date.now() > end) {
        throw new Error(`no game over in 90 s; page errors: ${await pageErrors(page)}`);
      }
      await sendKey(page, 'ArrowUp', 'down', {autoRepeat: true});
      await sleep(33);
    }
  } finally {
    await sendKey(page, 'ArrowUp', 'up');
  }
}

const awaitOffer = (page) => waitFor(page, () => {
  const e = document.getElementById('board-offer');
  return !document.getElementById('board').hidden && !e.hidden;
}, 'the offer to send the game');

// The name typed into the field as a person types it: a click on it, then each key.
async function typeName(page, name) {
  await page.click('#board-name');
  await page.keyboard.type(name, {delay: 40});
}

// Escape on the title screen, the field not focused: the game's, which ends the run and
// saves the game; returns the saved game's fields.
async function endRun(page) {
  await press(page, 'Escape');
  await waitFor(page, () => !document.getElementById('ended').hidden, 'the end of the run');
  return dumpState(site.dir, await savedGame(page));
}

const newestRecording = async (page) => (await keptRecordings(page)).at(-1).bytes;

test('a game played on the board\'s page is sent, ranked, timed, and watched from the board',
  async () => {
    const context = await site.browser.createBrowserContext();
    const page = await openGame(context, `${site.url}/play`);
    assert.equal(await shown(page, 'board'), false, 'an offer before any game');
    await playToGameOver(page);
    await awaitOffer(page);
    assert.equal(await textOf(page, 'board-send'), 'Send to the board');
    assert.notEqual(await page.evaluate(() => document.activeElement.id), 'board-name',
                    'the field took the focus');

    // Typed in the field, a space among the letters: the field upper-cases them and the
    // game, whose title screen a Space would leave for a new game, takes none of them.
    await typeName(page, 'ace pilot!');
    assert.equal(await page.$eval('#board-name', (e) => e.value), 'ACE PILOT');
    assert.ok(showsStart(await canvasPixels(page)), 'the game took the field\'s keys');
    await screenshot(page, process.env.STARSHARDS_BOARD_SHOT ?? `${site.dir}/offer.png`);
    await page.keyboard.press('Enter');
    await waitFor(page, () => /^Rank \d+/.test(document.getElementById('board-said').textContent),
                      'the rank', {timeout: 30000});

    const saved = await endRun(page);
    const {body: {runs}} = await api('/api/board');
    assert.equal(runs.length, 1, JSON.stringify(runs));
    const [run] = runs;
    assert.deepEqual([run.name, run.score, run.timed], ['ACE PILOT', saved.score[0], true]);
    assert.ok(run.frames > 100, `${run.frames} frames`);
    assert.equal(await textOf(page, 'board-said'),
                 `Rank ${run.rank} on the board, with ${run.score} points, timed.`);
    assert.equal(await shown(page, 'board-offer'), false, 'the offer stays once sent');
    const recording = await newestRecording(page);
    const sent = Buffer.from(await (await fetch(`${site.url}/api/runs/${run.id}/replay`))
      .arrayBuffer());
    assert.deepEqual(sent, recording, 'the board holds other bytes than the game kept');
    assert.deepEqual(await pageErrors(page), []);

    // The board's own page, and its watch link for the run, clicked as a player would.
    const board = await context.newPage();
    await board.goto(`${site.url}/`);
    const link = `a[href="/play/?replay=/api/runs/${run.id}/replay"]`;
    assert.equal(await board.$eval(link, (a) => a.textContent), 'watch');
    await Promise.all([board.waitForNavigation(), board.click(link)]);
    await waitFor(board, () => /^Watching \/api\/runs\/\d+\/replay: /.test(
      document.getElementById('watching').textContent), 'the watching');
    await keyDown(board, 'ArrowRight');
    await waitFor(board, () => /^The recording is over/.test(
      document.getElementById('watching').textContent), 'the end of the run', {timeout: 60000});
    await keyUp(board, 'ArrowRight');
    assert.equal(pixelsDiffering(await canvasPixels(board),
                                     nativeLastFrame(site.dir, recording)), 0,
                 'the watching ends elsewhere than the native game does');
    await screenshot(board, `${site.dir}/watched.png`);
    assert.equal(await shown(board, 'board'), false, 'a watching offers itself to the board');
    assert.deepEqual(await pageErrors(board), []);
    await context.close();
  });

test('an unsent offer goes with a new game, and a game whose token came late is not timed',
  async () => {
    const before = (await api('/api/board')).body.runs.length;
    const context = await site.browser.createBrowserContext();
    const page = await openGame(context, `${site.url}/play`);
    // Each game's request for its token held back, so that the board gives the token
    // only once the game is over: younger than the game's play time.
    await page.setRequestInterception(true);
    const held = [];
    page.on('request', (req) => {
      if (req.method() === 'POST' && new URL(req.url()).pathname === '/api/starts') {
        held.push(req);
      } else {
        req.continue();
      }
    });
    await playToGameOver(page);
    await awaitOffer(page);
    // Space with the field not focused is the game's: a new game, which the offer goes with.
    await playToGameOver(page, () => waitFor(page, () => document.getElementById('board').hidden,
                                                 'the offer to go with the new game'));
    assert.equal(held.length, 2, 'not one token asked a game');
    await awaitOffer(page);
    assert.equal(await page.$eval('#board-name', (e) => e.value), '', 'the field took the game\'s keys');
    await typeName(page, 'LATE');
    await page.keyboard.press('Enter');
    await sleep(200);
    assert.equal(await textOf(page, 'board-said'), 'Sending\u2026');
    for (const req of held) {
      await req.continue();
    }
    await waitFor(page, () => /^Rank \d+/.test(document.getElementById('board-said').textContent),
                      'the rank', {timeout: 30000});
    const {body: {runs}} = await api('/api/board');
    assert.equal(runs.length, before + 1);
    const run = runs.find((r) => r.name === 'LATE');
    const saved = await endRun(page);
    assert.deepEqual([run.score, run.timed], [saved.score[0], false]);
    assert.ok(run.frames > 100, `${run.frames} frames`);
    assert.equal(await textOf(page, 'board-said'),
                 `Rank ${run.rank} on the board, with ${run.score} points.`);
    assert.deepEqual(await pageErrors(page), []);
    await context.close();
  });

test('the plain site, with no board beside it, offers nothing and asks no board', async () => {
  const plain = await serve();
  const context = await site.browser.createBrowserContext();
  try {
    const page = await context.newPage();
    const requests = [];
    page.on('request', (req) => requests.push(`${req.method()} ${new URL(req.url()).pathname}`));
    const logged = [];
    page.on('console', (m) => m.type() === 'error' &&
                              logged.push(`${m.location()?.url}: ${m.text()}`));
    await openGame(context, plain.url, {page});
    await playToGameOver(page);
    await sleep(500);
    assert.equal(await shown(page, 'board'), false, 'board controls on a plain site');
    // At the top of its site the page has no board to ask: not even whether one is there.
    assert.deepEqual(requests.filter((r) => r.includes('/api/')), []);
    assert.deepEqual(logged, []);
    assert.deepEqual(await pageErrors(page), []);
  } finally {
    await context.close();
    plain.close();
  }
});
