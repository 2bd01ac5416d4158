// The games' recordings on the page: once a run has ended, the list of the last games,
// each with its file to download and to watch; and a recording watched in place of the
// title screen, asked for as index.html?replay=URL or dropped on the page as a file.
// The game reads every file itself (web_recordings, web_watch): the page trusts none.

// More bytes than any recording has (the game's reader knows the exact bound): a file or
// an answer larger than this is refused without being read whole.
const MOST_BYTES = 4 << 20;
const TOO_LARGE = 'not a replay: it is larger than any recording';

const refusedLine = document.getElementById('refused');
const watchLine = document.getElementById('watching');

// The game has read the saved game and can watch; before then a recording asked for
// waits, {name, bytes: a promise}, and the game waits for it.
let ready = false;
let coming = null;
let started = () => {};

function refuse(line) {
  refusedLine.textContent = line;
  refusedLine.hidden = false;
}

// The bytes given, to the game, which watches them; false, and the reason on the page,
// where it cannot.
function watch(name, bytes) {
  const at = Module._web_watch_buffer(bytes.length);
  if (!at && bytes.length > 0) {
    refuse(`${name}: ${TOO_LARGE}`);
    return false;
  }
  HEAPU8.set(bytes, at);
  const why = Module._web_watch();
  if (why) {
    refuse(`${name}: not a replay: ${UTF8ToString(why)}`);
    return false;
  }
  refusedLine.hidden = true;
  watchLine.textContent = `Watching ${name}: Space pauses, Right held runs four times as ` +
                          'fast, Escape ends.';
  watchLine.hidden = false;
  started();
  return true;
}

function watchWhenReady(name, bytes) {
  if (ready) {
    bytes.then((b) => watch(name, b), (e) => refuse(`${name}: ${e.message}`));
  } else {
    // Read on when the game is ready; a failure is told then, not lost unhandled now.
    bytes.catch(() => {});
    coming = {name, bytes};
  }
}

// An answer's bytes, read no further than MOST_BYTES, whatever its length says.
async function readAtMost(response) {
  const reader = response.body.getReader();
  const chunks = [];
  let n = 0;
  for (;;) {
    const {done, value} = await reader.read();
    if (done) {
      break;
    }
    n += value.length;
    if (n > MOST_BYTES) {
      reader.cancel().catch(() => {});
      throw new Error(TOO_LARGE);
    }
    chunks.push(value);
  }
  const bytes = new Uint8Array(n);
  let at = 0;
  for (const chunk of chunks) {
    bytes.set(chunk, at);
    at += chunk.length;
  }
  return bytes;
}

async function fetchRecording(url) {
  let response;
  try {
    response = await fetch(new URL(url, location.href));
  } catch (e) {
    throw new Error(`could not be fetched: ${e.message}`);
  }
  if (!response.ok) {
    throw new Error(`could not be fetched: ${response.status} ${response.statusText}`.trim());
  }
  return readAtMost(response);
}

// From the page's start: the recording that its address names, fetched at once, and a
// file dropped on the page at any time, read. `onStart` is called as a watching starts.
export function offerRecordings(onStart) {
  started = onStart;
  const url = new URLSearchParams(location.search).get('replay');
  if (url) {
    watchWhenReady(url, fetchRecording(url));
  }
  addEventListener('dragover', (e) => {
    if (e.dataTransfer?.types?.includes('Files')) {
      e.preventDefault();
      e.dataTransfer.dropEffect = 'copy';
    }
  });
  addEventListener('drop', (e) => {
    const file = e.dataTransfer?.files?.[0];
    if (!file) {
      return;
    }
    e.preventDefault();
    watchWhenReady(file.name, file.size > MOST_BYTES ? Promise.reject(new Error(TOO_LARGE))
      : file.arrayBuffer().then((b) => new Uint8Array(b)));
  });
}

// The game has read the saved game: true where the page starts its steps itself, once
// the recording asked for is read and given (or refused).
export function gameRestored() {
  ready = true;
  if (!coming) {
    return false;
  }
  const {name, bytes} = coming;
  coming = null;
  bytes.then((b) => watch(name, b), (e) => refuse(`${name}: ${e.message}`))
    .finally(() => Module._web_start());
  return true;
}

// The recording has played out; its last frame stays until a key.
export function watchOver() {
  watchLine.textContent = 'The recording is over: any key ends it.';
}

export function watchEnded() {
  watchLine.hidden = true;
}

const FRAMES_A_SECOND = 50;

function playTime(frames) {
  const seconds = Math.floor(frames / FRAMES_A_SECOND);
  return `${Math.floor(seconds / 60)}:${String(seconds % 60).padStart(2, '0')}`;
}

let links = [];

// The kept games, newest first, each with its score, level, start and length, and
// whether it is over, waits as CONTINUE or was left for a new game, with a link that
// downloads its file and a button that watches it.
export function listGames() {
  const {folder, games} = JSON.parse(UTF8ToString(Module._web_recordings()));
  for (const link of links) {
    URL.revokeObjectURL(link);
  }
  links = [];
  const rows = games.map((game) => {
    const bytes = new Uint8Array(FS.readFile(`${folder}/${game.name}`));
    const row = document.createElement('tr');
    const cells = [new Date(game.started).toLocaleString(), String(game.score),
                   String(game.level), playTime(game.frames),
                   game.over ? 'over' : game.waiting ? 'waits as CONTINUE' : 'left'];
    for (const text of cells) {
      const cell = document.createElement('td');
      cell.textContent = text;
      row.append(cell);
    }
    row.classList.toggle('waiting', game.waiting === 1);
    const link = document.createElement('a');
    link.download = game.name;
    link.href = URL.createObjectURL(new Blob([bytes], {type: 'application/octet-stream'}));
    link.textContent = 'Download';
    links.push(link.href);
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = 'Watch';
    button.addEventListener('click', (e) => {
      e.currentTarget.blur();
      watch(game.name, bytes);
    });
    const actions = document.createElement('td');
    actions.append(link, ' ', button);
    row.append(actions);
    return row;
  });
  document.querySelector('#games tbody').replaceChildren(...rows);
  document.getElementById('games').hidden = rows.length === 0;
}
