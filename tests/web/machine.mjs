// What a browser needs of the machine that a machine without a screen or a sound card
// lacks: an X display (WebKitGTK draws only in a window) and a sound server (Firefox
// and WebKitGTK start an audio context only on a working output). Each is a process
// of its own, started for one browser and stopped with it.
import {spawn} from 'node:child_process';
import {mkdtempSync, rmSync} from 'node:fs';
import {tmpdir} from 'node:os';
import path from 'node:path';

// Kills the process and waits for it to end.
async function stop(child) {
  if (child.exitCode === null && child.signalCode === null) {
    const ended = new Promise((r) => child.once('exit', r));
    child.kill('SIGTERM');
    await ended;
  }
}

// An Xvfb on a display number it picks itself, as the end-to-end cases start theirs;
// large enough for a window of 1920 x 1080 and the browser's own frame around it.
// Returns {display: ':N', stop}.
export async function startDisplay(screen = '2600x1800x24') {
  const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', screen, '-nolisten', 'tcp',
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
  return {display: `:${number}`, stop: () => stop(xvfb)};
}

// A PulseAudio server of its own whose one output is a sink that plays into nothing,
// at the pace of a real one. Returns {server: 'unix:...', stop}.
export async function startSoundServer() {
  const dir = mkdtempSync(path.join(tmpdir(), 'starshards-pulse-'));
  const socket = path.join(dir, 'native');
  const pulse = spawn('pulseaudio', ['-n', '--daemonize=no', '--exit-idle-time=-1',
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
      await stop(pulse);
      throw new Error(`pulseaudio made no socket: ${log}`);
    }
    await new Promise((r) => setTimeout(r, 50));
  }
  return {
    server: `unix:${socket}`,
    stop: async () => {
      await stop(pulse);
      rmSync(dir, {recursive: true, force: true});
    },
  };
}
