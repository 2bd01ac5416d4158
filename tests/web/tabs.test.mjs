// Two tabs of the game: one runs it at a time, so that one that was left idle cannot
// write its older world over the game that the other left waiting. The second says so,
// runs nothing and writes nothing, and starts once the first has gone, reading the
// saved game afresh.
import {test} from 'node:test';
import assert from 'node:assert/strict';
import {awaitFrame, firstFrameShown, openGame, openPage, pageErrors, press, useBrowser,
        waitFor} from './harness.mjs';
import {showsContinue, showsGame, showsStart} from './images.mjs';
import {savedGame} from './storage.mjs';
import {dumpState} from './native.mjs';

const site = useBrowser();

test('a second tab waits for the first and then goes on with its game', async () => {
  const context = await site.browser.createBrowserContext();
  const first = await openGame(context, site.url);
  await awaitFrame(first, showsStart, 'the title screen in the first tab');

  const second = await openPage(context, site.url);
  await waitFor(second, () => /open in another tab/.test(document.getElementById('status')
    .textContent), 'the second tab to say that the game is open in another');
  await new Promise((r) => setTimeout(r, 500));
  assert.equal(await second.evaluate(firstFrameShown), false,
               'the second tab runs the game too');
  assert.equal(await second.evaluate(() => typeof Module._web_steps_run), 'undefined');

  // The first tab plays and leaves a game waiting, then is closed, which saves it.
  await first.bringToFront();
  await press(first, 'Space');
  await awaitFrame(first, showsGame, 'a game frame in the first tab');
  await press(first, 'Escape');
  await awaitFrame(first, showsContinue, 'CONTINUE in the first tab');
  await first.close({runBeforeUnload: true});

  await second.bringToFront();
  await waitFor(second, firstFrameShown, 'the second tab to start');
  await awaitFrame(second, showsContinue, 'CONTINUE in the second tab');
  const errors = await pageErrors(second);
  await second.close({runBeforeUnload: true});
  await new Promise((r) => setTimeout(r, 500));

  const third = await openGame(context, site.url);
  await awaitFrame(third, showsContinue, 'CONTINUE after both tabs');
  assert.equal(dumpState(site.dir, await savedGame(third)).game_pending[0], 1);
  assert.deepEqual(errors, []);
  await context.close();
});

// A run ended with Escape on the title screen writes nothing more: the next tab starts.
test('a tab whose run has ended lets a waiting one start', async () => {
  const context = await site.browser.createBrowserContext();
  const first = await openGame(context, site.url);
  await awaitFrame(first, showsStart, 'the title screen in the first tab');
  const second = await openPage(context, site.url);
  await waitFor(second, () => /open in another tab/.test(document.getElementById('status')
    .textContent), 'the second tab to wait');
  await first.bringToFront();
  await press(first, 'Escape');
  await waitFor(first, () => !document.getElementById('ended').hidden, 'the end of the run');
  await second.bringToFront();
  await waitFor(second, firstFrameShown, 'the second tab to start');
  await context.close();
});
