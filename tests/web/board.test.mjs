// The page served by a real score board (starshards-board, with a SQLite file of its
// own and the native starshards-replay as its verifier): a game played with keys to its
// game over is offered to the board, named in the field as a person types and sent; the
// board ranks it with the score the saved game holds, timed, since its token came at its
// start; its watch link on the board's page plays it to its end; a game whose token came
// late is not timed. And the plain site, with no board beside it, offers nothing.
// Chromium alone: the held keys repeat as a keyboard's do through the DevTools protocol,
// and the late token is a request held back by puppeteer's interception.
import {test, before, after} from 'node:test';
import assert from 'node:assert/strict';
import {spawn} from 'node:child_process';
import {rmSync} from 'node:fs';
import * as web from './harness.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The board, on a port of 127.0.0.1 the kernel chose; ended with this process in any case.
async function startBoard(dir) {
  const board = spawn(process.env.STARSHARDS_BOARD, [
    '--listen', '127.0.0.1:0', '--database', `sqlite:${dir}/board.sqlite`,
    '--verifier', process.env.STARSHARDS_REPLAY, '--site', web.siteDir(),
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
  return {url, stop: () => board.kill()};
}

const site = {};
before(async () => {
  site.dir = web.tempDir();
  site.board = await startBoard(site.dir);
  site.browser = await web.launch();
});
after(async () => {
  await site.browser?.close();
  site.board?.stop();
  rmSync(site.dir, {recursive: true, force: true});
});

const api = async (path, options) => {
  const r = await fetch(`${site.board.url}${path}`, options);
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
  await web.awaitFrame(page, web.showsStart, 'START on the title screen');
  await web.press(page, 'Space');
  await web.awaitFrame(page, web.showsGame, 'the new game');
  await begun();
  await web.sendKey(page, 'ArrowUp', 'down');
  const end = Date.now() + 90000;
  try {
    await sleep(250);
    while (!await page.evaluate(() => window.starshardsOver)) {
      if (Date.now() > end) {
        throw new Error(`no game over in 90 s; page errors: ${await web.pageErrors(page)}`);
      }
      await web.sendKey(page, 'ArrowUp', 'down', {autoRepeat: true});
      await sleep(33);
    }
  } finally {
    await web.sendKey(page, 'ArrowUp', 'up');
  }
}

const awaitOffer = (page) => web.waitFor(page, () => {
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
  await web.press(page, 'Escape');
  await web.waitFor(page, () => !document.getElementById('ended').hidden, 'the end of the run');
  return web.dumpState(site.dir, await web.savedGame(page));
}

const newestRecording = async (page) => (await web.keptRecordings(page)).at(-1).bytes;

test('a game played on the board\'s page is sent, ranked, timed, and watched from the board',
  async () => {
    const context = await site.browser.createBrowserContext();
    const page = await web.openGame(context, `${site.board.url}/play`);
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
    assert.ok(web.showsStart(await web.canvasPixels(page)), 'the game took the field\'s keys');
    await web.screenshot(page, process.env.STARSHARDS_BOARD_SHOT ?? `${site.dir}/offer.png`);
    await page.keyboard.press('Enter');
    await web.waitFor(page, () => /^Rank \d+/.test(document.getElementById('board-said').textContent),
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
    const sent = Buffer.from(await (await fetch(`${site.board.url}/api/runs/${run.id}/replay`))
      .arrayBuffer());
    assert.deepEqual(sent, recording, 'the board holds other bytes than the game kept');
    assert.deepEqual(await web.pageErrors(page), []);

    // The board's own page, and its watch link for the run, clicked as a player would.
    const board = await context.newPage();
    await board.goto(`${site.board.url}/`);
    const link = `a[href="/play/?replay=/api/runs/${run.id}/replay"]`;
    assert.equal(await board.$eval(link, (a) => a.textContent), 'watch');
    await Promise.all([board.waitForNavigation(), board.click(link)]);
    await web.waitFor(board, () => /^Watching \/api\/runs\/\d+\/replay: /.test(
      document.getElementById('watching').textContent), 'the watching');
    await web.keyDown(board, 'ArrowRight');
    await web.waitFor(board, () => /^The recording is over/.test(
      document.getElementById('watching').textContent), 'the end of the run', {timeout: 60000});
    await web.keyUp(board, 'ArrowRight');
    assert.equal(web.pixelsDiffering(await web.canvasPixels(board),
                                     web.nativeLastFrame(site.dir, recording)), 0,
                 'the watching ends elsewhere than the native game does');
    await web.screenshot(board, `${site.dir}/watched.png`);
    assert.equal(await shown(board, 'board'), false, 'a watching offers itself to the board');
    assert.deepEqual(await web.pageErrors(board), []);
    await context.close();
  });

test('an unsent offer goes with a new game, and a game whose token came late is not timed',
  async () => {
    const before = (await api('/api/board')).body.runs.length;
    const context = await site.browser.createBrowserContext();
    const page = await web.openGame(context, `${site.board.url}/play`);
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
    await playToGameOver(page, () => web.waitFor(page, () => document.getElementById('board').hidden,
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
    await web.waitFor(page, () => /^Rank \d+/.test(document.getElementById('board-said').textContent),
                      'the rank', {timeout: 30000});
    const {body: {runs}} = await api('/api/board');
    assert.equal(runs.length, before + 1);
    const run = runs.find((r) => r.name === 'LATE');
    const saved = await endRun(page);
    assert.deepEqual([run.score, run.timed], [saved.score[0], false]);
    assert.ok(run.frames > 100, `${run.frames} frames`);
    assert.equal(await textOf(page, 'board-said'),
                 `Rank ${run.rank} on the board, with ${run.score} points.`);
    assert.deepEqual(await web.pageErrors(page), []);
    await context.close();
  });

test('the plain site, with no board beside it, offers nothing and asks no board', async () => {
  const plain = await web.serve();
  const context = await site.browser.createBrowserContext();
  try {
    const page = await context.newPage();
    const requests = [];
    page.on('request', (req) => requests.push(`${req.method()} ${new URL(req.url()).pathname}`));
    const logged = [];
    page.on('console', (m) => m.type() === 'error' &&
                              logged.push(`${m.location()?.url}: ${m.text()}`));
    await web.openGame(context, plain.url, {page});
    await playToGameOver(page);
    await sleep(500);
    assert.equal(await shown(page, 'board'), false, 'board controls on a plain site');
    // At the top of its site the page has no board to ask: not even whether one is there.
    assert.deepEqual(requests.filter((r) => r.includes('/api/')), []);
    assert.deepEqual(logged, []);
    assert.deepEqual(await web.pageErrors(page), []);
  } finally {
    await context.close();
    plain.close();
  }
});
