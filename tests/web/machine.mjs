// What a browser needs of the machine that a machine without a screen or a sound card
// lacks: an X display (WebKitGTK draws only in a window) and a sound server (Firefox
// and WebKitGTK start an audio context only on a working output). Each is a process
// of its own, started for one browser and stopped with it.
import {spawn} from 'node:child_process';
import {mkdtempSync, rmSync} from 'node:fs';
import {constants, tmpdir} from 'node:os';
import path from 'node:path';

// Every process started here leads a process group of its own, which is killed when
// this one ends, however it ends: a case that fails, or is stopped, leaves no browser
// behind it (a MiniBrowser left showing the game keeps two CPUs busy, and slows every
// timed case after it).
const groups = new Set();

function killGroup(pid, signal) {
  try {
    process.kill(-pid, signal);
  } catch {
    // the group has ended
  }
}

process.on('exit', () => {
  for (const pid of groups) {
    killGroup(pid, 'SIGKILL');
  }
});
for (const signal of ['SIGINT', 'SIGTERM', 'SIGHUP']) {
  process.once(signal, () => process.exit(128 + constants.signals[signal]));
}

// spawn(), the child leading a group of its own that ends with this process.
export function spawnOwn(command, args, options) {
  const child = spawn(command, args, {...options, detached: true});
  groups.add(child.pid);
  return child;
}

// Ends the child and every process of its group, and waits for the child's end.
export async function stopOwn(child) {
  if (child.exitCode === null && child.signalCode === null) {
    const ended = new Promise((r) => child.once('exit', r));
    killGroup(child.pid, 'SIGTERM');
    await ended;
  }
  killGroup(child.pid, 'SIGKILL');
  groups.delete(child.pid);
}

// An Xvfb on a display number it picks itself, as the end-to-end cases start theirs;
// large enough for a window of 1920 x 1080 and the browser's own frame around it.
// Returns {display: ':N', stop}.
export async function startDisplay(screen = '2600x1800x24') {
  const xvfb = spawnOwn('Xvfb', ['-displayfd', '3', '-screen', '0', screen, '-nolisten', 'tcp',
                              '-noreset'],
                     {stdio: ['ignore', 'ignore', 'pipe', 'pipe']});
  let log = '';
  xvfb.stderr.on('data', (chunk) => { log += chunk; });
  const number = await new Promise((resolve, reject) => {
    let text = '';
    const timer = setTimeout(() => reject(new Error(`Xvfb gave no display: ${log}`)), 10000);
    xvfb.stdio[3].on('data', (chunk) => {
      text += chunk;
      if (text.includes('\n')) {
        clearTimeout(timer);
        resolve(text.trim());
      }
    });
    xvfb.on('exit', (code) => reject(new Error(`Xvfb ended (${code}): ${log}`)));
  });
  return {display: `:${number}`, stop: () => stopOwn(xvfb)};
}

// A PulseAudio server of its own whose one output is a sink that plays into nothing,
// at the pace of a real one. Returns {server: 'unix:...', stop}.
export async function startSoundServer() {
  const dir = mkdtempSync(path.join(tmpdir(), 'starshards-pulse-'));
  const socket = path.join(dir, 'native');
  const pulse = spawnOwn('pulseaudio', ['-n', '--daemonize=no', '--exit-idle-time=-1',
                                     '--use-pid-file=no', '--log-target=stderr',
                                     '-L', 'module-null-sink sink_name=silent',
                                     '-L', `module-native-protocol-unix socket=${socket} auth-anonymous=1`],
                      {env: {...process.env, HOME: dir, XDG_RUNTIME_DIR: dir,
                             XDG_CONFIG_HOME: dir, DISPLAY: ''},
                       stdio: ['ignore', 'ignore', 'pipe']});
  let log = '';
  pulse.stderr.on('data', (chunk) => { log += chunk; });
  // Ready when its socket answers: pactl is not installed, so the socket's existence
  // and a connection to it stand for that.
  const net = await import('node:net');
  const end = Date.now() + 10000;
  for (;;) {
    if (pulse.exitCode !== null) {
      throw new Error(`pulseaudio ended (${pulse.exitCode}): ${log}`);
    }
    const ok = await new Promise((resolve) => {
      const s = net.connect(socket, () => { s.destroy(); resolve(true); });
      s.on('error', () => resolve(false));
    });
    if (ok) {
      break;
    }
    if (Date.now() > end) {
      await stopOwn(pulse);
      throw new Error(`pulseaudio made no socket: ${log}`);
    }
    await new Promise((r) => setTimeout(r, 50));
  }
  return {
    server: `unix:${socket}`,
    stop: async () => {
      await stopOwn(pulse);
      rmSync(dir, {recursive: true, force: true});
    },
  };
}
