// Harness of the browser cases: the built site served from 127.0.0.1, a browser with
// a fresh profile, real key events, the canvas read back, and the saved game in the
// browser's IndexedDB. The browser is the engine that STARSHARDS_ENGINE names:
//   chromium  headless Chromium through the DevTools protocol (puppeteer-core), the
//             default; on PATH unless STARSHARDS_CHROMIUM names it
//   firefox   headless Firefox ESR through WebDriver BiDi (puppeteer-core); at
//             /usr/lib/firefox-esr unless STARSHARDS_FIREFOX names it
//   webkit    WebKitGTK's MiniBrowser through WebKitWebDriver (webdriver.mjs), in an
//             Xvfb of its own
// Firefox and WebKit get a sound server of their own (machine.mjs): without a working
// output they never start an audio context.
//
// It needs STARSHARDS_WEB, the site that scripts/web.sh builds (build-web/site/).
//
// A case is a file NAME.test.mjs here, listed in this folder's CMakeLists.txt, which
// runs it once for each engine as web.NAME.ENGINE. It opens the game with
// useBrowser() and openGame() (or openPage(), which waits for no frame), and works
// the page through the helpers below, which are the same in every engine: press,
// keyDown and keyUp (keys by their puppeteer names, 'Space', 'ArrowLeft',
// 'ShiftRight'), canvasPixels and canvasImage, awaitFrame, waitFor, savedGame and
// placeSavedGame, keptRecordings and awaitRecordings (the recordings in IndexedDB),
// dropFile, reloadBy, hidePage, watchRequests, pageErrors, screenshot; and, natively,
// makeRecording, verifyNatively, recordingInfo and nativeLastFrame. Of the
// page itself it may call what all three give: goto, reload, evaluate, $eval, click,
// mouse.click, mouse.move, mouse.wheel, setViewport (its device pixel ratio not in
// WebKit), bringToFront, close, and the browser's newPage and createBrowserContext. What needs the DevTools protocol is Chromium's alone: a file
// of such cases is registered for chromium only in CMakeLists.txt, and a single case
// in a file of others is given the options chromiumOnly('why'), which skip it elsewhere.
import {spawn, execFileSync} from 'node:child_process';
import {mkdtempSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
import {inflateSync} from 'node:zlib';
import {tmpdir} from 'node:os';
import path from 'node:path';
import {before, after} from 'node:test';
import puppeteer from 'puppeteer-core';
import {startDisplay, startSoundServer} from './machine.mjs';
import {launchWebKit} from './webdriver.mjs';

export const ENGINES = ['chromium', 'firefox', 'webkit'];
export const ENGINE = process.env.STARSHARDS_ENGINE || 'chromium';
if (!ENGINES.includes(ENGINE)) {
  throw new Error(`STARSHARDS_ENGINE is ${ENGINE}, not one of ${ENGINES.join(', ')}`);
}

export const FRAME_W = 320;
export const FRAME_H = 240;

// Where the game keeps its home folder in the browser.
export const HOME = '/home/web_user';
// The page's IndexedDB database and its store, which hold a record a file, keyed by its
// path: {timestamp, mode, contents}.
export const KEPT = {database: 'starshards', version: 1, store: 'files'};
export const STATE_PATH = `${HOME}/.starshards-state`;
export const STATE_BYTES = 1827;
// The folder of the games' recordings, one file a game.
export const REPLAY_FOLDER = `${HOME}/.local/share/starshards/replays`;

// START and CONTINUE on the title screen: the box of each word, bounds included, in
// the green (0, 255, 0) the menu is drawn in.
export const START_BOX = [135, 180, 185, 195];
export const CONTINUE_BOX = [120, 200, 200, 215];
export const isGreen = (r, g, b) => g >= 200 && r <= 60 && b <= 60;

export function siteDir() {
  const dir = process.env.STARSHARDS_WEB;
  if (!dir) {
    throw new Error('set STARSHARDS_WEB to the browser build\'s site (build-web/site/)');
  }
  return dir;
}

// The options of a case that needs what only Chromium has: skipped in the other
// engines, with the reason.
export const chromiumOnly = (why) => ({skip: ENGINE !== 'chromium' && `Chromium only: ${why}`});

// The same server whose every answer says that the browser may not keep it, so that
// what is had without the server comes from the service worker's cache alone.
const SERVE_UNKEPT = `import functools, http.server, sys
class Unkept(http.server.SimpleHTTPRequestHandler):
    def end_headers(self):
        self.send_header('Cache-Control', 'no-store')
        super().end_headers()
http.server.test(functools.partial(Unkept, directory=sys.argv[2]), port=0, bind=sys.argv[1])`;

// The same server whose every answer any page may read (CORS): a site of recordings
// that a page elsewhere may fetch.
const SERVE_SHARED = `import functools, http.server, sys
class Shared(http.server.SimpleHTTPRequestHandler):
    def end_headers(self):
        self.send_header('Access-Control-Allow-Origin', '*')
        super().end_headers()
http.server.test(functools.partial(Shared, directory=sys.argv[2]), port=0, bind=sys.argv[1])`;

// python3's static server on a port it picks itself, as a player would serve the site;
// on 127.0.0.1 unless another address is given.
export async function serve(dir = siteDir(), address = '127.0.0.1',
                            {unkept = false, shared = false} = {}) {
  const args = unkept ? ['-u', '-c', SERVE_UNKEPT, address, dir]
    : shared ? ['-u', '-c', SERVE_SHARED, address, dir]
      : ['-u', '-m', 'http.server', '--bind', address, '0', '--directory', dir];
  const server = spawn('python3', args, {stdio: ['ignore', 'pipe', 'pipe']});
  const port = await new Promise((resolve, reject) => {
    let text = '';
    const timer = setTimeout(() => reject(new Error(`no server port in: ${text}`)), 10000);
    server.stdout.on('data', (chunk) => {
      text += chunk;
      const m = /port (\d+)/.exec(text);
      if (m) {
        clearTimeout(timer);
        resolve(Number(m[1]));
      }
    });
    server.on('exit', (code) => reject(new Error(`the server ended (${code}): ${text}`)));
  });
  // The server's log: every file it sent, in order.
  const sent = [];
  let log = '';
  server.stderr.on('data', (chunk) => {
    log += chunk;
    let end;
    while ((end = log.indexOf('\n')) >= 0) {
      const m = /"GET (\S+) HTTP\/[\d.]+" 200 /.exec(log.slice(0, end));
      if (m) {
        sent.push(decodeURIComponent(new URL(m[1], 'http://x').pathname));
      }
      log = log.slice(end + 1);
    }
  });
  return {
    url: `http://${address}:${port}`,
    sent,
    close: () => server.kill(),
  };
}

function chromiumPath() {
  if (process.env.STARSHARDS_CHROMIUM) {
    return process.env.STARSHARDS_CHROMIUM;
  }
  return execFileSync('sh', ['-c', 'command -v chromium'], {encoding: 'utf8'}).trim();
}

const VIEWPORT = {width: 1280, height: 960};

// A headless Chromium of its own, with an empty profile that goes when it closes;
// chromiumArgs are more of its command-line flags.
async function launchChromium(chromiumArgs) {
  const profile = mkdtempSync(path.join(tmpdir(), 'starshards-chromium-'));
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
                '--disable-background-networking', '--disable-component-update',
                '--disable-sync', `--user-data-dir=${profile}`, ...chromiumArgs];
  if (process.getuid?.() === 0) {
    args.push('--no-sandbox');
  }
  const browser = await puppeteer.launch({
    executablePath: chromiumPath(),
    headless: true,
    args,
    ignoreDefaultArgs: ['--user-data-dir'],
    defaultViewport: VIEWPORT,
  });
  return {browser, stop: () => rmSync(profile, {recursive: true, force: true})};
}

