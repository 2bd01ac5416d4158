// A game played with real key events: Space starts it, the arrows turn and thrust,
// Space fires, Escape goes back to the title screen with CONTINUE and, there, ends
// the run, which saves it. The saved world tells what the keys did.
import {test} from 'node:test';
import assert from 'node:assert/strict';
import {awaitFrame, openGame, pageErrors, press, reloadBy, useBrowser,
        waitFor} from './harness.mjs';
import {showsContinue, showsGame, showsStart} from './images.mjs';
import {placeSavedGame, savedGame, STATE_BYTES} from './storage.mjs';
import {dumpState, stillWorld} from './native.mjs';

const site = useBrowser();

async function endRun(page) {
  await press(page, 'Escape');
  await waitFor(page, () => !document.getElementById('ended').hidden, 'the end of the run');
  return dumpState(site.dir, await savedGame(page));
}

test('Space starts a new game; Escape leaves it for the title screen with CONTINUE', async () => {
  const page = await openGame(site.browser, site.url);
  await awaitFrame(page, showsStart, 'the title screen');
  await press(page, 'Space');
  await awaitFrame(page, showsGame, 'a game frame');
  await press(page, 'Escape');
  const title = await awaitFrame(page, showsContinue, 'CONTINUE on the title screen');
  assert.ok(showsStart(title));

  const saved = await endRun(page);
  assert.equal(saved.size[0], STATE_BYTES);
  assert.equal(saved.lines[0], 'ok');
  assert.equal(saved.game_pending[0], 1);
  assert.equal(saved.lives[0], 3);
  assert.equal(saved.level[0], 1);
  // The page offers another run, and gives the keys back to the page: Space presses
  // Play again, and the next run continues the saved game.
  await reloadBy(page, () => press(page, 'Space'));
  await awaitFrame(page, showsContinue, 'CONTINUE in the next run');
  await page.close();
});

test('the arrows turn and thrust, Space fires, and none of them scrolls the page', async () => {
  const still = stillWorld(site.dir);
  const start = dumpState(site.dir, still);
  const page = await openGame(site.browser, site.url,
                                  {page: await placeSavedGame(site.browser, site.url, still)});
  await awaitFrame(page, showsContinue, 'CONTINUE for the placed game');
  await press(page, 'Space');
  await awaitFrame(page, showsGame, 'a game frame');

  // Eight degrees a frame while Left is held; thrust while Up is.
  await press(page, 'ArrowLeft', 200);
  await press(page, 'ArrowUp', 200);
  await press(page, 'ArrowRight', 100);
  await press(page, 'Space');
  await press(page, 'ArrowDown');
  assert.equal(await page.evaluate(() => scrollY), 0, 'the page scrolled');
  await press(page, 'Escape');
  await awaitFrame(page, showsContinue, 'CONTINUE on the title screen');
  const saved = await endRun(page);

  const [x, y, angle] = [start.x[0], start.y[0], start.angle[0]];
  assert.notEqual(saved.angle[0], angle, 'the ship did not turn');
  assert.equal((saved.angle[0] - angle + 360) % 8, 0, 'turns go in steps of 8 degrees');
  assert.ok(saved.xm[0] !== 0 || saved.ym[0] !== 0, 'the ship did not thrust');
  assert.ok(saved.x[0] !== x || saved.y[0] !== y, 'the ship did not move');
  // The shot was fired within the last second: still in flight, or it hit a rock.
  const inFlight = [0, 1, 2].some((i) => saved[`bullet${i}`][0] > 0);
  assert.ok(inFlight || saved.score[0] > start.score[0], 'no shot was fired');
  assert.deepEqual(await pageErrors(page), []);
  await page.close();
});
