#!/usr/bin/env python3
"""The board behind nginx with the configuration the docs show
(packaging/board/nginx-starshards-board.conf), TLS from a self-signed certificate made
here, everything on 127.0.0.1: runs go through and are ranked, plain http is sent to
https, nginx refuses what is too large, and a client cannot pass as another address."""
import http.client
import json
import os
import re
import shutil
import socket
import ssl
import subprocess
import sys
import time
import unittest

import boardlib
from boardlib import Server

HERE = os.path.dirname(os.path.abspath(__file__))
CONFIG = os.path.join(HERE, "..", "..", "packaging", "board", "nginx-starshards-board.conf")
NGINX = shutil.which("nginx") or "/usr/sbin/nginx"

if not os.path.exists(NGINX) or not shutil.which("openssl"):
    print("SKIPPED: no nginx or openssl (Debian's nginx and openssl)")
    sys.exit(77)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def substitute(text, old, new):
    """The configuration's line that says old, said with new; it must be there."""
    changed, n = re.subn(r"^(\s*)" + re.escape(old) + r"$", lambda m: m.group(1) + new, text, flags=re.M)
    assert n >= 1, f"the configuration has no line '{old}'"
    return changed


class BehindNginx(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        folder = boardlib.temporary_folder("board-nginx-")
        os.chmod(folder, 0o755)
        cls.cert, key = f"{folder}/cert.pem", f"{folder}/key.pem"
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1",
                        "-subj", "/CN=localhost", "-addext", "subjectAltName=IP:127.0.0.1",
                        "-keyout", key, "-out", cls.cert], check=True, capture_output=True)
        cls.board = Server(boardlib.new_database(), "--behind-proxy", "--submissions-per-minute", "3").start()
        cls.https, cls.http = free_port(), free_port()
        with open(CONFIG) as f:
            site = f.read()
        site = substitute(site, "server 127.0.0.1:8080;", f"server 127.0.0.1:{cls.board.port};")
        site = substitute(site, "listen 443 ssl;", f"listen 127.0.0.1:{cls.https} ssl;")
        site = substitute(site, "listen 80;", f"listen 127.0.0.1:{cls.http};")
        site = substitute(site, "ssl_certificate /etc/ssl/certs/board.example.org.pem;", f"ssl_certificate {cls.cert};")
        site = substitute(site, "ssl_certificate_key /etc/ssl/private/board.example.org.key;",
                          f"ssl_certificate_key {key};")
        with open(f"{folder}/site.conf", "w") as f:
            f.write(site)
        os.mkdir(f"{folder}/temp")
        os.chmod(f"{folder}/temp", 0o777)
        with open(f"{folder}/nginx.conf", "w") as f:
            f.write(f"pid {folder}/nginx.pid;\nerror_log {folder}/error.log;\nworker_processes 1;\n"
                    "events { worker_connections 256; }\n"
                    "http {\n"
                    f"    access_log {folder}/access.log;\n"
                    f"    client_body_temp_path {folder}/temp/body;\n    proxy_temp_path {folder}/temp/proxy;\n"
                    f"    fastcgi_temp_path {folder}/temp/fastcgi;\n    uwsgi_temp_path {folder}/temp/uwsgi;\n"
                    f"    scgi_temp_path {folder}/temp/scgi;\n"
                    f"    include {folder}/site.conf;\n}}\n")
        test = subprocess.run([NGINX, "-t", "-p", folder, "-c", f"{folder}/nginx.conf"], capture_output=True, text=True)
        assert test.returncode == 0, test.stderr
        cls.nginx = boardlib.start_process([NGINX, "-p", folder, "-c", f"{folder}/nginx.conf", "-g", "daemon off;"],
                                           stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 20
        while True:
            try:
                socket.create_connection(("127.0.0.1", cls.https), timeout=1).close()
                break
            except OSError:
                assert time.monotonic() < deadline and cls.nginx.poll() is None, "nginx did not start"
                time.sleep(0.1)

    @classmethod
    def tearDownClass(cls):
        cls.nginx.terminate()
        cls.nginx.wait()
        cls.board.stop()

    def request(self, method, path, body=None, headers=None):
        context = ssl.create_default_context(cafile=self.cert)
        c = http.client.HTTPSConnection("127.0.0.1", self.https, context=context, timeout=60)
        try:
            c.request(method, path, body=body, headers=headers or {})
            r = c.getresponse()
            return r.status, dict(r.getheaders()), r.read()
        finally:
            c.close()

    def test_runs_through_tls_and_the_address_is_nginx_s_to_give(self):
        runs = boardlib.recordings(4)
        answers = []
        for n, recording in enumerate(runs):
            # A client naming another address each time is still one address.
            status, _, body = self.request("POST", "/api/runs?name=TLS", recording,
                                           {"X-Real-IP": f"198.51.100.{n}"})
            answers.append((status, json.loads(body)))
        self.assertEqual([a[0] for a in answers], [201, 201, 201, 429], answers)
        self.assertEqual(answers[0][1]["score"], int(boardlib.info(runs[0])["score"]))
        status, _, body = self.request("GET", "/api/board")
        self.assertEqual((status, len(json.loads(body)["runs"])), (200, 3))
        status, headers, page = self.request("GET", "/")
        self.assertEqual(status, 200)
        self.assertIn(b"TLS", page)
        self.assertIn("max-age", headers["Strict-Transport-Security"])
        status, headers, data = self.request("GET", f"/api/runs/{answers[0][1]['id']}/replay")
        self.assertEqual((status, data), (200, runs[0]))

    def test_plain_http_goes_to_https_and_too_large_is_refused(self):
        c = http.client.HTTPConnection("127.0.0.1", self.http, timeout=10)
        c.request("GET", "/api/board")
        r = c.getresponse()
        self.assertEqual(r.status, 301)
        self.assertTrue(r.getheader("Location").startswith("https://"))
        c.close()
        status, _, _ = self.request("POST", "/api/runs?name=BIG", b"\0" * ((1 << 20) + 1))
        self.assertEqual(status, 413)


if __name__ == "__main__":
    unittest.main()
