// The browser build's figures in headless Chromium: the whole download, the time from
// the start of loading to the first title frame, and the script time of each of the
// page's animation frames over a run of the title screen and of play.
//
//   STARSHARDS_WEB=build-web node bench/web.mjs [--smoke]
//
// Prints the figures and ends with status 1 when one is past its limit: 3 MB for the
// download, 2 s to the first title frame, 2 ms for the worst frame's script. --smoke
// plays a few seconds only and holds the download to its limit alone, for the suite.
import {statSync} from 'node:fs';
import path from 'node:path';
import * as web from '../tests/web/harness.mjs';

const smoke = process.argv.includes('--smoke');
const LIMITS = {downloadBytes: 3e6, firstFrameMs: 2000, worstFrameMs: 2};

// The script time of every animation frame the page runs, each measured around its
// callbacks; the game's steps run in them.
function timeFrames() {
  window.frameTimes = [];
  const request = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) => request((t) => {
    const start = performance.now();
    callback(t);
    window.frameTimes.push(performance.now() - start);
  });
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const server = await web.serve();
const browser = await web.launch();
const figures = {};
try {
  const page = await web.openGame(browser, server.url, {before: [timeFrames]});
  const title = await web.awaitFrame(page, web.showsStart, 'the title screen');
  figures.firstFrameMs = await page.evaluate(
    () => performance.getEntriesByName('starshards-first-frame')[0].startTime);
  if (!web.showsStart(title)) {
    throw new Error('the first frames are not the title screen');
  }

  // Every file the server sent, the module player's worklets included.
  await web.waitFor(page, () => Module.music && Module.music.processNode, 'the module player');
  let bytes = 0;
  const files = [];
  for (const name of [...new Set(server.sent)].sort()) {
    const size = statSync(path.join(web.siteDir(), name)).size;
    files.push(`${name.slice(1)} ${size}`);
    bytes += size;
  }
  figures.downloadBytes = bytes;

  // The title a while, then a game: turning, thrusting and firing, rocks breaking up.
  const playSeconds = smoke ? 2 : 15;
  await sleep(smoke ? 500 : 3000);
  await web.press(page, 'Space');
  await web.awaitFrame(page, web.showsGame, 'a game frame');
  const end = Date.now() + playSeconds * 1000;
  await page.keyboard.down('ArrowLeft');
  while (Date.now() < end) {
    await page.keyboard.down('ArrowUp');
    await web.press(page, 'Space', 30);
    await sleep(150);
    await page.keyboard.up('ArrowUp');
    await sleep(100);
  }
  await page.keyboard.up('ArrowLeft');
  const times = (await page.evaluate(() => window.frameTimes)).sort((a, b) => a - b);
  const at = (q) => times[Math.min(times.length - 1, Math.floor(q * times.length))];
  figures.frames = times.length;
  figures.medianFrameMs = at(0.5);
  figures.p99FrameMs = at(0.99);
  figures.worstFrameMs = times[times.length - 1];

  console.log(`download: ${figures.downloadBytes} bytes in ${files.length} files`);
  for (const f of files) {
    console.log(`  ${f}`);
  }
  console.log(`first title frame: ${figures.firstFrameMs.toFixed(0)} ms after the start of loading`);
  console.log(`frame script time over ${figures.frames} animation frames: ` +
              `median ${figures.medianFrameMs.toFixed(3)} ms, ` +
              `99th percentile ${figures.p99FrameMs.toFixed(3)} ms, ` +
              `worst ${figures.worstFrameMs.toFixed(3)} ms`);
} finally {
  await browser.close();
  server.close();
}

const checked = smoke ? ['downloadBytes'] : Object.keys(LIMITS);
const over = checked.filter((k) => figures[k] > LIMITS[k]);
for (const k of over) {
  console.log(`past the limit: ${k} ${figures[k]} > ${LIMITS[k]}`);
}
process.exit(over.length === 0 ? 0 : 1);
