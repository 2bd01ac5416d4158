// engines: chromium
// The game on a phone or a tablet: on-screen controls beside or below the frame, played
// by several fingers at once, the frame as large as they allow, sound from the first
// touch, and no Fullscreen button where the browser has none. Chromium's only: the
// touch screen and the device metrics come from its DevTools protocol (Emulation,
// Input.dispatchTouchEvent), which the other engines' drivers do not offer.
import {test} from 'node:test';
import assert from 'node:assert/strict';
import {awaitFrame, centreOf, firstFrameShown, openGame, pageErrors, press, useBrowser,
        waitFor} from './harness.mjs';
import {chromiumOnly} from './engines.mjs';
import {CONTINUE_BOX, FRAME_H, FRAME_W, showsContinue, showsGame, showsStart} from './images.mjs';
import {placeSavedGame, savedGame} from './storage.mjs';
import {dumpState, stillWorld} from './native.mjs';
import {control, CONTROL_KEYS, fingers, framePoint, logKeys, PHONE_LANDSCAPE, PHONE_PORTRAIT, tap,
        touchPage} from './touch.mjs';

const only = chromiumOnly('touch and device metrics by the DevTools protocol');
const site = useBrowser();
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function openPhone(metrics, options = {}) {
  const page = await touchPage(site.browser, metrics);
  return openGame(site.browser, site.url, {...options, page});
}

// The boxes of the canvas and of every control, in CSS pixels, and the window's size.
function layout(page) {
  return page.evaluate((keys) => {
    const box = (e) => {
      const r = e.getBoundingClientRect();
      return {left: r.left, top: r.top, right: r.right, bottom: r.bottom,
              width: r.width, height: r.height, shown: r.width > 0 && r.height > 0};
    };
    const controls = {};
    for (const key of keys) {
      const e = document.querySelector(`#touch [data-key="${key}"]`);
      controls[key] = e ? box(e) : null;
    }
    return {canvas: box(document.getElementById('canvas')), controls,
            width: innerWidth, height: innerHeight, dpr: devicePixelRatio};
  }, CONTROL_KEYS);
}

const overlap = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;

// The frame's device pixels per game pixel: whole, and the same across and down.
function deviceScale(l) {
  const across = l.canvas.width * l.dpr / FRAME_W;
  const down = l.canvas.height * l.dpr / FRAME_H;
  assert.ok(Math.abs(across - Math.round(across)) < 1e-6, `${across} device pixels a game pixel`);
  assert.equal(Math.round(across), Math.round(down), 'the frame is not square-pixelled');
  return Math.round(across);
}

// Each screen: where the controls must stand, and the least device pixels per game
// pixel that the room they leave still gives the frame (the tablet's, in portrait,
// only below it: beside, its frame would be two thirds as large).
const SCREENS = [
  {name: 'a phone in landscape', metrics: PHONE_LANDSCAPE, place: 'beside', least: 4},
  {name: 'a phone in portrait', metrics: PHONE_PORTRAIT, place: 'below', least: 3},
  {name: 'a tablet in portrait', metrics: {width: 1024, height: 1366, deviceScaleFactor: 2},
   place: 'below', least: 6},
  // Room for the frame at twice its size, but not with the controls: it is shown at
  // its own size above them.
  {name: 'a nearly square screen', metrics: {width: 640, height: 630, deviceScaleFactor: 1},
   place: 'below', least: 1},
];