// A headless Firefox ESR of its own, playing into a sound server of its own; puppeteer
// makes it a fresh profile and removes it.
async function launchFirefox() {
  const sound = await startSoundServer();
  try {
    const browser = await puppeteer.launch({
      browser: 'firefox',
      executablePath: process.env.STARSHARDS_FIREFOX || '/usr/lib/firefox-esr/firefox-esr',
      headless: true,
      defaultViewport: VIEWPORT,
      env: {...process.env, PULSE_SERVER: sound.server},
    });
    return {browser, stop: sound.stop};
  } catch (e) {
    await sound.stop();
    throw e;
  }
}

// MiniBrowser in an Xvfb of its own, playing into a sound server of its own; its
// windows sized for the viewport of the other engines' pages.
async function launchMiniBrowser() {
  const display = await startDisplay();
  const sound = await startSoundServer();
  const stop = async () => {
    await sound.stop();
    await display.stop();
  };
  try {
    const browser = await launchWebKit({...process.env, DISPLAY: display.display,
                                        PULSE_SERVER: sound.server}, VIEWPORT);
    return {browser, stop};
  } catch (e) {
    await stop();
    throw e;
  }
}

// A browser of the run's engine, whose close takes what it started with it. The
// flags given are Chromium's, for a case of Chromium alone.
export async function launch(chromiumArgs = []) {
  if (chromiumArgs.length > 0 && ENGINE !== 'chromium') {
    throw new Error(`Chromium's flags ${chromiumArgs} given to ${ENGINE}`);
  }
  const {browser, stop} = ENGINE === 'chromium' ? await launchChromium(chromiumArgs)
    : ENGINE === 'firefox' ? await launchFirefox() : await launchMiniBrowser();
  const close = browser.close.bind(browser);
  browser.close = async () => {
    try {
      await close();
    } finally {
      await stop();
    }
  };
  return browser;
}

