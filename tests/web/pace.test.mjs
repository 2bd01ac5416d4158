// The game steps 50 times a second of wall time whatever the display's refresh: at
// the page's own rate, on a display half as fast, and with frames as fast as the
// browser can make them. Each is measured over 10 seconds.
import {test, after} from 'node:test';
import assert from 'node:assert/strict';
import * as web from './harness.mjs';

const SECONDS = 10;
const server = await web.serve();
after(() => server.close());

// A display of half the refresh: every second animation frame is passed on.
function halfRefresh() {
  const request = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) => request(() => request(callback));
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
  web.ENGINE === 'chromium'
    ? {name: 'frames as fast as they come', args: ['--disable-frame-rate-limit', '--disable-gpu-vsync'],
       before: []}
    : {name: 'frames as fast as timers come', args: [], before: [timerFrames]},
];

for (const c of cases) {
  test(`50 steps a second with ${c.name}`, async () => {
    const browser = await web.launch(c.args);
    try {
      const page = await web.openGame(browser, server.url, {before: [...c.before, countFrames]});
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
      assert.ok(Math.abs(rate - 50) <= 0.5, `${rate.toFixed(2)} steps a second`);
      assert.deepEqual(await web.pageErrors(page), []);
    } finally {
      await browser.close();
    }
  });
}
