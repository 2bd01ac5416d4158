// The score board, where one serves the page (its API is beside the page's folder, as a
// board serves the page at /play/): a new game asks it for a start token, and after a
// game over the page offers to send the game's recording with a name, then says the
// rank the board gave, or why it gave none. A site without a board shows none of this.
// Whatever the board says is shown as text, never read as markup.

// Beside the page's folder, from the page's own address.
const api = (path) => new URL(`../api/${path}`, location.href);

const NAME = /^[A-Z0-9](?:[A-Z0-9 ]{0,10}[A-Z0-9])?$/;

const form = document.getElementById('board');
const field = document.getElementById('board-name');
const send = document.getElementById('board-send');
const offered = document.getElementById('board-offer');
const said = document.getElementById('board-said');

// Whether a board answers beside the page: asked once, as the page loads. A page at the
// top of its site has no folder for a board's API to be beside, so it asks nothing, and
// a plain site played offline makes no request that fails.
const inFolder = new URL('..', location.href).pathname !== new URL('.', location.href).pathname;
const served = !inFolder ? Promise.resolve(false) : fetch(api('board?limit=1'), {cache: 'no-store'})
  .then(async (r) => r.ok && Array.isArray((await r.json()).runs))
  .catch(() => false);

// The game under way: its start token, a promise of it or of null where the board gave
// none (it is then sent untimed). The game over: its offer, {bytes, token}, until it is
// sent or a new game discards it.
let token = Promise.resolve(null);
let offer = null;

function say(text) {
  said.textContent = text;
  said.hidden = false;
}

// Before page.js's listeners, since this module is evaluated before the module that
// imports it: a key typed in the form is the form's alone, so that the game, which takes
// and cancels every key it is given, neither sees it nor keeps it from the field.
for (const type of ['keydown', 'keyup', 'keypress']) {
  addEventListener(type, (e) => {
    if (!form.contains(e.target)) {
      return;
    }
    e.stopImmediatePropagation();
    if (type === 'keydown' && e.key === 'Escape') {
      e.target.blur();
    }
  }, {capture: true});
}

// The board's characters only, upper-cased as they are typed; the caret stays.
field.addEventListener('input', () => {
  const at = field.selectionStart;
  const before = field.value;
  const kept = before.toUpperCase().replace(/[^A-Z0-9 ]/g, '').slice(0, 12);
  if (kept !== before) {
    const dropped = before.slice(0, at).toUpperCase().replace(/[^A-Z0-9 ]/g, '').length;
    field.value = kept;
    field.setSelectionRange(Math.min(dropped, kept.length), Math.min(dropped, kept.length));
  }
});

function busy(response) {
  const seconds = Number(response.headers.get('Retry-After'));
  return Number.isFinite(seconds) && seconds > 0
    ? `The board is busy: try again in ${seconds} s.` : 'The board is busy: try again later.';
}

async function answerOf(response) {
  try {
    return await response.json();
  } catch {
    return {};
  }
}

async function sendOffer(sent) {
  const name = field.value.trim();
  if (!NAME.test(name)) {
    say('A name is 1 to 12 letters, digits and spaces between them.');
    return;
  }
  send.disabled = true;
  field.disabled = true;
  say('Sending\u2026');
  const start = await sent.token;
  const query = new URLSearchParams({name});
  if (start) {
    query.set('start', start);
  }
  let text;
  let done = false;
  try {
    const response = await fetch(api(`runs?${query}`), {
      method: 'POST', body: sent.bytes, cache: 'no-store',
      headers: {'Content-Type': 'application/octet-stream'},
    });
    const answer = await answerOf(response);
    if (response.status === 201) {
      done = true;
      text = `Rank ${answer.rank} on the board, with ${answer.score} points` +
             `${answer.timed ? ', timed' : ''}.`;
    } else if (response.status === 429 || response.status === 503) {
      text = busy(response);
    } else {
      text = `The board refused it: ${answer.error ?? `${response.status} ${response.statusText}`}`;
    }
  } catch (e) {
    text = `The board could not be reached: ${e.message}`;
  }
  // A new game has discarded this offer meanwhile: its answer is no longer the page's.
  if (offer !== sent) {
    return;
  }
  if (done) {
    offer = null;
    offered.hidden = true;
  } else {
    send.disabled = false;
    field.disabled = false;
  }
  say(text);
}

form.addEventListener('submit', (e) => {
  e.preventDefault();
  if (offer && !send.disabled) {
    sendOffer(offer);
  }
});

// A new game: the unsent offer goes, and the board is asked for the new game's token.
export function gameBegun() {
  offer = null;
  form.hidden = true;
  token = served.then((yes) => yes && fetch(api('starts'), {method: 'POST', cache: 'no-store'})
    .then(async (r) => (r.ok ? (await r.json()).token : null))
    .catch(() => null))
    .then((t) => (typeof t === 'string' ? t : null));
}

// A game over, its recording at this path of the game's file system: read now, since
// the game removes old recordings as it keeps new ones.
export async function gameOver(path) {
  const bytes = FS.readFile(path);
  if (!await served) {
    return;
  }
  offer = {bytes, token};
  field.disabled = false;
  send.disabled = false;
  offered.hidden = false;
  said.hidden = true;
  form.hidden = false;
}