// For a file of cases: one server and one browser for all of them, and a folder for
// their files; the returned record is filled in before the first case.
export function useBrowser() {
  const site = {};
  before(async () => {
    site.server = await serve();
    site.browser = await launch();
    site.url = site.server.url;
    site.dir = tempDir();
  });
  after(async () => {
    await site.browser?.close();
    site.server?.close();
    if (site.dir) {
      rmSync(site.dir, {recursive: true, force: true});
    }
  });
  return site;
}

// Uncaught errors and rejections of the page, kept in it, for an engine that gives no
// page events.
function watchErrors() {
  window.starshardsErrors = [];
  addEventListener('error', (e) => window.starshardsErrors.push(String(e.error ?? e.message)));
  addEventListener('unhandledrejection', (e) => window.starshardsErrors.push(String(e.reason)));
}

// Whether the page has shown the game's first frame (a function run in the page).
export const firstFrameShown = () =>
  performance.getEntriesByName('starshards-first-frame').length > 0;

// Opens the page, its errors watched, with the query given ('?replay=...'). Scripts
// given are run in the page before any of its own, to watch what it does (in WebKit as
// soon as it has loaded, before its first frame: see webdriver.mjs).
export async function openPage(browser, url, {before = [], page = null, query = ''} = {}) {
  page = page ?? await browser.newPage();
  for (const script of before) {
    await page.evaluateOnNewDocument(script);
  }
  if (ENGINE === 'webkit') {
    await page.evaluateOnNewDocument(watchErrors);
  } else {
    const errors = [];
    page.on('pageerror', (e) => errors.push(String(e)));
    if (process.env.STARSHARDS_WEB_VERBOSE) {
      page.on('console', (m) => console.log(`page: ${m.text()}`));
    }
    page.errors = errors;
  }
  await page.goto(`${url}/index.html${query}`);
  return page;
}

// Opens the game and waits for its first frame.
export async function openGame(browser, url, options = {}) {
  const page = await openPage(browser, url, options);
  await waitFor(page, firstFrameShown, 'the first frame');
  return page;
}

// The page's uncaught errors so far, as texts.
export async function pageErrors(page) {
  if (ENGINE === 'webkit') {
    return await page.evaluate(() => window.starshardsErrors ?? []).catch((e) => [String(e)]);
  }
  return page.errors ?? [];
}

export async function waitFor(page, test, what, {timeout = 10000, arg} = {}) {
  try {
    await page.waitForFunction(test, {timeout, polling: 20}, arg);
  } catch (e) {
    throw new Error(`waited ${timeout} ms for ${what}: ${e.message}; ` +
                    `page errors: ${await pageErrors(page)}`);
  }
}

// Does what is given (a press of Play again, a reload) and waits for the next run's
// first frame in a new document of the page.
export async function reloadBy(page, action, what = 'the next run\'s first frame') {
  await page.evaluate(() => { window.starshardsOld = true; });
  await action();
  await waitFor(page, () => !window.starshardsOld && document.readyState === 'complete', what);
  // WebKit's page runs the scripts given before the page's own again, as after a load
  // it was asked for.
  await page.loaded?.();
  await waitFor(page, firstFrameShown, what);
}

// Every URL the page asks for from now on: returns a function that gives them so far.
// WebKit's WebDriver tells of no requests: there, the page's own record of what it
// loaded (its resource timing) stands for them.
export function watchRequests(page) {
  if (ENGINE === 'webkit') {
    return () => page.evaluate(() => [location.href,
      ...performance.getEntriesByType('resource').map((e) => e.name)]);
  }
  const urls = [];
  page.on('request', (req) => urls.push(req.url()));
  return async () => urls;
}

// The page hidden as a player hides it, another tab of its browser put in front of it
// (in WebKit, whose pages are windows of their own, its window minimized); returns
// what shows it again.
export async function hidePage(context, page) {
  if (ENGINE === 'webkit') {
    await page.hide();
    return () => page.show();
  }
  const other = await context.newPage();
  await other.bringToFront();
  return () => page.bringToFront();
}

// The page as the browser shows it, as a PNG file.
export async function screenshot(page, file) {
  await page.screenshot({path: file});
}

// The canvas as it shows now, at whatever size it has: its RGBA bytes and its place on
// the page in CSS pixels. The bytes come as base64, as an array of numbers as large as
// a beam canvas's takes Firefox's driver longer than a case may wait.
export async function canvasImage(page) {
  const image = await page.evaluate(() => {
    const c = document.getElementById('canvas');
    const data = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    const chunks = [];
    for (let i = 0; i < data.length; i += 0x8000) {
      chunks.push(String.fromCharCode(...data.subarray(i, i + 0x8000)));
    }
    const box = c.getBoundingClientRect();
    return {width: c.width, height: c.height, x: box.x, y: box.y, rgba: btoa(chunks.join(''))};
  });
  return {...image, rgba: Buffer.from(image.rgba, 'base64')};
}

