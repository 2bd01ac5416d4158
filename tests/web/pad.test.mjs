// The gamepad through the browser's Gamepad API, mapped as on the desktop: a pad of
// the browser's standard layout, and one it does not know, read by its own numbers.
// The pad is the page's own stand-in for navigator.getGamepads, set by each case.
import {test} from 'node:test';
import assert from 'node:assert/strict';
import {awaitFrame, openGame, pageErrors, useBrowser, waitFor} from './harness.mjs';
import {showsContinue, showsGame, showsStart} from './images.mjs';
import {placeSavedGame, savedGame} from './storage.mjs';
import {dumpState, stillWorld} from './native.mjs';

const site = useBrowser();

function fakePad() {
  window.fakePad = {connected: true, mapping: 'standard', axes: [0, 0, 0, 0],
                    buttons: Array.from({length: 17}, () => ({pressed: false, value: 0}))};
  navigator.getGamepads = () => [null, window.fakePad];
}

const setButton = (page, n, down) => page.evaluate(([n, down]) => {
  window.fakePad.buttons[n] = {pressed: down, value: down ? 1 : 0};
}, [n, down]);

// A button pressed for a while and let go, and a little time for the game to see it.
async function hold(page, n, ms = 80) {
  await setButton(page, n, true);
  await new Promise((r) => setTimeout(r, ms));
  await setButton(page, n, false);
  await new Promise((r) => setTimeout(r, 60));
}

// The buttons of each layout: Back and Start, by the browser's standard numbers or,
// for a pad it does not know, as SDL numbers them on Linux.
const layouts = [
  {name: 'standard', back: 8, start: 9},
  {name: 'unknown', back: 6, start: 7},
];

for (const layout of layouts) {
  test(`a pad of the ${layout.name} layout starts, plays, leaves and ends a game`, async () => {
    const context = await site.browser.createBrowserContext();
    const still = stillWorld(site.dir);
    const start = dumpState(site.dir, still);
    const setup = await placeSavedGame(context, site.url, still);
    const page = await openGame(context, site.url, {page: setup, before: [fakePad]});
    await page.evaluate((mapping) => { window.fakePad.mapping = mapping; },
                        layout.name === 'standard' ? 'standard' : '');
    await awaitFrame(page, showsContinue, 'CONTINUE for the placed game');

    await hold(page, layout.start);                    // Start on the title: as Space
    await awaitFrame(page, showsGame, 'a game frame');
    await page.evaluate(() => { window.fakePad.axes[0] = -1; });   // stick left
    await new Promise((r) => setTimeout(r, 200));
    await page.evaluate(() => { window.fakePad.axes[0] = 0; });
    await hold(page, 0, 200);                          // A: thrust
    await hold(page, 1);                               // B: fire
    await hold(page, layout.back);                     // Back: to the title screen
    await awaitFrame(page, showsContinue, 'CONTINUE on the title screen');
    await hold(page, layout.back);                     // Back on the title: the end
    await waitFor(page, () => !document.getElementById('ended').hidden, 'the end of the run');

    const saved = dumpState(site.dir, await savedGame(page));
    assert.notEqual(saved.angle[0], start.angle[0], 'the stick did not turn the ship');
    assert.ok(saved.xm[0] !== 0 || saved.ym[0] !== 0, 'A did not thrust');
    const inFlight = [0, 1, 2].some((i) => saved[`bullet${i}`][0] > 0);
    assert.ok(inFlight || saved.score[0] > start.score[0], 'B fired no shot');
    assert.deepEqual(await pageErrors(page), []);
    await context.close();
  });
}

test('Start in a game goes back to the title screen; A on the title starts the game', async () => {
  const context = await site.browser.createBrowserContext();
  const page = await openGame(context, site.url, {before: [fakePad]});
  await awaitFrame(page, showsStart, 'the title screen');
  await hold(page, 0);
  await awaitFrame(page, showsGame, 'a game frame');
  await hold(page, 9);
  await awaitFrame(page, showsContinue, 'CONTINUE on the title screen');
  await hold(page, 1);
  await awaitFrame(page, showsGame, 'the game again');
  await context.close();
});

// The stick turns the ship past the same dead zone as on the desktop, 8000 of 32767
// (0.244), and the standard layout's pad turns it too; a stick within the dead zone
// does not.
const turnCases = [
  {name: 'the stick a fifth of the way left', turns: false, axis: -0.2},
  {name: 'the stick three tenths of the way left', turns: true, axis: -0.3},
  {name: 'the pad\'s left', turns: true, button: 14},
];
for (const {name, turns, axis, button} of turnCases) {
  test(`${name} ${turns ? 'turns' : 'does not turn'} the ship`, async () => {
    const context = await site.browser.createBrowserContext();
    const still = stillWorld(site.dir);
    const start = dumpState(site.dir, still);
    const setup = await placeSavedGame(context, site.url, still);
    const page = await openGame(context, site.url, {page: setup, before: [fakePad]});
    await awaitFrame(page, showsContinue, 'CONTINUE for the placed game');
    await hold(page, 9);
    await awaitFrame(page, showsGame, 'a game frame');
    const control = (on) => (axis !== undefined
      ? page.evaluate((value) => { window.fakePad.axes[0] = value; }, on ? axis : 0)
      : setButton(page, button, on));
    await control(true);
    await new Promise((r) => setTimeout(r, 300));
    await control(false);
    await hold(page, 8);
    await awaitFrame(page, showsContinue, 'CONTINUE on the title screen');
    await hold(page, 8);
    await waitFor(page, () => !document.getElementById('ended').hidden, 'the end of the run');
    const saved = dumpState(site.dir, await savedGame(page));
    assert.equal(saved.angle[0] !== start.angle[0], turns, `the angle went to ${saved.angle[0]}`);
    await context.close();
  });
}
