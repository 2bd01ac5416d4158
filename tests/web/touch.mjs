// A phone or a tablet: touch screens and the on-screen controls. These drive
// Chromium's DevTools protocol (Emulation, Input.dispatchTouchEvent), which the other
// engines' drivers do not offer.
import {writeFileSync} from 'node:fs';
import {devtools} from './engines.mjs';

// The keys that the on-screen controls stand for.
export const CONTROL_KEYS = ['ArrowLeft', 'ArrowRight', 'ArrowUp', 'Space', 'Enter', 'Escape'];

export const PHONE_LANDSCAPE = {width: 844, height: 390, deviceScaleFactor: 3};
export const PHONE_PORTRAIT = {width: 390, height: 844, deviceScaleFactor: 3};

// A page that the browser takes for a phone's or a tablet's: a mobile viewport of the
// given size and device pixel ratio, and a touch screen. Returns the page, not yet
// loaded.
export async function touchPage(browser, {width, height, deviceScaleFactor}) {
  const page = await browser.newPage();
  const cdp = await devtools(page);
  await cdp.send('Emulation.setDeviceMetricsOverride', {
    width, height, deviceScaleFactor, mobile: true,
    screenOrientation: width > height ? {type: 'landscapePrimary', angle: 90}
                                      : {type: 'portraitPrimary', angle: 0},
  });
  await cdp.send('Emulation.setTouchEmulationEnabled', {enabled: true, maxTouchPoints: 5});
  return page;
}

// Fingers on the page's touch screen, each by its own id. Each change is sent with the
// finger that changed alone: the others stay down where they are.
export function fingers(page) {
  const send = async (type, id, [x, y]) => (await devtools(page)).send(
    'Input.dispatchTouchEvent', {type, touchPoints: [{x, y, id}]});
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
  const {data} = await (await devtools(page)).send('Page.captureScreenshot', {format: 'png'});
  writeFileSync(file, Buffer.from(data, 'base64'));
}
