// The browser cases' harness: for a file of cases, a server of the built site on
// 127.0.0.1, a browser of the run's engine with a fresh profile and a folder for their
// files; and the game's page worked as a player works it, by helpers that are the same
// in every engine.
//
// A case is a file NAME.test.mjs here, which this folder's CMakeLists.txt finds by its
// name and runs once for each engine as web.NAME.ENGINE; a file whose first line is
// `// engines: chromium` runs in Chromium alone, as what it needs is the DevTools
// protocol's (a single such case in a file of others is given the options
// chromiumOnly('why') instead, which skip it elsewhere). It opens the game with
// useBrowser() and openGame() (or openPage(), which waits for no frame); whatever page
// or browser context a case opens on the file's browser is closed when the case ends,
// however it ends. It imports what it uses from this file and the modules beside it:
//   harness.mjs   press, keyDown and keyUp (keys by their puppeteer names, 'Space',
//                 'ArrowLeft', 'ShiftRight'), canvasPixels and canvasImage, awaitFrame,
//                 waitFor, dropFile, reloadBy, hidePage, watchRequests, pageErrors,
//                 screenshot, centreOf
//   engines.mjs   ENGINE, chromiumOnly, and launch, a browser of a case's own
//   server.mjs    serve, a server of the site or of a folder, and siteDir
//   images.mjs    what a frame shows (showsStart, showsGame, countPixels, ...), and the
//                 PNGs and PPMs of frames read and written
//   storage.mjs   the saved game and the recordings in the browser's IndexedDB
//                 (savedGame, placeSavedGame, keptRecordings, awaitRecordings), and
//                 playStillWorld
//   native.mjs    the native tools: state files made, read and drawn (stillWorld,
//                 dumpState, compareWithDrawing), recordings made and verified
//                 (makeRecording, verifyNatively, recordingInfo, nativeLastFrame)
//   touch.mjs     touch screens and their on-screen controls, by Chromium's DevTools
//   keyboard.mjs  a keyboard's own repeats, by Chromium's DevTools
// Of the page itself a case may call what all three engines give: goto, reload,
// evaluate, $eval, click, mouse.click, mouse.move, mouse.wheel, setViewport (its
// device pixel ratio not in WebKit), bringToFront, close, and the browser's newPage
// and createBrowserContext.
import {readFileSync, rmSync} from 'node:fs';
import path from 'node:path';
import {after, afterEach, before} from 'node:test';
import {ENGINE, devtools, launch} from './engines.mjs';
import {tempDir} from './native.mjs';
import {serve} from './server.mjs';

// The browser with every page and browser context opened on it kept, to be closed by
// closeOpened(): a page left open by a case that failed would hold the run (the game
// runs in one tab at a time), and every later case's game would wait for it.
function keepingOpened(browser) {
  const opened = [];
  const keep = (open) => async (...args) => {
    const thing = await open(...args);
    const close = thing.close.bind(thing);
    let closed = false;
    thing.close = (...options) => {
      closed = true;
      return close(...options);
    };
    opened.push({thing, closed: () => closed});
    return thing;
  };
  browser.newPage = keep(browser.newPage.bind(browser));
  browser.createBrowserContext = keep(browser.createBrowserContext.bind(browser));
  // The last opened first; one already gone with its context is let be.
  browser.closeOpened = async () => {
    for (const {thing, closed} of opened.splice(0).reverse()) {
      if (!closed()) {
        await thing.close().catch(() => {});
      }
    }
  };
  return browser;
}

// For a file of cases: a folder for their files, one server and one browser for all of
// them; the returned record is filled in before the first case. The server is the
// site's unless start(dir) gives another ({url, close}). Each case's pages and
// browser contexts are closed when it ends.
export function useBrowser({start = () => serve()} = {}) {
  const site = {};
  before(async () => {
    site.dir = tempDir();
    site.server = await start(site.dir);
    site.url = site.server.url;
    site.browser = keepingOpened(await launch());
  });
  afterEach(() => site.browser?.closeOpened());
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

// The middle of an element of the page, in CSS pixels.
export async function centreOf(page, selector) {
  return page.$eval(selector, (e) => {
    const r = e.getBoundingClientRect();
    return [r.x + r.width / 2, r.y + r.height / 2];
  });
}

// The file at `file` dropped on the middle of the canvas. Chromium drops it as the
// system's drag and drop does, through the DevTools protocol (Input.dispatchDragEvent);
// the other engines' drivers drop no files, so there the page is given the drop event
// that a browser makes, built in the page with the file's bytes.
export async function dropFile(page, file) {
  const [x, y] = await centreOf(page, '#canvas');
  if (ENGINE === 'chromium') {
    const cdp = await devtools(page);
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
