// Takes the README's browser screenshots with the browser cases' harness: the page as a
// player sees it in a 1280 x 800 window, on the title screen with its letters home and
// in a game. Writes docs/web-title.png and docs/web-game.png.
//
//   scripts/web.sh && STARSHARDS_WEB=build-web node scripts/web-screenshots.mjs
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import * as web from '../tests/web/harness.mjs';

const docs = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', 'docs');
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const server = await web.serve();
const browser = await web.launch();
try {
  const page = await browser.newPage();
  await page.setViewport({width: 1280, height: 800});
  await web.openGame(browser, server.url, {page});
  await web.awaitFrame(page, web.showsStart, 'the title screen');
  // The letters fly home within a few seconds.
  await sleep(5000);
  await web.screenshot(page, path.join(docs, 'web-title.png'));
  console.log('wrote docs/web-title.png');

  await web.press(page, 'Space');
  await web.awaitFrame(page, web.showsGame, 'a game frame');
  await sleep(1500);
  await web.press(page, 'ArrowLeft', 120);
  await web.press(page, 'Space');
  await web.keyDown(page, 'ArrowUp');
  await sleep(400);
  await web.press(page, 'Space');
  await sleep(150);
  await web.screenshot(page, path.join(docs, 'web-game.png'));
  await web.keyUp(page, 'ArrowUp');
  console.log('wrote docs/web-game.png');
} finally {
  await browser.close();
  server.close();
}
