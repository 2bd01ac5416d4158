// The browsers of the cases, one of the engine that STARSHARDS_ENGINE names:
//   chromium  headless Chromium through the DevTools protocol (puppeteer-core), the
//             default; on PATH unless STARSHARDS_CHROMIUM names it
//   firefox   headless Firefox ESR through WebDriver BiDi (puppeteer-core); at
//             /usr/lib/firefox-esr unless STARSHARDS_FIREFOX names it
//   webkit    WebKitGTK's MiniBrowser through WebKitWebDriver (webdriver.mjs), in an
//             Xvfb of its own
// Firefox and WebKit get a sound server of their own (machine.mjs): without a working
// output they never start an audio context.
import {execFileSync} from 'node:child_process';
import {mkdtempSync, rmSync} from 'node:fs';
import {tmpdir} from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';
import {startDisplay, startSoundServer} from './machine.mjs';
import {launchWebKit} from './webdriver.mjs';

export const ENGINES = ['chromium', 'firefox', 'webkit'];
export const ENGINE = process.env.STARSHARDS_ENGINE || 'chromium';
if (!ENGINES.includes(ENGINE)) {
  throw new Error(`STARSHARDS_ENGINE is ${ENGINE}, not one of ${ENGINES.join(', ')}`);
}

// The options of a case that needs what only Chromium has: skipped in the other
// engines, with the reason.
export const chromiumOnly = (why) => ({skip: ENGINE !== 'chromium' && `Chromium only: ${why}`});

function chromiumPath() {
  if (process.env.STARSHARDS_CHROMIUM) {
    return process.env.STARSHARDS_CHROMIUM;
  }
  return execFileSync('sh', ['-c', 'command -v chromium'], {encoding: 'utf8'}).trim();
}

const VIEWPORT = {width: 1280, height: 960};

// A headless Chromium of its own, with an empty profile that goes when it closes;
// chromiumArgs are more of its command-line flags.
async function launchChromium(chromiumArgs) {
  const profile = mkdtempSync(path.join(tmpdir(), 'starshards-chromium-'));
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
                '--disable-background-networking', '--disable-component-update',
                '--disable-sync', `--user-data-dir=${profile}`, ...chromiumArgs];
  if (process.getuid?.() === 0) {
    args.push('--no-sandbox');
  }
  const browser = await puppeteer.launch({
    executablePath: chromiumPath(),
    headless: true,
    args,
    ignoreDefaultArgs: ['--user-data-dir'],
    defaultViewport: VIEWPORT,
  });
  return {browser, stop: () => rmSync(profile, {recursive: true, force: true})};
}

// A headless Firefox ESR of its own, playing into a sound server of its own; puppeteer
// makes it a fresh profile and removes it.
async function launchFirefox() {
  const sound = await startSoundServer();
  try {
    const browser = await puppeteer.launch({
      browser: 'firefox',
      executablePath: process.env.STARSHARDS_FIREFOX || '/usr/lib/firefox-esr/firefox-esr',
      headless: true,
      defaultViewport: VIEWPORT,
      env: {...process.env, PULSE_SERVER: sound.server},
    });
    return {browser, stop: sound.stop};
  } catch (e) {
    await sound.stop();
    throw e;
  }
}

// MiniBrowser in an Xvfb of its own, playing into a sound server of its own; its
// windows sized for the viewport of the other engines' pages.
async function launchMiniBrowser() {
  const display = await startDisplay();
  const sound = await startSoundServer();
  const stop = async () => {
    await sound.stop();
    await display.stop();
  };
  try {
    const browser = await launchWebKit({...process.env, DISPLAY: display.display,
                                        PULSE_SERVER: sound.server}, VIEWPORT);
    return {browser, stop};
  } catch (e) {
    await stop();
    throw e;
  }
}

// A browser of the run's engine, whose close takes what it started with it. The
// flags given are Chromium's, for a case of Chromium alone.
export async function launch(chromiumArgs = []) {
  if (chromiumArgs.length > 0 && ENGINE !== 'chromium') {
    throw new Error(`Chromium's flags ${chromiumArgs} given to ${ENGINE}`);
  }
  const {browser, stop} = ENGINE === 'chromium' ? await launchChromium(chromiumArgs)
    : ENGINE === 'firefox' ? await launchFirefox() : await launchMiniBrowser();
  const close = browser.close.bind(browser);
  browser.close = async () => {
    try {
      await close();
    } finally {
      await stop();
    }
  };
  return browser;
}

// The DevTools session of a Chromium page, opened at its first use and kept with it.
export async function devtools(page) {
  page.devtools ??= await page.createCDPSession();
  return page.devtools;
}