for (const screen of SCREENS) {
  test(`on ${screen.name} the controls stand ${screen.place} the frame, each on the screen`,
       only, async () => {
    const page = await openPhone(screen.metrics);
    const l = await layout(page);
    const k = deviceScale(l);
    assert.ok(k >= screen.least, `the frame has ${k} device pixels a game pixel, not ${screen.least}`);
    assert.ok(l.canvas.left >= 0 && l.canvas.top >= 0 && l.canvas.right <= l.width &&
              l.canvas.bottom <= l.height, `the frame leaves the screen: ${JSON.stringify(l.canvas)}`);
    for (const key of CONTROL_KEYS) {
      const c = l.controls[key];
      assert.ok(c && c.shown, `no control for ${key}`);
      assert.ok(c.width >= 44 && c.height >= 44, `${key}'s control is ${c.width} x ${c.height}`);
      assert.ok(c.left >= 0 && c.top >= 0 && c.right <= l.width && c.bottom <= l.height,
                `${key}'s control leaves the screen: ${JSON.stringify(c)}`);
      assert.ok(!overlap(c, l.canvas), `${key}'s control covers the frame`);
      if (screen.place === 'beside') {
        assert.ok(c.right <= l.canvas.left || c.left >= l.canvas.right, `${key} is not beside`);
      } else {
        assert.ok(c.top >= l.canvas.bottom, `${key} is not below the frame`);
      }
      for (const other of CONTROL_KEYS.filter((o) => o !== key)) {
        assert.ok(!overlap(c, l.controls[other]), `${key}'s control covers ${other}'s`);
      }
    }
    assert.deepEqual(await pageErrors(page), []);
    await page.close();
  });
}

test('the controls send presses and releases as the keys do, finger by finger', only, async () => {
  const page = await openPhone(PHONE_LANDSCAPE);
  await awaitFrame(page, showsStart, 'the title screen');
  await logKeys(page);
  const hand = fingers(page);
  const left = await centreOf(page, control('ArrowLeft'));
  const right = await centreOf(page, control('ArrowRight'));
  const fire = await centreOf(page, control('Space'));
  // Beside the turn controls, on neither of them.
  const clear = [left[0], (left[1] + (await framePoint(page, [0, 0]))[1]) / 2];

  // Two fingers on one control: one press, let go with the last finger.
  await hand.press(1, left);
  await hand.press(2, left);
  await hand.lift(1);
  await sleep(40);
  const stillHeld = await page.evaluate(() => [...window.keysSent]);
  await hand.lift(2);
  // A finger slid from one turn control to the other, then off both.
  await hand.press(1, left);
  await hand.move(1, right);
  await hand.move(1, clear);
  await hand.lift(1);
  // Two taps of fire.
  for (let i = 0; i < 2; i++) {
    await hand.press(3, fire);
    await hand.lift(3);
  }
  await sleep(100);
  assert.deepEqual(stillHeld, ['keydown 37'], 'the first finger\'s lift let go of the second\'s');
  assert.deepEqual(await page.evaluate(() => window.keysSent), [
    'keydown 37', 'keyup 37',
    'keydown 37', 'keyup 37', 'keydown 39', 'keyup 39',
    'keydown 32', 'keyup 32', 'keydown 32', 'keyup 32',
  ]);
  assert.deepEqual(await pageErrors(page), []);
  await page.close();
});

// Each control by the name it is shown with, tapped on a page of its own: the key the
// game receives, pressed and let go.
const TAPS = [
  {name: 'turn left', code: 37},
  {name: 'turn right', code: 39},
  {name: 'thrust', code: 38},
  {name: 'fire', code: 32},
  {name: 'new ship', code: 13},
  {name: 'back', code: 27},
];

for (const {name, code} of TAPS) {
  test(`a tap of ${name} sends the game the key ${code}, pressed and let go`, only, async () => {
    const page = await openPhone(PHONE_LANDSCAPE);
    await awaitFrame(page, showsStart, 'the title screen');
    await logKeys(page);
    await tap(page, await centreOf(page, `#touch [aria-label="${name}"]`));
    await sleep(100);
    assert.deepEqual(await page.evaluate(() => window.keysSent), [`keydown ${code}`, `keyup ${code}`]);
    assert.deepEqual(await pageErrors(page), []);
    await page.close();
  });
}