// The canvas as it shows now: 320 x 240 RGBA bytes.
export async function canvasPixels(page) {
  return new Uint8Array((await canvasImage(page)).rgba);
}

// The pixels of the box [x0, y0, x1, y1] (bounds included) for which test(r, g, b) holds.
export function countPixels(rgba, [x0, y0, x1, y1], test) {
  let n = 0;
  for (let y = y0; y <= y1; y++) {
    for (let x = x0; x <= x1; x++) {
      const i = 4 * (y * FRAME_W + x);
      n += test(rgba[i], rgba[i + 1], rgba[i + 2]) ? 1 : 0;
    }
  }
  return n;
}

// Waits until the canvas shows what test(rgba) accepts; returns those pixels.
export async function awaitFrame(page, test, what, timeout = 10000) {
  const end = Date.now() + timeout;
  for (;;) {
    const rgba = await canvasPixels(page);
    if (test(rgba)) {
      return rgba;
    }
    if (Date.now() > end) {
      throw new Error(`waited ${timeout} ms for ${what}; page errors: ${await pageErrors(page)}`);
    }
    await new Promise((r) => setTimeout(r, 50));
  }
}

export const showsStart = (rgba) => countPixels(rgba, START_BOX, isGreen) > 20;
export const showsContinue = (rgba) => countPixels(rgba, CONTINUE_BOX, isGreen) > 20;
// The title clears to black; a game frame is the background, which is nearly never black.
export const blackPixels = (rgba) => countPixels(rgba, [0, 0, FRAME_W - 1, FRAME_H - 1],
                                                 (r, g, b) => r + g + b === 0);
export const showsGame = (rgba) => blackPixels(rgba) < FRAME_W * FRAME_H / 4 &&
                                   !showsStart(rgba);

// The canvas as a binary PPM, for the native tools to compare.
export function writePpm(file, rgba) {
  const head = Buffer.from(`P6\n${FRAME_W} ${FRAME_H}\n255\n`);
  const body = Buffer.alloc(FRAME_W * FRAME_H * 3);
  for (let i = 0, j = 0; i < rgba.length; i += 4, j += 3) {
    body[j] = rgba[i];
    body[j + 1] = rgba[i + 1];
    body[j + 2] = rgba[i + 2];
  }
  writeFileSync(file, Buffer.concat([head, body]));
}

// A key by its puppeteer name as the engine's driver names it: puppeteer's WebDriver
// BiDi keyboard knows Space only as the character.
const keyName = (key) => (ENGINE === 'firefox' && key === 'Space' ? ' ' : key);

export const keyDown = (page, key) => page.keyboard.down(keyName(key));
export const keyUp = (page, key) => page.keyboard.up(keyName(key));

// A key pressed and let go as a player would, with a little time held down, so that
// a frame sees it.
export async function press(page, key, holdMs = 60) {
  await keyDown(page, key);
  await new Promise((r) => setTimeout(r, holdMs));
  await keyUp(page, key);
}

// The state file as the browser keeps it, or null. Run on any page of the site's origin.
export async function savedGame(page) {
  const bytes = await page.evaluate(async ({kept, file}) => {
    const db = await new Promise((resolve, reject) => {
      const req = indexedDB.open(kept.database, kept.version);
      req.onupgradeneeded = () => req.result.createObjectStore(kept.store);
      req.onsuccess = () => resolve(req.result);
      req.onerror = () => reject(req.error);
    });
    const entry = await new Promise((resolve, reject) => {
      const req = db.transaction(kept.store).objectStore(kept.store).get(file);
      req.onsuccess = () => resolve(req.result);
      req.onerror = () => reject(req.error);
    });
    db.close();
    return entry && entry.contents ? Array.from(entry.contents) : null;
  }, {kept: KEPT, file: STATE_PATH});
  return bytes && Uint8Array.from(bytes);
}

// The recordings as the browser keeps them, oldest first: [{path, bytes}]. Run on any
// page of the site's origin.
export async function keptRecordings(page) {
  const files = await page.evaluate(async ({kept, folder}) => {
    const db = await new Promise((resolve, reject) => {
      const req = indexedDB.open(kept.database, kept.version);
      req.onupgradeneeded = () => req.result.createObjectStore(kept.store);
      req.onsuccess = () => resolve(req.result);
      req.onerror = () => reject(req.error);
    });
    const store = db.transaction(kept.store).objectStore(kept.store);
    const [keys, values] = await Promise.all(['getAllKeys', 'getAll'].map((call) =>
      new Promise((resolve, reject) => {
        const req = store[call]();
        req.onsuccess = () => resolve(req.result);
        req.onerror = () => reject(req.error);
      })));
    db.close();
    return keys.map((path, i) => ({path, contents: values[i].contents}))
      .filter((f) => f.path.startsWith(`${folder}/`) && f.contents)
      // The file system keeps a file written by the game as signed bytes.
      .map((f) => ({path: f.path, bytes: btoa(Array.from(
        new Uint8Array(f.contents.buffer, f.contents.byteOffset, f.contents.length),
        (b) => String.fromCharCode(b)).join(''))}));
  }, {kept: KEPT, folder: REPLAY_FOLDER});
  return files.sort((a, b) => (a.path < b.path ? -1 : 1))
    .map((f) => ({path: f.path, bytes: Buffer.from(f.bytes, 'base64')}));
}

