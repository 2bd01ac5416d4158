// Takes the README's browser screenshots with the browser cases' harness: the page as a
// player sees it in a 1280 x 800 window, on the title screen with its letters home and
// in a game, and a game on a phone held each way, played by touch. Writes
// docs/web-title.png, docs/web-game.png, docs/phone-landscape.png and
// docs/phone-portrait.png.
//
//   scripts/web.sh && STARSHARDS_WEB=build-web/site node scripts/web-screenshots.mjs
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import {awaitFrame, centreOf, keyDown, keyUp, openGame, press,
        screenshot} from '../tests/web/harness.mjs';
import {launch} from '../tests/web/engines.mjs';
import {serve} from '../tests/web/server.mjs';
import {showsGame, showsStart, START_BOX} from '../tests/web/images.mjs';
import {control, fingers, framePoint, PHONE_LANDSCAPE, PHONE_PORTRAIT, tap, touchPage,
        touchScreenshot} from '../tests/web/touch.mjs';

const docs = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', 'docs');
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const server = await serve();
const browser = await launch();
try {
  const page = await browser.newPage();
  await page.setViewport({width: 1280, height: 800});
  await openGame(browser, server.url, {page});
  await awaitFrame(page, showsStart, 'the title screen');
  // The letters fly home within a few seconds.
  await sleep(5000);
  await screenshot(page, path.join(docs, 'web-title.png'));
  console.log('wrote docs/web-title.png');

  await press(page, 'Space');
  await awaitFrame(page, showsGame, 'a game frame');
  await sleep(1500);
  await press(page, 'ArrowLeft', 120);
  await press(page, 'Space');
  await keyDown(page, 'ArrowUp');
  await sleep(400);
  await press(page, 'Space');
  await sleep(150);
  await screenshot(page, path.join(docs, 'web-game.png'));
  await keyUp(page, 'ArrowUp');
  console.log('wrote docs/web-game.png');

  // A phone: START tapped on the frame, then a turn and thrust held while fire is tapped.
  for (const [metrics, name] of [[PHONE_LANDSCAPE, 'phone-landscape.png'],
                                 [PHONE_PORTRAIT, 'phone-portrait.png']]) {
    const context = await browser.createBrowserContext();
    const phone = await touchPage(context, metrics);
    await openGame(context, server.url, {page: phone});
    await awaitFrame(phone, showsStart, 'the title screen');
    await sleep(5000);
    const [x0, y0, x1, y1] = START_BOX;
    await tap(phone, await framePoint(phone, [(x0 + x1) / 2, (y0 + y1) / 2]));
    await awaitFrame(phone, showsGame, 'a game frame');
    await sleep(1500);
    const hand = fingers(phone);
    await hand.press(1, await centreOf(phone, control('ArrowLeft')));
    await hand.press(2, await centreOf(phone, control('ArrowUp')));
    await sleep(150);
    await hand.lift(1);
    await hand.press(3, await centreOf(phone, control('Space')));
    await sleep(60);
    await hand.lift(3);
    await sleep(300);
    await touchScreenshot(phone, path.join(docs, name));
    await hand.lift(2);
    console.log(`wrote docs/${name}`);
    await context.close();
  }
} finally {
  await browser.close();
  server.close();
}
