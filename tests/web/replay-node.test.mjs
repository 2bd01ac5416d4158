// The browser build's starshards-replay, run by Node.js (build-web/node/), against the
// native one: the recordings that either makes from the scripts here verify in both
// with the same lines, and a damaged one is refused, or found out of sync, with the
// same line in both. It needs STARSHARDS_REPLAY (the native program) and
// STARSHARDS_REPLAY_NODE (the browser build's starshards-replay.js).
import {test, after} from 'node:test';
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import {mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import path from 'node:path';
import {SCRIPTS} from './native.mjs';

const NATIVE = process.env.STARSHARDS_REPLAY;
const IN_NODE = process.env.STARSHARDS_REPLAY_NODE;
if (!NATIVE || !IN_NODE) {
  throw new Error('set STARSHARDS_REPLAY and STARSHARDS_REPLAY_NODE to the two starshards-replay');
}
const dir = mkdtempSync(path.join(tmpdir(), 'starshards-replay-node-'));
after(() => rmSync(dir, {recursive: true, force: true}));

// One program's run in the folder: its exit status, standard output and error.
function run(program, args) {
  const [file, all] = program === 'node' ? [process.execPath, [IN_NODE, ...args]] : [NATIVE, args];
  try {
    return {status: 0, out: execFileSync(file, all, {cwd: dir, encoding: 'utf8',
                                                     stdio: ['ignore', 'pipe', 'pipe']})};
  } catch (e) {
    if (e.status === null) {
      throw e;
    }
    return {status: e.status, out: e.stdout, err: e.stderr};
  }
}

function make(program, seed, script, out) {
  const made = run(program, ['make', '--seed', String(seed), '--keys',
                             path.join(SCRIPTS, `${script}.keys`), out]);
  assert.equal(made.status, 0, `${program} make: ${made.err}`);
  return readFileSync(path.join(dir, out));
}

const scripts = readdirSync(SCRIPTS).filter((f) => f.endsWith('.keys')).map((f) => f.slice(0, -5));
const SEEDS = [0, 5, 4294967295];

test('recordings made natively verify under Node.js with the same lines', () => {
  assert.ok(scripts.length >= 3, `scripts: ${scripts}`);
  const files = [];
  for (const script of scripts) {
    for (const seed of SEEDS) {
      const name = `${script}-${seed}.replay`;
      make('native', seed, script, name);
      files.push(name);
    }
  }
  const native = run('native', ['verify', ...files]);
  assert.equal(native.status, 0, native.out);
  assert.equal(native.out.trim().split('\n').filter((l) => / frames: verified$/.test(l)).length,
               files.length, native.out);
  assert.deepEqual(run('node', ['verify', ...files]), native);
  for (const name of files) {
    assert.deepEqual(run('node', ['info', name]), run('native', ['info', name]), name);
  }
});

test('a damaged recording gives the same line under Node.js as natively', () => {
  const good = make('native', 5, 'fire', 'good.replay');
  const damaged = {};
  // Cut at every 37th byte: in the header, a part's start, its input, its checks, the end.
  for (let n = 0; n < good.length; n += 37) {
    damaged[`cut-${n}.replay`] = good.subarray(0, n);
  }
  const flip = (at, bit) => {
    const bytes = Buffer.from(good);
    bytes[at] ^= bit;
    return bytes;
  };
  // The format version, the generator, the rules, a part count of 2^32 - 1.
  damaged['format.replay'] = flip(8, 2);
  damaged['generator.replay'] = flip(10, 4);
  damaged['rules.replay'] = flip(15, 1);
  damaged['parts.replay'] = Buffer.concat([good.subarray(0, 36), Buffer.alloc(4, 0xff),
                                           good.subarray(40)]);
  // An input changed: the first input entry's key, after the part's start of 1988 bytes and
  // the input's length.
  damaged['input.replay'] = flip(40 + 1988 + 4 + 1, 1);
  // A raised score in the end (frames, score, level, over, hash).
  const raised = Buffer.from(good);
  raised.writeInt32LE(raised.readInt32LE(good.length - 20) + 100, good.length - 20);
  damaged['score.replay'] = raised;
  damaged['longer.replay'] = Buffer.concat([good, Buffer.from([0])]);
  for (const [name, bytes] of Object.entries(damaged)) {
    writeFileSync(path.join(dir, name), bytes);
  }
  const names = Object.keys(damaged);
  const native = run('native', ['verify', ...names]);
  assert.equal(native.status, 1);
  const lines = native.out.trim().split('\n');
  assert.equal(lines.length, names.length);
  for (const [i, line] of lines.entries()) {
    assert.match(line, new RegExp(`^${names[i]}: (not a replay: .+|out of sync at frame \\d+)$`));
  }
  assert.deepEqual(run('node', ['verify', ...names]), native);
});

test('a recording made under Node.js verifies natively, the same game to the byte', () => {
  for (const script of scripts) {
    const inNode = make('node', 5, script, `${script}-node.replay`);
    const native = make('native', 5, script, `${script}-native.replay`);
    const verified = run('native', ['verify', `${script}-node.replay`]);
    assert.equal(verified.status, 0, verified.out);
    assert.equal(verified.out, run('native', ['verify', `${script}-native.replay`]).out
      .replace('-native.replay', '-node.replay'));
    // The two differ in the time the game began alone (the first part's start, 8 bytes
    // after its frame count).
    const started = 40 + 4;
    assert.equal(inNode.length, native.length);
    native.copy(inNode, started, started, started + 8);
    assert.deepEqual(inNode, native, script);
  }
});
