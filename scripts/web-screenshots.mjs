// Takes the README's browser screenshots with the browser cases' harness: the page as a
// player sees it in a 1280 x 800 window, on the title screen with its letters home and
// in a game, and a game on a phone held each way, played by touch. Writes
// docs/web-title.png, docs/web-game.png, docs/phone-landscape.png and
// docs/phone-portrait.png.
//
//   scripts/web.sh && STARSHARDS_WEB=build-web/site node scripts/web-screenshots.mjs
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

  // A phone: START tapped on the frame, then a turn and thrust held while fire is tapped.
  for (const [metrics, name] of [[web.PHONE_LANDSCAPE, 'phone-landscape.png'],
                                 [web.PHONE_PORTRAIT, 'phone-portrait.png']]) {
    const context = await browser.createBrowserContext();
    const phone = await web.touchPage(context, metrics);
    await web.openGame(context, server.url, {page: phone});
    await web.awaitFrame(phone, web.showsStart, 'the title screen');
    await sleep(5000);
    const [x0, y0, x1, y1] = web.START_BOX;
    await web.tap(phone, await web.framePoint(phone, [(x0 + x1) / 2, (y0 + y1) / 2]));
    await web.awaitFrame(phone, web.showsGame, 'a game frame');
    await sleep(1500);
    const hand = web.fingers(phone);
    await hand.press(1, await web.centreOf(phone, web.control('ArrowLeft')));
    await hand.press(2, await web.centreOf(phone, web.control('ArrowUp')));
    await sleep(150);
    await hand.lift(1);
    await hand.press(3, await web.centreOf(phone, web.control('Space')));
    await sleep(60);
    await hand.lift(3);
    await sleep(300);
    await web.touchScreenshot(phone, path.join(docs, name));
    await hand.lift(2);
    console.log(`wrote docs/${name}`);
    await context.close();
  }
} finally {
  await browser.close();
  server.close();
}