// A finger slid off a control onto no other lets go of it there: the game has the
// release before the finger is lifted, and nothing more at the lift.
test('a finger slid off a control onto nothing lets go of it at the slide', only, async () => {
  const page = await openPhone(PHONE_LANDSCAPE);
  await awaitFrame(page, showsStart, 'the title screen');
  const left = await centreOf(page, control('ArrowLeft'));
  const slides = [
    {key: 'ArrowLeft', code: 37, onto: 'beside the controls',
     place: [left[0], (left[1] + (await framePoint(page, [0, 0]))[1]) / 2]},
    {key: 'ArrowUp', code: 38, onto: 'the frame', place: await framePoint(page, [160, 120])},
  ];
  const hand = fingers(page);
  await logKeys(page);
  for (const {key, code, onto, place} of slides) {
    assert.ok(await page.evaluate(([x, y]) => document.elementFromPoint(x, y)
      .closest('#touch [data-key]') === null, place), `a control stands ${onto}`);
    await page.evaluate(() => { window.keysSent = []; });
    await hand.press(1, await centreOf(page, control(key)));
    await hand.move(1, place);
    await sleep(100);
    const slid = await page.evaluate(() => [...window.keysSent]);
    await hand.lift(1);
    await sleep(100);
    assert.deepEqual(slid, [`keydown ${code}`, `keyup ${code}`], `${key} slid onto ${onto}`);
    assert.deepEqual(await page.evaluate(() => window.keysSent), slid,
                     `${key} lifted from ${onto}`);
  }
  assert.deepEqual(await pageErrors(page), []);
  await page.close();
});

test('a game played by touch: CONTINUE tapped, turn and thrust held while fire is tapped',
     only, async () => {
  const context = await site.browser.createBrowserContext();
  const still = stillWorld(site.dir);
  const start = dumpState(site.dir, still);
  const setup = await placeSavedGame(context, site.url, still);
  await setup.close();
  const page = await openGame(context, site.url,
                                  {page: await touchPage(context, PHONE_LANDSCAPE)});
  await awaitFrame(page, showsContinue, 'CONTINUE for the placed game');
  const [x0, y0, x1, y1] = CONTINUE_BOX;
  await tap(page, await framePoint(page, [(x0 + x1) / 2, (y0 + y1) / 2]));
  await awaitFrame(page, showsGame, 'a game frame');

  const hand = fingers(page);
  await hand.press(1, await centreOf(page, control('ArrowLeft')));
  await hand.press(2, await centreOf(page, control('ArrowUp')));
  await sleep(200);
  await hand.press(3, await centreOf(page, control('Space')));
  await sleep(60);
  await hand.lift(3);
  await sleep(200);
  await hand.lift(1);
  await hand.lift(2);
  await tap(page, await centreOf(page, control('Escape')));
  await awaitFrame(page, showsContinue, 'CONTINUE on the title screen');
  await tap(page, await centreOf(page, control('Escape')));
  await waitFor(page, () => !document.getElementById('ended').hidden, 'the end of the run');

  const saved = dumpState(site.dir, await savedGame(page));
  assert.equal(saved.game_pending[0], 1);
  assert.notEqual(saved.angle[0], start.angle[0], 'the ship did not turn');
  assert.equal((saved.angle[0] - start.angle[0] + 360) % 8, 0, 'turns go in steps of 8 degrees');
  assert.ok(saved.xm[0] !== 0 || saved.ym[0] !== 0, 'the ship did not thrust');
  assert.ok(saved.x[0] !== start.x[0] || saved.y[0] !== start.y[0], 'the ship did not move');
  const inFlight = [0, 1, 2].some((i) => saved[`bullet${i}`][0] > 0);
  assert.ok(inFlight || saved.score[0] > start.score[0], 'no shot was fired');
  // The page's own button works by touch: Play again starts the next run.
  await Promise.all([page.waitForNavigation({timeout: 5000}),
                     tap(page, await centreOf(page, '#again'))]);
  await waitFor(page, firstFrameShown, 'the next run\'s first frame');
  assert.deepEqual(await pageErrors(page), []);
  await context.close();
});