// Waits until the browser keeps n recordings, the newest of them passing test(file).
export async function awaitRecordings(page, n, test = () => true, what = `${n} recordings`) {
  const end = Date.now() + 10000;
  for (;;) {
    const files = await keptRecordings(page);
    if (files.length === n && test(files[n - 1])) {
      return files;
    }
    if (Date.now() > end) {
      throw new Error(`waited for ${what}: IndexedDB holds ${files.map((f) => f.path)}; ` +
                      `page errors: ${await pageErrors(page)}`);
    }
    await new Promise((r) => setTimeout(r, 50));
  }
}

// Places a state file in the browser's IndexedDB, as the page keeps its files there,
// before the game is loaded. Opens a page of the site's origin for it.
// Other records of the file system may be given too: {path: record}, a file's contents
// as an array of its bytes.
export async function placeSavedGame(browser, url, bytes, others = {}) {
  const page = await browser.newPage();
  await page.goto(`${url}/page.css`);
  await page.evaluate(async ({kept, file, contents, others}) => {
    const db = await new Promise((resolve, reject) => {
      const req = indexedDB.open(kept.database, kept.version);
      req.onupgradeneeded = () => req.result.createObjectStore(kept.store);
      req.onsuccess = () => resolve(req.result);
      req.onerror = () => reject(req.error);
    });
    await new Promise((resolve, reject) => {
      const tx = db.transaction(kept.store, 'readwrite');
      tx.objectStore(kept.store).put(
        {timestamp: new Date(), mode: 0o100644, contents: Uint8Array.from(contents)}, file);
      for (const [path, record] of Object.entries(others)) {
        const contents = record.contents && {contents: Uint8Array.from(record.contents)};
        tx.objectStore(kept.store).put({timestamp: new Date(), ...record, ...contents}, path);
      }
      tx.oncomplete = resolve;
      tx.onerror = () => reject(tx.error);
    });
    db.close();
  }, {kept: KEPT, file: STATE_PATH, contents: Array.from(bytes), others});
  return page;
}

// ---- the native helpers of the end-to-end cases ---------------------------------

// E2E_BIN: the folder of e2e_statefile and e2e_still_world; E2E_ROOT: the repository
// root, where data/ is.
function nativeTool(name) {
  if (!process.env.E2E_BIN || !process.env.E2E_ROOT) {
    throw new Error('set E2E_BIN to the end-to-end helpers and E2E_ROOT to the repository root');
  }
  return path.join(process.env.E2E_BIN, name);
}

// The native starshards-replay (STARSHARDS_REPLAY) with the arguments given, run from
// dir: {status, out}, its standard output.
export function nativeReplay(dir, args) {
  const program = process.env.STARSHARDS_REPLAY;
  if (!program) {
    throw new Error('set STARSHARDS_REPLAY to the native starshards-replay');
  }
  try {
    return {status: 0, out: execFileSync(program, args, {cwd: dir, encoding: 'utf8'})};
  } catch (e) {
    if (e.status === null) {
      throw e;
    }
    return {status: e.status, out: e.stdout};
  }
}

// A recording's bytes checked by the native program: the one line that verify prints,
// and its score, level and frames where it verified. The file is written as NAME in dir.
export function verifyNatively(dir, bytes, name = 'kept.replay') {
  writeFileSync(path.join(dir, name), bytes);
  const {status, out} = nativeReplay(dir, ['verify', name]);
  const line = out.trim();
  const m = /^\S+: score (-?\d+), level (\d+), (\d+) frames: verified$/.exec(line);
  return {status, line, verified: m !== null,
          score: m && Number(m[1]), level: m && Number(m[2]), frames: m && Number(m[3])};
}

// The header's fields of a recording as the native program prints them: {name: value}.
export function recordingInfo(dir, bytes, name = 'info.replay') {
  writeFileSync(path.join(dir, name), bytes);
  const {status, out} = nativeReplay(dir, ['info', name]);
  if (status !== 0) {
    throw new Error(`starshards-replay info: ${out}`);
  }
  return Object.fromEntries(out.trim().split('\n').map((line) => {
    const at = line.indexOf(': ');
    return [line.slice(0, at), line.slice(at + 2)];
  }));
}

