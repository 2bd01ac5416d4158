// The game steps 50 times a second of wall time whatever the display's refresh: at
// the page's own rate, on displays a half and a third as fast, and with frames as fast
// as the browser can make them. Each is measured over 10 seconds.
import {test, after} from 'node:test';
import assert from 'node:assert/strict';
import {awaitFrame, openGame, pageErrors} from './harness.mjs';
import {ENGINE, launch} from './engines.mjs';
import {serve} from './server.mjs';
import {showsStart} from './images.mjs';

const SECONDS = 10;
const server = await serve();
after(() => server.close());

// A display of half the refresh: every second animation frame is passed on.
function halfRefresh() {
  const request = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) => request(() => request(callback));
}

// A slow display of a third of the refresh (20 Hz): each frame runs two or three steps.
function thirdRefresh() {
  const request = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) => request(() => request(() => request(callback)));
}

// Animation frames the page gets, counted.
function countFrames() {
  window.pageFrames = 0;
  const request = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) => request((t) => {
    window.pageFrames += 1;
    callback(t);
  });
}

// Frames as fast as timers come, for the engines that have no switch to lift their
// display's limit: a timer of no delay stands in for each animation frame.
function timerFrames() {
  window.requestAnimationFrame = (callback) => setTimeout(() => callback(performance.now()), 0);
}

const cases = [
  {name: 'the page\'s own refresh', args: [], before: []},
  {name: 'a display of half that refresh', args: [], before: [halfRefresh]},
  {name: 'a display of a third of that refresh', args: [], before: [thirdRefresh]},
  ENGINE === 'chromium'
    ? {name: 'frames as fast as they come', args: ['--disable-frame-rate-limit', '--disable-gpu-vsync'],
       before: []}
    : {name: 'frames as fast as timers come', args: [], before: [timerFrames]},
];

for (const c of cases) {
  test(`50 steps a second with ${c.name}`, async () => {
    const browser = await launch(c.args);
    try {
      const page = await openGame(browser, server.url, {before: [...c.before, countFrames]});
      const sample = () => page.evaluate(() => [performance.now(), Module._web_steps_run(),
                                                window.pageFrames]);
      const [t0, steps0, frames0] = await sample();
      await new Promise((r) => setTimeout(r, SECONDS * 1000));
      const [t1, steps1, frames1] = await sample();
      const seconds = (t1 - t0) / 1000;
      const rate = (steps1 - steps0) / seconds;
      const refresh = (frames1 - frames0) / seconds;
      console.log(`${c.name}: ${rate.toFixed(2)} steps a second, ` +
                  `${refresh.toFixed(1)} animation frames a second, over ${seconds.toFixed(2)} s`);
      // Three steps at most in one animation frame: on a display slower than 50 / 3 Hz
      // (a third of a slow engine's refresh) the game runs three steps a frame.
      const due = Math.min(50, 3 * refresh);
      assert.ok(Math.abs(rate - due) <= 0.5, `${rate.toFixed(2)} steps a second, not ${due.toFixed(2)}`);
      assert.deepEqual(await pageErrors(page), []);
    } finally {
      await browser.close();
    }
  });
}

// The steps each animation frame runs, counted around the page's own callbacks.
function countStepsPerFrame() {
  window.stepsPerFrame = [];
  const request = window.requestAnimationFrame.bind(window);
  const stepsRun = () => window.Module?._web_steps_run?.() ?? 0;
  window.requestAnimationFrame = (callback) => request((t) => {
    const before = stepsRun();
    callback(t);
    window.stepsPerFrame.push(stepsRun() - before);
  });
}

// A stall of the page (a long script, a busy machine) is not made up by a burst of
// steps that nobody sees: at most three run in one animation frame, enough for 50 a
// second on a display of 17 Hz or more, and after a longer stall the count starts
// afresh.
test('no animation frame runs more than three steps, after a stall too', async () => {
  const browser = await launch();
  try {
    const page = await openGame(browser, server.url, {before: [countStepsPerFrame]});
    await awaitFrame(page, showsStart, 'the title screen');
    for (const stallMs of [70, 150, 240, 600]) {
      await page.evaluate((ms) => {
        const end = performance.now() + ms;
        while (performance.now() < end) {
          // the page's thread is held, as by a long script
        }
      }, stallMs);
      await new Promise((r) => setTimeout(r, 200));
    }
    // After the last stall the game goes on at its pace: half a second holds 25 steps,
    // however few animation frames a slow machine gives.
    const stalled = await page.evaluate(() => window.stepsPerFrame.length);
    await new Promise((r) => setTimeout(r, 500));
    const counts = await page.evaluate(() => window.stepsPerFrame);
    const most = Math.max(...counts);
    assert.ok(most <= 3, `an animation frame ran ${most} steps`);
    const after = counts.slice(stalled).reduce((a, b) => a + b, 0);
    assert.ok(after >= 10, `the game did not go on: ${after} steps in half a second`);
    assert.deepEqual(await pageErrors(page), []);
  } finally {
    await browser.close();
  }
});
