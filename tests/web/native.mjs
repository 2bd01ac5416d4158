// The native helpers of the browser cases: the end-to-end cases' tools, which make and
// read state files and draw them, and the native starshards-replay, which makes and
// verifies recordings. Each works on files in a folder of the case's.
import {execFileSync} from 'node:child_process';
import {mkdtempSync, readFileSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import {readPpm, writePpm} from './images.mjs';

// The key scripts that `starshards-replay make` plays, NAME.keys (import.meta.dirname is
// newer than Debian's Node.js).
export const SCRIPTS = fileURLToPath(new URL('scripts', import.meta.url));

// A folder of its own for a case's files.
export function tempDir() {
  return mkdtempSync(path.join(tmpdir(), 'starshards-web-'));
}

// E2E_BIN: the folder of e2e_statefile and e2e_still_world; E2E_ROOT: the repository
// root, where data/ is.
function nativeTool(name) {
  if (!process.env.E2E_BIN || !process.env.E2E_ROOT) {
    throw new Error('set E2E_BIN to the end-to-end helpers and E2E_ROOT to the repository root');
  }
  return path.join(process.env.E2E_BIN, name);
}

// The native starshards-replay (STARSHARDS_REPLAY) with the arguments given, run from
// dir: {status, out}, its standard output.
export function nativeReplay(dir, args) {
  const program = process.env.STARSHARDS_REPLAY;
  if (!program) {
    throw new Error('set STARSHARDS_REPLAY to the native starshards-replay');
  }
  try {
    return {status: 0, out: execFileSync(program, args, {cwd: dir, encoding: 'utf8'})};
  } catch (e) {
    if (e.status === null) {
      throw e;
    }
    return {status: e.status, out: e.stdout};
  }
}

// A recording's bytes checked by the native program: the one line that verify prints,
// and its score, level and frames where it verified. The file is written as NAME in dir.
export function verifyNatively(dir, bytes, name = 'kept.replay') {
  writeFileSync(path.join(dir, name), bytes);
  const {status, out} = nativeReplay(dir, ['verify', name]);
  const line = out.trim();
  const m = /^\S+: score (-?\d+), level (\d+), (\d+) frames: verified$/.exec(line);
  return {status, line, verified: m !== null,
          score: m && Number(m[1]), level: m && Number(m[2]), frames: m && Number(m[3])};
}

// The header's fields of a recording as the native program prints them: {name: value}.
export function recordingInfo(dir, bytes, name = 'info.replay') {
  writeFileSync(path.join(dir, name), bytes);
  const {status, out} = nativeReplay(dir, ['info', name]);
  if (status !== 0) {
    throw new Error(`starshards-replay info: ${out}`);
  }
  return Object.fromEntries(out.trim().split('\n').map((line) => {
    const at = line.indexOf(': ');
    return [line.slice(0, at), line.slice(at + 2)];
  }));
}

// A recording made by the native starshards-replay from a script of inputs (lines of
// FRAME press KEY or FRAME release KEY), as OUT in dir; returns its bytes.
export function makeRecording(dir, seed, script, out) {
  writeFileSync(path.join(dir, `${out}.keys`), script);
  const {status, out: said} = nativeReplay(dir, ['make', '--seed', String(seed), '--keys',
                                                 `${out}.keys`, out]);
  if (status !== 0) {
    throw new Error(`starshards-replay make: ${said}`);
  }
  return readFileSync(path.join(dir, out));
}

// The frame that the native game stands on at a recording's end, as the page's canvas
// holds it: 320 x 240 RGBA bytes.
export function nativeLastFrame(dir, bytes) {
  const file = path.join(dir, 'watched.replay');
  const ppm = path.join(dir, 'watched.ppm');
  writeFileSync(file, bytes);
  execFileSync(process.env.WEB_WATCH_FRAME, [file, ppm], {cwd: process.env.E2E_ROOT});
  return readPpm(ppm);
}

// The still world of the end-to-end cases: rocks at rest without spin, the ship at
// rest, no shots, no debris, a game pending.
export function stillWorld(dir) {
  const file = path.join(dir, 'still.state');
  execFileSync(nativeTool('e2e_statefile'), ['still', file]);
  return readFileSync(file);
}

// Every field of a state file, by the end-to-end helper's reading: {name: [values]}.
export function dumpState(dir, bytes) {
  const file = path.join(dir, 'dump.state');
  writeFileSync(file, bytes);
  const fields = {};
  for (const line of execFileSync(nativeTool('e2e_statefile'), ['dump', file],
                                  {encoding: 'utf8'}).trim().split('\n')) {
    const [name, ...values] = line.split(' ');
    const key = /^(bullet|asteroid|bit)$/.test(name) ? `${name}${values.shift()}` : name;
    fields[key] = values.map((v) => (/^-?\d+$/.test(v) ? Number(v) : v));
  }
  return fields;
}

// Compares a frame with the picture the game's own drawing code makes of a state file
// in a 32-bit surface, as the native end-to-end case compares its window; returns
// {pixels_differ, pixels_drawn}. With `beams` [w, h], `shot` is a PPM of the canvas in
// the beam look, compared with the native beam drawing of that size.
export function compareWithDrawing(dir, stateFile, rgba, {shot = null, beams = null} = {}) {
  if (!shot) {
    shot = path.join(dir, 'browser.ppm');
    writePpm(shot, rgba);
  }
  let out;
  try {
    out = execFileSync(nativeTool('e2e_still_world'),
                       [stateFile, '32', path.join(dir, 'drawn.ppm'), shot,
                        ...(beams ? ['--beams', String(beams[0]), String(beams[1])] : [])],
                       {cwd: process.env.E2E_ROOT, encoding: 'utf8'});
  } catch (e) {
    out = e.stdout;
  }
  const result = {};
  for (const line of out.trim().split('\n')) {
    const [name, value] = line.split(' ');
    result[name] = Number(value);
  }
  return result;
}