// A recording made by the native starshards-replay from a script of inputs (lines of
// FRAME press KEY or FRAME release KEY), as OUT in dir; returns its bytes.
export function makeRecording(dir, seed, script, out) {
  writeFileSync(path.join(dir, `${out}.keys`), script);
  const {status, out: said} = nativeReplay(dir, ['make', '--seed', String(seed), '--keys',
                                                 `${out}.keys`, out]);
  if (status !== 0) {
    throw new Error(`starshards-replay make: ${said}`);
  }
  return readFileSync(path.join(dir, out));
}

// The frame that the native game stands on at a recording's end, as the page's canvas
// holds it: 320 x 240 RGBA bytes.
export function nativeLastFrame(dir, bytes) {
  const file = path.join(dir, 'watched.replay');
  const ppm = path.join(dir, 'watched.ppm');
  writeFileSync(file, bytes);
  execFileSync(process.env.WEB_WATCH_FRAME, [file, ppm], {cwd: process.env.E2E_ROOT});
  const data = readFileSync(ppm);
  const head = Buffer.from(`P6\n${FRAME_W} ${FRAME_H}\n255\n`);
  if (!data.subarray(0, head.length).equals(head)) {
    throw new Error('the native frame is no 320 x 240 PPM');
  }
  const rgba = new Uint8Array(FRAME_W * FRAME_H * 4);
  for (let i = 0, j = head.length; i < rgba.length; i += 4, j += 3) {
    rgba.set(data.subarray(j, j + 3), i);
    rgba[i + 3] = 255;
  }
  return rgba;
}

// The pixels in which two frames of RGBA bytes differ.
export function pixelsDiffering(a, b) {
  let n = 0;
  for (let i = 0; i < a.length; i += 4) {
    n += a[i] !== b[i] || a[i + 1] !== b[i + 1] || a[i + 2] !== b[i + 2] ? 1 : 0;
  }
  return n;
}

export function tempDir() {
  return mkdtempSync(path.join(tmpdir(), 'starshards-web-'));
}

// The still world of the end-to-end cases: rocks at rest without spin, the ship at
// rest, no shots, no debris, a game pending.
export function stillWorld(dir) {
  const file = path.join(dir, 'still.state');
  execFileSync(nativeTool('e2e_statefile'), ['still', file]);
  return readFileSync(file);
}

// Every field of a state file, by the end-to-end helper's reading: {name: [values]}.
export function dumpState(dir, bytes) {
  const file = path.join(dir, 'dump.state');
  writeFileSync(file, bytes);
  const fields = {};
  for (const line of execFileSync(nativeTool('e2e_statefile'), ['dump', file],
                                  {encoding: 'utf8'}).trim().split('\n')) {
    const [name, ...values] = line.split(' ');
    const key = /^(bullet|asteroid|bit)$/.test(name) ? `${name}${values.shift()}` : name;
    fields[key] = values.map((v) => (/^-?\d+$/.test(v) ? Number(v) : v));
  }
  return fields;
}

// Compares a frame with the picture the game's own drawing code makes of a state file
// in a 32-bit surface, as the native end-to-end case compares its window; returns
// {pixels_differ, pixels_drawn}. With `beams` [w, h], `shot` is a PPM of the canvas in
// the beam look, compared with the native beam drawing of that size.
export function compareWithDrawing(dir, stateFile, rgba, {shot = null, beams = null} = {}) {
  if (!shot) {
    shot = path.join(dir, 'browser.ppm');
    writePpm(shot, rgba);
  }
  let out;
  try {
    out = execFileSync(nativeTool('e2e_still_world'),
                       [stateFile, '32', path.join(dir, 'drawn.ppm'), shot,
                        ...(beams ? ['--beams', String(beams[0]), String(beams[1])] : [])],
                       {cwd: process.env.E2E_ROOT, encoding: 'utf8'});
  } catch (e) {
    out = e.stdout;
  }
  const result = {};
  for (const line of out.trim().split('\n')) {
    const [name, value] = line.split(' ');
    result[name] = Number(value);
  }
  return result;
}

// ---- a phone or a tablet: touch screens and the on-screen controls ---------------
// These drive Chromium's DevTools protocol (Emulation, Input.dispatchTouchEvent),
// which the other engines' drivers do not offer.

// The keys that the on-screen controls stand for.
export const CONTROL_KEYS = ['ArrowLeft', 'ArrowRight', 'ArrowUp', 'Space', 'Enter', 'Escape'];

export const PHONE_LANDSCAPE = {width: 844, height: 390, deviceScaleFactor: 3};
export const PHONE_PORTRAIT = {width: 390, height: 844, deviceScaleFactor: 3};

// A page that the browser takes for a phone's or a tablet's: a mobile viewport of the
// given size and device pixel ratio, and a touch screen. Returns the page (not yet
// loaded) and its DevTools session.
export async function touchPage(browser, {width, height, deviceScaleFactor}) {
  const page = await browser.newPage();
  const cdp = await page.target().createCDPSession();
  await cdp.send('Emulation.setDeviceMetricsOverride', {
    width, height, deviceScaleFactor, mobile: true,
    screenOrientation: width > height ? {type: 'landscapePrimary', angle: 90}
                                      : {type: 'portraitPrimary', angle: 0},
  });
  await cdp.send('Emulation.setTouchEmulationEnabled', {enabled: true, maxTouchPoints: 5});
  page.cdp = cdp;
  return page;
}