test('the controls hide when a key or a pad is used and come back at the next touch',
     only, async () => {
  const page = await openPhone(PHONE_LANDSCAPE, {before: [() => {
    window.fakePad = {connected: true, mapping: 'standard', axes: [0, 0, 0, 0],
                      buttons: Array.from({length: 17}, () => ({pressed: false, value: 0}))};
    navigator.getGamepads = () => [window.fakePad];
  }]});
  const shown = () => page.$eval(control('Space'), (e) => e.getBoundingClientRect().width > 0);
  const tapFrame = async () => tap(page, await framePoint(page, [10, 10]));
  assert.equal(await shown(), true, 'no controls on a touch screen');

  await press(page, 'ArrowDown');
  await waitFor(page, () => !document.body.classList.contains('touch'), 'the controls to hide');
  assert.equal(await shown(), false);
  await tapFrame();
  await waitFor(page, () => document.body.classList.contains('touch'), 'the controls back');

  await page.evaluate(() => {
    window.fakePad.buttons[14] = {pressed: true, value: 1};
  });
  await waitFor(page, () => !document.body.classList.contains('touch'),
                    'the controls to hide for the pad');
  await page.evaluate(() => {
    window.fakePad.buttons[14] = {pressed: false, value: 0};
  });
  await tapFrame();
  await waitFor(page, () => document.body.classList.contains('touch'), 'the controls back');
  assert.equal(await shown(), true);
  assert.deepEqual(await pageErrors(page), []);
  await page.close();
});

test('a swipe beside the frame scrolls to the page\'s buttons, which work by touch', only,
     async () => {
  const page = await openPhone(PHONE_PORTRAIT);
  const hand = fingers(page);
  const frame = await page.$eval('#canvas', (c) => c.getBoundingClientRect().bottom);
  const spot = [195, frame + 40];
  await hand.press(1, spot);
  for (let dy = 20; dy <= 400; dy += 20) {
    await hand.move(1, [spot[0], spot[1] - dy]);
  }
  await hand.lift(1);
  await waitFor(page, () => {
    const r = document.getElementById('fullscreen').getBoundingClientRect();
    return r.top >= 0 && r.bottom <= innerHeight;
  }, 'the Fullscreen button on the screen');
  // Once the scroll has come to rest: a tap during a fling only stops it.
  let y = -1;
  while (y !== (y = await page.evaluate(() => scrollY))) {
    await sleep(200);
  }
  await tap(page, await centreOf(page, '#fullscreen'));
  await waitFor(page, () => document.fullscreenElement === document.getElementById('stage'),
                    'the frame full screen');
  assert.deepEqual(await pageErrors(page), []);
  await page.close();
});

test('without the Fullscreen API the button is not offered; the page suggests the home screen',
     only, async () => {
  const page = await openPhone(PHONE_PORTRAIT, {before: [() => {
    delete Element.prototype.requestFullscreen;
    Object.defineProperty(Document.prototype, 'fullscreenEnabled', {get: () => false});
  }]});
  assert.equal(await page.$eval('#fullscreen', (e) => e.hidden || e.offsetParent === null), true,
               'the Fullscreen button is offered');
  const hint = await page.$eval('#home-screen', (e) => (e.hidden ? '' : e.textContent));
  assert.match(hint, /home screen/);
  assert.deepEqual(await pageErrors(page), []);
  await page.close();
});

test('sound starts in the handler of the first touch\'s end', only, async () => {
  // Headless Chromium lets any page play at once. Here, as in Safari on iOS, each audio
  // context starts suspended and resumes only when asked in the handler of a finger's
  // lift (touchend, pointerup, or the click after them); every ask is logged with the
  // event whose handler made it.
  const page = await openPhone(PHONE_LANDSCAPE, {before: [() => {
    window.resumedIn = [];
    const Real = window.AudioContext;
    window.AudioContext = class extends Real {
      constructor(...args) {
        super(...args);
        this.suspend();
      }
      resume() {
        const type = window.event ? window.event.type : 'no event';
        window.resumedIn.push(type);
        return ['touchend', 'pointerup', 'click'].includes(type) ? super.resume()
                                                                  : Promise.resolve();
      }
    };
  }]});
  await waitFor(page, () => Module.music?.context.state === 'suspended', 'a held audio context');
  await tap(page, await centreOf(page, control('ArrowUp')));
  await waitFor(page, () => Module.music.context.state === 'running',
                    'the audio to run after the tap', {timeout: 3000});
  assert.deepEqual(await pageErrors(page), []);
  await page.close();
});
