// The browser build's figures in each engine: the whole download, the time from the
// start of loading to the first title frame, the game's steps a second over a run of
// play, and the script time of each of the page's animation frames (where the game's
// steps run) over a run of the title screen and of play. The script time is measured
// in the page, around each frame's callback, in every engine; in Chromium also from a
// trace of the page: the time the page's thread spent running them, and beside it the
// wall time, in which a busy machine's other work shows too.
//
//   STARSHARDS_WEB=build-web/site node bench/web.mjs [--smoke]
//
// runs it in Chromium, Firefox ESR and WebKitGTK in turn; STARSHARDS_ENGINE=NAME in
// that one alone. Prints the figures and ends with status 1 when one is past its
// limit: 3 MB for the download, 2 s to the first title frame, 2 ms for the worst
// frame's script (Chromium's thread time; the page's own measure elsewhere), 50
// steps a second within 1 %. --smoke plays a few seconds only and holds the download
// to its limit alone, for the suite.
import {spawnSync} from 'node:child_process';
import {readFileSync, rmSync, statSync} from 'node:fs';
import path from 'node:path';
import {fileURLToPath} from 'node:url';

const smoke = process.argv.includes('--smoke');
const LIMITS = {downloadBytes: 3e6, firstFrameMs: 2000, worstFrameMs: 2, stepsOff: 0.5};

if (!process.env.STARSHARDS_ENGINE) {
  let failed = 0;
  for (const engine of ['chromium', 'firefox', 'webkit']) {
    console.log(`---- ${engine}`);
    const run = spawnSync(process.execPath, [fileURLToPath(import.meta.url), ...process.argv.slice(2)],
                          {stdio: 'inherit', env: {...process.env, STARSHARDS_ENGINE: engine}});
    failed += run.status === 0 ? 0 : 1;
  }
  process.exit(failed === 0 ? 0 : 1);
}
const {awaitFrame, keyDown, keyUp, openGame, press,
       waitFor} = await import('../tests/web/harness.mjs');
const {ENGINE, launch} = await import('../tests/web/engines.mjs');
const {serve, siteDir} = await import('../tests/web/server.mjs');
const {showsGame, showsStart} = await import('../tests/web/images.mjs');
const {tempDir} = await import('../tests/web/native.mjs');

// The animation frames of a trace: [thread ms, wall ms] each, in order.
function animationFrames(traceFile) {
  return JSON.parse(readFileSync(traceFile, 'utf8')).traceEvents
    .filter((e) => e.name === 'FireAnimationFrame' && e.ph === 'X')
    .sort((a, b) => a.ts - b.ts)
    .map((e) => [e.tdur / 1000, e.dur / 1000]);
}

// Each animation frame's callback timed in the page, and the finest step of the
// page's clock, which browsers coarsen.
function timeFrames() {
  window.frameTimes = [];
  const request = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) => request((t) => {
    const t0 = performance.now();
    callback(t);
    window.frameTimes.push(performance.now() - t0);
  });
  let finest = Infinity;
  for (let i = 0, last = performance.now(); i < 200000 && finest > 0.001; i++) {
    const now = performance.now();
    if (now > last) {
      finest = Math.min(finest, now - last);
      last = now;
    }
  }
  window.clockStep = finest;
}

function spread(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  return {median: at(0.5), p99: at(0.99), worst: sorted[sorted.length - 1]};
}

