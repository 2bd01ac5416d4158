// The static server of the browser cases: python3's, serving the built site (or another
// folder) from 127.0.0.1, as a player would serve it.
import {spawn} from 'node:child_process';

// The site that scripts/web.sh builds (build-web/site/), named by STARSHARDS_WEB.
export function siteDir() {
  const dir = process.env.STARSHARDS_WEB;
  if (!dir) {
    throw new Error('set STARSHARDS_WEB to the browser build\'s site (build-web/site/)');
  }
  return dir;
}

// The same server with one more header in its every answer, its name and value given
// after the folder.
const SERVE_WITH_HEADER = `import functools, http.server, sys
class WithHeader(http.server.SimpleHTTPRequestHandler):
    def end_headers(self):
        self.send_header(sys.argv[3], sys.argv[4])
        super().end_headers()
http.server.test(functools.partial(WithHeader, directory=sys.argv[2]), port=0, bind=sys.argv[1])`;

// python3's static server on a port it picks itself, as a player would serve the site;
// on 127.0.0.1 unless another address is given. An unkept server's every answer says
// that the browser may not keep it, so that what is had without the server comes from
// the service worker's cache alone; a shared one's any page may read (CORS), a site of
// recordings that a page elsewhere may fetch.
export async function serve(dir = siteDir(), address = '127.0.0.1',
                            {unkept = false, shared = false} = {}) {
  const header = unkept ? ['Cache-Control', 'no-store']
    : shared ? ['Access-Control-Allow-Origin', '*'] : null;
  const args = header ? ['-u', '-c', SERVE_WITH_HEADER, address, dir, ...header]
    : ['-u', '-m', 'http.server', '--bind', address, '0', '--directory', dir];
  const server = spawn('python3', args, {stdio: ['ignore', 'pipe', 'pipe']});
  const port = await new Promise((resolve, reject) => {
    let text = '';
    const timer = setTimeout(() => reject(new Error(`no server port in: ${text}`)), 10000);
    server.stdout.on('data', (chunk) => {
      text += chunk;
      const m = /port (\d+)/.exec(text);
      if (m) {
        clearTimeout(timer);
        resolve(Number(m[1]));
      }
    });
    server.on('exit', (code) => reject(new Error(`the server ended (${code}): ${text}`)));
  });
  // The server's log: every file it sent, in order.
  const sent = [];
  let log = '';
  server.stderr.on('data', (chunk) => {
    log += chunk;
    let end;
    while ((end = log.indexOf('\n')) >= 0) {
      const m = /"GET (\S+) HTTP\/[\d.]+" 200 /.exec(log.slice(0, end));
      if (m) {
        sent.push(decodeURIComponent(new URL(m[1], 'http://x').pathname));
      }
      log = log.slice(end + 1);
    }
  });
  return {
    url: `http://${address}:${port}`,
    sent,
    close: () => server.kill(),
  };
}