// Fingers on the page's touch screen, each by its own id. Each change is sent with the
// finger that changed alone: the others stay down where they are.
export function fingers(page) {
  const send = (type, id, [x, y]) => page.cdp.send('Input.dispatchTouchEvent', {
    type, touchPoints: [{x, y, id}],
  });
  const at = new Map();
  return {
    press: (id, place) => {
      at.set(id, place);
      return send('touchStart', id, place);
    },
    move: (id, place) => {
      at.set(id, place);
      return send('touchMove', id, place);
    },
    lift: (id) => {
      const place = at.get(id);
      at.delete(id);
      return send('touchEnd', id, place);
    },
  };
}

// The middle of an element of the page, in CSS pixels.
export async function centreOf(page, selector) {
  return page.$eval(selector, (e) => {
    const r = e.getBoundingClientRect();
    return [r.x + r.width / 2, r.y + r.height / 2];
  });
}

// The place on the page of a point of the frame, in game pixels.
export async function framePoint(page, [x, y]) {
  return page.$eval('#canvas', (c, [x, y]) => {
    const r = c.getBoundingClientRect();
    return [r.x + (x + 0.5) * r.width / c.width, r.y + (y + 0.5) * r.height / c.height];
  }, [x, y]);
}

// The on-screen control of a key.
export const control = (key) => `#touch [data-key="${key}"]`;

// A tap: one finger down on the place and up again a little later, while no other is down.
export async function tap(page, place, holdMs = 60) {
  const hand = fingers(page);
  await hand.press(99, place);
  await new Promise((r) => setTimeout(r, holdMs));
  await hand.lift(99);
}

// From now on, every key event that reaches the game's SDL, as 'keydown 37'.
export async function logKeys(page) {
  await page.evaluate(() => {
    window.keysSent = [];
    const push = SDL.events.push;
    SDL.events.push = function(...events) {
      for (const e of events) {
        if (e.type === 'keydown' || e.type === 'keyup') {
          window.keysSent.push(`${e.type} ${e.keyCode}`);
        }
      }
      return push.apply(this, events);
    };
  });
}

// A picture of a touch page's screen as the device shows it, at its device pixels.
export async function touchScreenshot(page, file) {
  const {data} = await page.cdp.send('Page.captureScreenshot', {format: 'png'});
  writeFileSync(file, Buffer.from(data, 'base64'));
}

// ---- a file dropped on the page -----------------------------------------------------

// The file at `file` dropped on the middle of the canvas. Chromium drops it as the
// system's drag and drop does, through the DevTools protocol (Input.dispatchDragEvent);
// the other engines' drivers drop no files, so there the page is given the drop event
// that a browser makes, built in the page with the file's bytes.
export async function dropFile(page, file) {
  const [x, y] = await centreOf(page, '#canvas');
  if (ENGINE === 'chromium') {
    const cdp = await keySession(page);
    const data = {items: [], files: [file], dragOperationsMask: 1};
    for (const type of ['dragEnter', 'dragOver', 'drop']) {
      await cdp.send('Input.dispatchDragEvent', {type, x, y, data});
    }
    return;
  }
  await page.evaluate(({name, bytes, x, y}) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([Uint8Array.from(atob(bytes), (c) => c.charCodeAt(0))], name));
    const target = document.elementFromPoint(x, y);
    for (const type of ['dragenter', 'dragover', 'drop']) {
      target.dispatchEvent(new DragEvent(type, {dataTransfer: transfer, bubbles: true,
                                                cancelable: true, clientX: x, clientY: y}));
    }
  }, {name: path.basename(file), bytes: readFileSync(file).toString('base64'), x, y});
}

// ---- keys as a real keyboard sends them, through the DevTools protocol ---------------
// Chromium's alone: Input.dispatchKeyEvent is the one way to send the browser's own
// auto-repeats (KeyboardEvent.repeat), which page.keyboard never sends.

