// A small W3C WebDriver client, plain JSON over HTTP, that drives WebKitGTK's
// MiniBrowser through WebKitWebDriver, and gives its windows the calls the cases make
// of a puppeteer page: goto, reload, evaluate, $eval, waitForFunction, keyboard,
// mouse (click, move, wheel), click, setViewport, screenshot, bringToFront, close,
// and hide and show. A browser context is a session of its own, a MiniBrowser with its
// own empty storage; a page is a window of its session.
//
// What WebDriver cannot do as puppeteer does: scripts given to evaluateOnNewDocument
// run as soon as each page has loaded (WebDriver has no way to run one before the
// page's own), and there are no page events (the harness reads errors and the files
// loaded from the page itself).
import {writeFileSync} from 'node:fs';
import net from 'node:net';
import {spawnOwn, stopOwn} from './machine.mjs';

const MINIBROWSER = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';

// The keys by the names the cases give them (puppeteer's), as WebDriver codes them.
const KEYS = {
  Space: ' ', Enter: '\uE007', Escape: '\uE00C', Tab: '\uE004', Backspace: '\uE003',
  ArrowLeft: '\uE012', ArrowUp: '\uE013', ArrowRight: '\uE014', ArrowDown: '\uE015',
  Shift: '\uE008', ShiftLeft: '\uE008', ShiftRight: '\uE050',
  Control: '\uE009', ControlLeft: '\uE009', Alt: '\uE00A', F5: '\uE035', F10: '\uE03A',
  F11: '\uE03B',
};

export function webDriverKey(key) {
  if (key in KEYS) {
    return KEYS[key];
  }
  if ([...key].length === 1) {
    return key;
  }
  throw new Error(`no WebDriver code for the key ${key}`);
}

