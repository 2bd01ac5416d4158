// The site as an installed app: one visit keeps the whole site for playing with the
// server gone, and a new build's service worker replaces the old one's cache at the
// next visit, in every engine; and Chromium finds nothing that stops an install, the
// manifest's icons the generator's (Chromium's only: installability is asked of its
// DevTools protocol, Page.getInstallabilityErrors).
import {test} from 'node:test';
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import {appendFileSync, copyFileSync, readFileSync, rmSync} from 'node:fs';
import path from 'node:path';
import {awaitFrame, openGame, pageErrors, useBrowser, waitFor} from './harness.mjs';
import {chromiumOnly} from './engines.mjs';
import {serve, siteDir} from './server.mjs';
import {showsStart} from './images.mjs';
import {tempDir} from './native.mjs';

const only = chromiumOnly('installability by the DevTools protocol');
const site = useBrowser();

// The files the built service worker keeps, as it lists them.
function keptFiles(dir) {
  const worker = readFileSync(path.join(dir, 'service-worker.js'), 'utf8');
  const list = /const FILES = \[([^\]]*)\]/.exec(worker);
  assert.ok(list, 'the service worker lists no files');
  return [...list[1].matchAll(/'([^']*)'/g)].map((m) => m[1]);
}

// A page of the default browser context (installability is not asked in another,
// which Chromium takes for incognito), once its service worker controls it.
async function visit(url) {
  const page = await openGame(site.browser, url);
  await waitFor(page, () => navigator.serviceWorker?.controller != null,
                    'the service worker to take the page');
  return page;
}

const cacheNames = (page) => page.evaluate(() => caches.keys());

test('Chromium finds nothing that stops an install; the icons are the generator\'s', only,
     async () => {
  const page = await visit(site.url);
  const cdp = await page.target().createCDPSession();
  const {installabilityErrors} = await cdp.send('Page.getInstallabilityErrors');
  assert.deepEqual(installabilityErrors, []);

  const manifest = await page.evaluate(async () => {
    const link = document.querySelector('link[rel="manifest"]');
    return (await fetch(link.href)).json();
  });
  assert.equal(manifest.name, 'Starshards');
  assert.equal(manifest.short_name, 'Starshards');
  assert.equal(manifest.display, 'fullscreen');
  assert.equal(manifest.orientation, 'landscape');
  assert.equal(manifest.background_color, '#000000');
  assert.ok(manifest.start_url);
  const icons = path.join(process.env.E2E_ROOT, 'packaging/icons');
  for (const size of [192, 512]) {
    const icon = manifest.icons.find((i) => i.sizes === `${size}x${size}`);
    assert.ok(icon, `no icon of ${size} pixels`);
    const bytes = Buffer.from(await page.evaluate(async (src) => {
      return Array.from(new Uint8Array(await (await fetch(src)).arrayBuffer()));
    }, icon.src));
    assert.ok(bytes.equals(readFileSync(path.join(icons, `starshards-${size}.png`))),
              `the ${size}-pixel icon is not the generator's`);
    assert.equal(bytes.readUInt32BE(16), size);
    assert.equal(bytes.readUInt32BE(20), size);
  }
  await page.close();
});

test('after one visit the page reaches the title, music and all, with the server gone',
     async () => {
  const server = await serve(siteDir(), '127.0.0.1', {unkept: true});
  try {
    const first = await visit(server.url);
    await first.close();
  } finally {
    server.close();
  }
  // No request fails (WebKit's driver tells of none: there the files asked for, below).
  const page = await site.browser.newPage();
  const failed = [];
  page.on?.('requestfailed', (r) => failed.push(r.url()));
  await openGame(site.browser, server.url, {page});
  await awaitFrame(page, showsStart, 'the title screen offline');
  await waitFor(page, () => Module.music && Module.music.processNode,
                    'the module player offline');
  assert.deepEqual(failed, []);
  assert.deepEqual(await pageErrors(page), []);
  // Every file the page asked for was kept.
  const kept = new Set(keptFiles(siteDir()));
  const asked = await page.evaluate(() => performance.getEntriesByType('resource')
    .map((e) => new URL(e.name)).filter((u) => u.origin === location.origin)
    .map((u) => u.pathname.slice(1)));
  for (const file of asked) {
    assert.ok(kept.has(file), `${file} is not kept for offline play`);
  }
  await page.close();
});

test('a new build\'s worker replaces the old one\'s cache at the next visit', async () => {
  // A copy of the site, built again after a change of one file, as the build does it.
  const copy = tempDir();
  const files = keptFiles(siteDir()).filter((f) => f !== './');
  for (const file of [...files, 'service-worker.js']) {
    copyFileSync(path.join(siteDir(), file), path.join(copy, file));
  }
  const rebuild = () => execFileSync('cmake', [
    `-DSITE=${copy}`, `-DFILES=${files.join(',')}`,
    `-DTEMPLATE=${path.join(process.env.E2E_ROOT, 'src/web/service-worker.js.in')}`,
    `-DOUTPUT=${path.join(copy, 'service-worker.js')}`,
    '-P', path.join(process.env.E2E_ROOT, 'cmake/service-worker.cmake')]);
  const server = await serve(copy);
  try {
    rebuild();
    const page = await visit(server.url);
    const old = await cacheNames(page);
    assert.equal(old.length, 1);
    assert.equal(await page.evaluate(async () => (await fetch('page.css')).text()),
                 readFileSync(path.join(copy, 'page.css'), 'utf8'));

    // The server tells a changed file by its time in whole seconds: the next build
    // comes a second later.
    await new Promise((r) => setTimeout(r, 1100));
    appendFileSync(path.join(copy, 'page.css'), '/* the next build */\n');
    rebuild();
    await page.reload();
    await waitFor(page, (old) => caches.keys().then((names) => names.length === 1 &&
                                                        names[0] !== old),
                      'the new build\'s cache alone', {arg: old[0]});
    await page.reload();
    assert.match(await page.evaluate(async () => (await fetch('page.css')).text()),
                 /the next build/);
    await page.close();
  } finally {
    server.close();
    rmSync(copy, {recursive: true, force: true});
  }
});
