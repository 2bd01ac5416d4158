// Sound in the browser: the title screen is silent (in WebKit, its audio held back until
// the first key); the first game starts the music, played by libopenmpt, whose
// reported position then follows the clock, and looping; the effects are played into
// the page's audio graph.
import {test} from 'node:test';
import assert from 'node:assert/strict';
import {readFileSync} from 'node:fs';
import path from 'node:path';
import {awaitFrame, openGame, pageErrors, press, useBrowser, waitFor} from './harness.mjs';
import {ENGINE} from './engines.mjs';
import {showsContinue, showsGame, showsStart} from './images.mjs';

const site = useBrowser();

// Every buffer source the page starts, with its length and whether it was connected.
function watchSources() {
  window.startedSources = [];
  const connect = AudioNode.prototype.connect;
  AudioNode.prototype.connect = function(...args) {
    this.connectedTo = (this.connectedTo || 0) + 1;
    return connect.apply(this, args);
  };
  const start = AudioBufferSourceNode.prototype.start;
  AudioBufferSourceNode.prototype.start = function(...args) {
    window.startedSources.push({duration: this.buffer ? this.buffer.duration : 0,
                                connected: Boolean(this.connectedTo)});
    return start.apply(this, args);
  };
}

// The length of a PCM WAV file in seconds, from its header.
function wavSeconds(file) {
  const b = readFileSync(file);
  let at = 12;
  let rate = 0;
  let bytesPerFrame = 0;
  while (at + 8 <= b.length) {
    const id = b.toString('latin1', at, at + 4);
    const size = b.readUInt32LE(at + 4);
    if (id === 'fmt ') {
      rate = b.readUInt32LE(at + 12);
      bytesPerFrame = b.readUInt16LE(at + 20);
    } else if (id === 'data') {
      return size / bytesPerFrame / rate;
    }
    at += 8 + size + (size & 1);
  }
  throw new Error(`${file}: no data chunk`);
}

const musicTime = (page) => page.evaluate(() => Module.music?.currentTime ?? null);

test('the music starts with the first game and plays on; Space fires a shot heard', async () => {
  const page = await openGame(site.browser, site.url, {before: [watchSources]});
  await awaitFrame(page, showsStart, 'the title screen');
  await new Promise((r) => setTimeout(r, 1000));
  assert.equal(await musicTime(page), null, 'music on the title screen before any game');
  assert.deepEqual(await page.evaluate(() => window.startedSources), [], 'a sound on the title');
  // WebKit holds audio back until the player's first gesture, and the page's key
  // starts it; Firefox, whose policy allows audio contexts, and headless Chromium,
  // whatever its flags say, let it run from the start.
  if (ENGINE === 'webkit') {
    assert.equal(await page.evaluate(() => Module.music.context.state), 'suspended',
                 'audio ran before any key');
  }

  await press(page, 'Space');
  await awaitFrame(page, showsGame, 'a game frame');
  await waitFor(page, () => Module.music?.currentTime > 0, 'the music to play');
  assert.equal(await page.evaluate(() => Module.music.context.state), 'running');
  const t0 = await musicTime(page);
  const wall0 = Date.now();
  await press(page, 'Space');
  await new Promise((r) => setTimeout(r, 2000));
  const t1 = await musicTime(page);
  const played = t1 - t0;
  const wall = (Date.now() - wall0) / 1000;
  assert.ok(Math.abs(played - wall) < 0.5,
            `the music moved ${played.toFixed(2)} s in ${wall.toFixed(2)} s`);

  const bullet = wavSeconds(path.join(process.env.E2E_ROOT, 'data/sounds/bullet.wav'));
  const sources = await page.evaluate(() => window.startedSources);
  const shots = sources.filter((s) => Math.abs(s.duration - bullet) < 0.001);
  assert.equal(shots.length, 1, `one shot's sound among ${JSON.stringify(sources)}`);
  assert.ok(shots[0].connected, 'the shot\'s sound is not connected to the graph');
  assert.deepEqual(await pageErrors(page), []);
  await page.close();
});

test('going back to the title screen keeps the music playing', async () => {
  const page = await openGame(site.browser, site.url);
  await awaitFrame(page, showsStart, 'the title screen');
  await press(page, 'Space');
  await waitFor(page, () => Module.music?.currentTime > 0, 'the music to play');
  await press(page, 'Escape');
  await awaitFrame(page, showsContinue, 'the title screen');
  const t0 = await musicTime(page);
  await new Promise((r) => setTimeout(r, 1000));
  assert.ok(await musicTime(page) > t0 + 0.5, 'the music stopped on the title screen');
  await page.close();
});

// A browser has no system mixer, so the volume keys set the game's own level: the
// module player's gain starts at the start level, 50 of 100 (64 of 128), and each
// shift key moves it a step.
test('the volume keys set the music\'s level', async () => {
  const page = await openGame(site.browser, site.url);
  await awaitFrame(page, showsStart, 'the title screen');
  await press(page, 'Space');
  await waitFor(page, () => Module.music?.currentTime > 0, 'the music to play');
  const gain = () => page.evaluate(() => Module.music.gain.gain.value);
  assert.equal(await gain(), 64 / 128);
  await press(page, 'ShiftLeft');
  await press(page, 'ShiftRight');
  await press(page, 'ShiftRight');
  await new Promise((r) => setTimeout(r, 500));
  // One up, two down: 49 of 100.
  assert.equal(await gain(), Math.trunc((49 * 128 + 50) / 100) / 128);
  assert.deepEqual(await pageErrors(page), []);
  await page.close();
});