async function freePort() {
  const server = net.createServer();
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  const {port} = server.address();
  await new Promise((r) => server.close(r));
  return port;
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// WebKitGTK draws the page and its canvas through Skia on the GPU, which here is Mesa's
// software GL in an Xvfb; there its web process now and then dies of a fatal error in
// Skia's GPU code (an unloadable shader module, or a canvas's pixels read back), most
// often on a busy machine, and every command in flight then fails with "unknown error".
// The page is drawn on the CPU instead, its canvas too, which gives the same pixels.
const CPU_DRAWING = ['--enable-2d-canvas-acceleration=false'];
const CPU_DRAWING_ENV = {WEBKIT_SKIA_ENABLE_CPU_RENDERING: '1'};

// One WebKitWebDriver and its one session: a MiniBrowser of its own.
async function startSession(env) {
  const port = await freePort();
  // The driver's group holds the MiniBrowser it starts and that one's own processes.
  const driver = spawnOwn('WebKitWebDriver', [`--port=${port}`],
                          {env: {...env, ...CPU_DRAWING_ENV}, stdio: ['ignore', 'ignore', 'pipe']});
  let log = '';
  driver.stderr.on('data', (chunk) => { log += chunk; });
  const base = `http://127.0.0.1:${port}`;
  const call = async (method, where, body) => {
    const res = await fetch(base + where, {
      method,
      headers: {'content-type': 'application/json'},
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const answer = await res.json();
    if (answer.value && answer.value.error) {
      // A web process that crashed gives the commands in flight an unknown error alone;
      // MiniBrowser says why on its standard error, which the driver passes on.
      const crashed = /WebProcess CRASHED/.test(log) ? ' (MiniBrowser: WebProcess CRASHED)' : '';
      throw new Error(`WebDriver ${method} ${where}: ${answer.value.error}: ` +
                      `${answer.value.message}${crashed}`);
    }
    return answer.value;
  };
  const end = Date.now() + 10000;
  for (;;) {
    try {
      if ((await call('GET', '/status')).ready) {
        break;
      }
    } catch (e) {
      if (driver.exitCode !== null || Date.now() > end) {
        await stopOwn(driver);
        throw new Error(`WebKitWebDriver did not start: ${e.message} ${log}`);
      }
    }
    await sleep(50);
  }
  const session = await call('POST', '/session', {capabilities: {alwaysMatch: {
    'webkitgtk:browserOptions': {binary: MINIBROWSER, args: ['--automation', ...CPU_DRAWING]},
    timeouts: {script: 60000, pageLoad: 30000, implicit: 0},
  }}});
  const id = session.sessionId;
  // Commands go one at a time, each with its window made current first (a handle of
  // null: in the window that is current).
  let queue = Promise.resolve();
  let current = await call('GET', `/session/${id}/window`);
  const inWindow = (handle, command) => {
    const run = queue.then(async () => {
      if (handle !== null && handle !== current) {
        await call('POST', `/session/${id}/window`, {handle});
        current = handle;
      }
      return command((method, where, body) => call(method, `/session/${id}${where}`, body));
    });
    queue = run.catch(() => {});
    return run;
  };
  // The window of the handle closed; another made current, as a session without one
  // answers no command.
  const closeWindow = (handle) => inWindow(handle, async (inSession) => {
    const left = await inSession('DELETE', '/window');
    current = left[0];
    await inSession('POST', '/window', {handle: current});
  });
  return {
    inWindow, closeWindow, first: current,
    version: session.capabilities.browserVersion,
    close: async () => {
      await queue;
      await call('DELETE', `/session/${id}`).catch(() => {});
      await stopOwn(driver);
    },
  };
}

// The script that calls a function given as its source with the arguments given,
// waits for what it returns and hands that back, or the error it throws.
const CALLER = `const done = arguments[arguments.length - 1];
const [source, args] = arguments[0];
Promise.resolve().then(() => (0, eval)('(' + source + ')')(...args)).then(
  (value) => done({value: value === undefined ? null : value}),
  (e) => done({error: String(e && e.stack ? e.message + '\\n' + e.stack : e)}));`;

// A page in the window of the handle; spare.handle, when set, is a blank window of the
// session that the next page takes.
function makePage(session, handle, spare) {
  const preload = [];
  let hiddenRect = null;
  const run = (command) => session.inWindow(handle, command);
  const evaluateSource = async (source, args) => {
    const answer = await run((call) => call('POST', '/execute/async',
                                            {script: CALLER, args: [[source, args]]}));
    if (answer.error !== undefined) {
      throw new Error(`in the page: ${answer.error}`);
    }
    return answer.value;
  };
  const afterLoad = async () => {
    for (const source of preload) {
      await evaluateSource(source, []);
    }
  };
  const actions = (list) => run((call) => call('POST', '/actions', {actions: list}));
  const pointer = {x: 0, y: 0};
  const pointerMove = (x, y) => {
    pointer.x = Math.round(x);
    pointer.y = Math.round(y);
    return {type: 'pointerMove', ...pointer, origin: 'viewport', duration: 0};
  };
  const key = (type, name) => actions([{type: 'key', id: 'keyboard',
                                        actions: [{type, value: webDriverKey(name)}]}]);
  return {
    async goto(url) {
      await run((call) => call('POST', '/url', {url}));
      await afterLoad();
    },
    async reload() {
      await run((call) => call('POST', '/refresh', {}));
      await afterLoad();
    },
    async evaluateOnNewDocument(fn) {
      preload.push(String(fn));
    },
    evaluate: (fn, ...args) => evaluateSource(String(fn), args),
    $eval: (selector, fn, ...args) => evaluateSource(
      `(selector, ...args) => (${fn})(document.querySelector(selector), ...args)`,
      [selector, ...args]),
    // Polls; a call that fails, as one made while the page loads anew may, is tried
    // again until the time is up.
    async waitForFunction(fn, {timeout = 30000, polling = 20} = {}, ...args) {
      const end = Date.now() + timeout;
      let failure = '';
      for (;;) {
        try {
          // Only whether it holds comes back: what holds may be a node of the page.
          if (await evaluateSource(`async (...args) => Boolean(await (${fn})(...args))`, args)) {
            return true;
          }
        } catch (e) {
          failure = `; the last call: ${e.message}`;
        }
        if (Date.now() > end) {
          throw new Error(`Waiting failed: ${timeout}ms exceeded${failure}`);
        }
        await sleep(polling);
      }
    },
    // The page has loaded anew by its own doing: the scripts given for new documents
    // run now.
    loaded: afterLoad,
    keyboard: {
      down: (name) => key('keyDown', name),
      up: (name) => key('keyUp', name),
      press: async (name) => {
        await key('keyDown', name);
        await key('keyUp', name);
      },
    },
    mouse: {
      click: (x, y) => actions([{type: 'pointer', id: 'mouse', parameters: {pointerType: 'mouse'},
                                 actions: [pointerMove(x, y),
                                           {type: 'pointerDown', button: 0},
                                           {type: 'pointerUp', button: 0}]}]),
      move: (x, y) => actions([{type: 'pointer', id: 'mouse', parameters: {pointerType: 'mouse'},
                                actions: [pointerMove(x, y)]}]),
      // A turn of the wheel where the pointer was last moved.
      wheel: ({deltaX = 0, deltaY = 0}) => actions([{type: 'wheel', id: 'wheel', actions: [
        {type: 'scroll', ...pointer, origin: 'viewport', deltaX, deltaY, duration: 0}]}]),
    },
    async click(selector) {
      await run(async (call) => {
        const found = await call('POST', '/element', {using: 'css selector', value: selector});
        const element = Object.values(found)[0];
        await call('POST', `/element/${element}/click`, {});
      });
    },
    // The window sized so that its viewport is width x height: the browser's frame
    // around the page is measured and added.
    async setViewport({width, height}) {
      for (let tries = 0; tries < 5; tries++) {
        const inner = await evaluateSource('() => [innerWidth, innerHeight]', []);
        if (inner[0] === width && inner[1] === height) {
          return;
        }
        await run(async (call) => {
          const outer = await call('GET', '/window/rect');
          await call('POST', '/window/rect', {width: outer.width + width - inner[0],
                                              height: outer.height + height - inner[1]});
        });
        await sleep(100);
      }
      throw new Error(`the window would not take a viewport of ${width} x ${height}`);
    },
    async screenshot({path} = {}) {
      const png = Buffer.from(await run((call) => call('GET', '/screenshot')), 'base64');
      if (path) {
        writeFileSync(path, png);
      }
      return png;
    },
    // The window made the session's current one, which WebDriver focuses.
    bringToFront: () => run(async () => {}),
    // A window of its own is hidden by no other in front (Xvfb has no window manager
    // to say so): minimized, it is hidden; given its place again, it is shown.
    hide: () => run(async (call) => {
      hiddenRect = await call('GET', '/window/rect');
      await call('POST', '/window/minimize', {});
    }),
    show: () => run((call) => call('POST', '/window/rect', hiddenRect)),
    // The window closed; the session keeps a blank one if this was its last, since a
    // session ends with its last window.
    async close() {
      await run(async (call) => {
        const handles = await call('GET', '/window/handles');
        if (handles.length === 1) {
          spare.handle = (await call('POST', '/window/new', {type: 'window'})).handle;
        }
      });
      await session.closeWindow(handle);
    },
  };
}

// A browser context: a session, whose first window is the first page asked for. Each
// page's window is sized for a viewport of the size given.
async function openContext(env, viewport) {
  const session = await startSession(env);
  const spare = {handle: session.first};
  return {
    version: session.version,
    async newPage() {
      let handle = spare.handle;
      spare.handle = null;
      if (!handle) {
        handle = (await session.inWindow(null, (call) => call('POST', '/window/new',
                                                             {type: 'window'}))).handle;
      }
      const page = makePage(session, handle, spare);
      await page.setViewport(viewport);
      return page;
    },
    close: () => session.close(),
  };
}

// MiniBrowser under the given environment (its DISPLAY and PULSE_SERVER), its pages of
// the viewport given ({width, height}): an object with puppeteer's newPage,
// createBrowserContext, version and close.
export async function launchWebKit(env, viewport) {
  const main = await openContext(env, viewport);
  const contexts = new Set();
  return {
    newPage: () => main.newPage(),
    async createBrowserContext() {
      const context = await openContext(env, viewport);
      contexts.add(context);
      const close = context.close;
      context.close = async () => {
        contexts.delete(context);
        await close();
      };
      return context;
    },
    version: async () => `MiniBrowser ${main.version}`,
    async close() {
      for (const context of [...contexts]) {
        await context.close();
      }
      await main.close();
    },
  };
}
