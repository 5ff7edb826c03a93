#!/usr/bin/env python3
"""An HTTPS server on 127.0.0.1 for the updater tests.

feed_server.py FOLDER: makes a test certificate authority and a certificate for
127.0.0.1 in FOLDER (ca.pem is the one to trust), serves the files of
FOLDER/www by path, answers the paths listed in FOLDER/redirects (lines of
"PATH TARGET") with a 302 to TARGET, prints its port and serves until ended.
"""
import http.server
import os
import ssl
import subprocess
import sys

folder = sys.argv[1]


def run(*args):
    subprocess.run(args, check=True, cwd=folder, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


with open(os.path.join(folder, "server.ext"), "w") as ext:
    ext.write("subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n")
ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
run("openssl", "req", "-x509", *ec, "-keyout", "ca.key", "-out", "ca.pem", "-days", "2", "-subj", "/CN=Updater-Test-CA")
run("openssl", "req", *ec, "-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=127.0.0.1")
run("openssl", "x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
    "-days", "2", "-out", "server.pem", "-extfile", "server.ext")


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        redirects = {}
        path = os.path.join(folder, "redirects")
        if os.path.exists(path):
            with open(path) as lines:
                redirects = dict(line.split() for line in lines if line.strip())
        if self.path in redirects:
            self.send_response(302)
            self.send_header("Location", redirects[self.path])
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        file = os.path.join(folder, "www", self.path.lstrip("/"))
        if ".." in self.path or not os.path.isfile(file):
            self.send_error(404)
            return
        with open(file, "rb") as served:
            body = served.read()
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(os.path.join(folder, "server.pem"), os.path.join(folder, "server.key"))
server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
server.serve_forever()