const ms = (v) => `${v.toFixed(3)} ms`;
const sleep = (t) => new Promise((r) => setTimeout(r, t));
const chromium = ENGINE === 'chromium';
const server = await serve();
const browser = await launch();
const figures = {};
const dir = tempDir();
const traceFile = path.join(dir, 'trace.json');
try {
  console.log(`engine: ${await browser.version()}`);
  // A first visit, untraced: the time to the first title frame, and every file the
  // server sent, the module player's worklets included.
  const visit = await openGame(browser, server.url);
  await awaitFrame(visit, showsStart, 'the title screen');
  figures.firstFrameMs = await visit.evaluate(
    () => performance.getEntriesByName('starshards-first-frame')[0].startTime);
  await waitFor(visit, () => Module.music && Module.music.processNode, 'the module player');
  let bytes = 0;
  const files = [];
  for (const name of [...new Set(server.sent)].sort()) {
    // The site's folder itself, which the service worker keeps too, is its index.html.
    const file = name.endsWith('/') ? `${name}index.html` : name;
    const size = statSync(path.join(siteDir(), file)).size;
    files.push(`${name.slice(1)} ${size}`);
    bytes += size;
  }
  figures.downloadBytes = bytes;
  await visit.close();

  // A second visit, timed: the browser has kept the page's compiled script.
  const page = await browser.newPage();
  if (chromium) {
    await page.tracing.start({path: traceFile, categories: ['devtools.timeline']});
  }
  await openGame(browser, server.url, {page, before: [timeFrames]});
  await awaitFrame(page, showsStart, 'the title screen');

  // The title a while, then a game: turning, thrusting and firing, rocks breaking up.
  const playSeconds = smoke ? 2 : 15;
  await sleep(smoke ? 500 : 3000);
  await press(page, 'Space');
  await awaitFrame(page, showsGame, 'a game frame');
  const steps = () => page.evaluate(() => [performance.now(), Module._web_steps_run()]);
  const [t0, steps0] = await steps();
  const end = Date.now() + playSeconds * 1000;
  await keyDown(page, 'ArrowLeft');
  while (Date.now() < end) {
    await keyDown(page, 'ArrowUp');
    await press(page, 'Space', 30);
    await sleep(150);
    await keyUp(page, 'ArrowUp');
    await sleep(100);
  }
  await keyUp(page, 'ArrowLeft');
  const [t1, steps1] = await steps();
  figures.stepsPerSecond = (steps1 - steps0) / ((t1 - t0) / 1000);
  figures.stepsOff = Math.abs(figures.stepsPerSecond - 50);
  const [inPage, clockStep] = await page.evaluate(() => [window.frameTimes, window.clockStep]);
  const own = spread(inPage);
  figures.worstFrameMs = own.worst;

  console.log(`download: ${figures.downloadBytes} bytes in ${files.length} files`);
  for (const f of files) {
    console.log(`  ${f}`);
  }
  console.log(`first title frame: ${figures.firstFrameMs.toFixed(0)} ms after the start of loading`);
  console.log(`steps: ${figures.stepsPerSecond.toFixed(2)} a second over ${((t1 - t0) / 1000).toFixed(2)} s of play`);
  console.log(`script time of ${inPage.length} animation frames, in the page (its clock's step ` +
              `${ms(clockStep)}): median ${ms(own.median)}, 99th percentile ${ms(own.p99)}, ` +
              `worst ${ms(own.worst)}`);
  if (chromium) {
    await page.tracing.stop();
    const frames = animationFrames(traceFile);
    const thread = spread(frames.map(([t]) => t));
    const wall = spread(frames.map(([, w]) => w));
    // The first frame also compiles, on first use, much of the code of the steps that
    // follow (the browser compiles a page's code lazily): it is shown apart as well.
    const later = spread(frames.slice(1).map(([t]) => t));
    figures.worstFrameMs = thread.worst;
    console.log(`script time of ${frames.length} animation frames, on the page's thread: ` +
                `median ${ms(thread.median)}, 99th percentile ${ms(thread.p99)}, ` +
                `worst ${ms(thread.worst)}; the first frame ${ms(frames[0][0])}, ` +
                `the worst after it ${ms(later.worst)}`);
    const longest = frames.map(([t], i) => [t, i]).sort((a, b) => b[0] - a[0]).slice(0, 5);
    console.log(`  the longest on the thread: ${longest.map(([t, i]) => `frame ${i} ${ms(t)}`).join(', ')}`);
    console.log(`  and in wall time: median ${ms(wall.median)}, ` +
                `99th percentile ${ms(wall.p99)}, worst ${ms(wall.worst)}`);
  }
} finally {
  await browser.close();
  server.close();
  rmSync(dir, {recursive: true, force: true});
}

const checked = smoke ? ['downloadBytes'] : Object.keys(LIMITS);
const over = checked.filter((k) => figures[k] > LIMITS[k]);
for (const k of over) {
  console.log(`past the limit: ${k} ${figures[k]} > ${LIMITS[k]}`);
}
process.exit(over.length === 0 ? 0 : 1);