const KEYS = {
  Space:      {key: ' ', code: 'Space', windowsVirtualKeyCode: 32, text: ' '},
  Enter:      {key: 'Enter', code: 'Enter', windowsVirtualKeyCode: 13, text: '\r'},
  Escape:     {key: 'Escape', code: 'Escape', windowsVirtualKeyCode: 27},
  ArrowLeft:  {key: 'ArrowLeft', code: 'ArrowLeft', windowsVirtualKeyCode: 37},
  ArrowUp:    {key: 'ArrowUp', code: 'ArrowUp', windowsVirtualKeyCode: 38},
  ArrowRight: {key: 'ArrowRight', code: 'ArrowRight', windowsVirtualKeyCode: 39},
  ArrowDown:  {key: 'ArrowDown', code: 'ArrowDown', windowsVirtualKeyCode: 40},
  ShiftLeft:  {key: 'Shift', code: 'ShiftLeft', windowsVirtualKeyCode: 16, location: 1},
  Tab:        {key: 'Tab', code: 'Tab', windowsVirtualKeyCode: 9},
  KeyA:       {key: 'a', code: 'KeyA', windowsVirtualKeyCode: 65, text: 'a'},
  KeyR:       {key: 'r', code: 'KeyR', windowsVirtualKeyCode: 82, text: 'r'},
  F5:         {key: 'F5', code: 'F5', windowsVirtualKeyCode: 116},
  F11:        {key: 'F11', code: 'F11', windowsVirtualKeyCode: 122},
};

async function keySession(page) {
  page.keySession ??= await page.createCDPSession();
  return page.keySession;
}

// One key event: 'down' (autoRepeat for the browser's repeats) or 'up'; modifiers as
// the protocol's bit mask (2 Ctrl).
export async function sendKey(page, code, type, {autoRepeat = false, modifiers = 0} = {}) {
  const k = KEYS[code];
  const cdp = await keySession(page);
  const down = type === 'down';
  await cdp.send('Input.dispatchKeyEvent', {
    type: down ? (k.text && !modifiers ? 'keyDown' : 'rawKeyDown') : 'keyUp',
    key: k.key, code: k.code, windowsVirtualKeyCode: k.windowsVirtualKeyCode,
    nativeVirtualKeyCode: k.windowsVirtualKeyCode, location: k.location ?? 0,
    text: down && !modifiers ? k.text : undefined, autoRepeat, modifiers,
  });
}

// A key held for ms as a keyboard holds it: the press, after a delay the browser's
// repeats one after another, then the release. Returns the number of repeats sent.
export async function holdKey(page, code, ms, {firstRepeatMs = 250, repeatMs = 33} = {}) {
  const end = Date.now() + ms;
  await sendKey(page, code, 'down');
  let repeats = 0;
  await new Promise((r) => setTimeout(r, Math.min(firstRepeatMs, ms)));
  while (Date.now() < end) {
    await sendKey(page, code, 'down', {autoRepeat: true});
    repeats += 1;
    await new Promise((r) => setTimeout(r, repeatMs));
  }
  await sendKey(page, code, 'up');
  return repeats;
}

// ---- screenshots read back --------------------------------------------------------

// A PNG as puppeteer's screenshots make them (8 bits a channel, RGB or RGBA, not
// interlaced): {width, height, rgba}.
export function decodePng(png) {
  let at = 8;
  let width = 0;
  let height = 0;
  let channels = 0;
  const data = [];
  while (at < png.length) {
    const size = png.readUInt32BE(at);
    const type = png.toString('latin1', at + 4, at + 8);
    const body = png.subarray(at + 8, at + 8 + size);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      const [depth, colour, , , interlace] = body.subarray(8, 13);
      channels = {2: 3, 6: 4}[colour];
      if (depth !== 8 || !channels || interlace !== 0) {
        throw new Error(`a PNG of depth ${depth}, colour type ${colour}, interlace ${interlace}`);
      }
    } else if (type === 'IDAT') {
      data.push(body);
    }
    at += 12 + size;
  }
  const raw = inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const rows = Buffer.alloc(height * stride);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; i++) {
      const a = i >= channels ? rows[y * stride + i - channels] : 0;
      const b = y > 0 ? rows[(y - 1) * stride + i] : 0;
      const c = i >= channels && y > 0 ? rows[(y - 1) * stride + i - channels] : 0;
      const p = a + b - c;
      const [pa, pb, pc] = [Math.abs(p - a), Math.abs(p - b), Math.abs(p - c)];
      const paeth = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      const predicted = [0, a, b, (a + b) >> 1, paeth][filter];
      rows[y * stride + i] = (line[i] + predicted) & 0xff;
    }
  }
  const rgba = Buffer.alloc(width * height * 4);
  for (let p = 0; p < width * height; p++) {
    rows.copy(rgba, p * 4, p * channels, p * channels + 3);
    rgba[p * 4 + 3] = channels === 4 ? rows[p * channels + 3] : 255;
  }
  return {width, height, rgba};
}

// ---- a game of the still world ----------------------------------------------------

// The still world placed in the context's IndexedDB, the game opened and the world
// resumed with Space; returns the page at a game frame and the world's fields.
export async function playStillWorld(context, site) {
  const still = stillWorld(site.dir);
  const page = await openGame(context, site.url,
                              {page: await placeSavedGame(context, site.url, still)});
  await awaitFrame(page, showsContinue, 'CONTINUE for the placed game');
  await press(page, 'Space');
  await awaitFrame(page, showsGame, 'a game frame');
  return {page, start: dumpState(site.dir, still)};
}
