#!/usr/bin/env python3
"""The real `sumforge serve` on its sockets: HTTPS, slow clients, a stop among them, a port in use.

Usage: serve_transport_e2e.py SUMFORGE

Each server runs in a scratch folder with a journal of its own. With a certificate made here by
openssl, `--tls-cert` and `--tls-key` serve HTTPS (and nothing in plain HTTP), and a key that is
not the certificate's is refused with exit status 1. While 100 clients send a request a byte at a
time, normal requests are answered; with 50 of them still sending, SIGTERM stops the server with
status 0. A second server on the port of a running one exits with status 1. The time bounds here
are generous on purpose: how fast these happen is measured by ./bench.sh.
"""

import os
import re
import signal
import socket
import ssl
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request
from pathlib import Path

GENEROUS_SECONDS = 10


def fail(message):
    print(f"serve_transport_e2e: {message}", file=sys.stderr)
    sys.exit(1)


def start(sumforge, scratch, *arguments):
    environment = dict(os.environ, SUMFORGE_JOURNAL=str(scratch / "journal.sqlite"))
    server = subprocess.Popen([sumforge, "serve", *arguments], cwd=scratch, env=environment,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, stdin=subprocess.DEVNULL, text=True)
    first_line = server.stdout.readline()
    address = re.search(r"(https?)://127\.0\.0\.1:(\d+)/", first_line)
    if not address:
        server.kill()
        fail(f"sumforge serve {' '.join(arguments)} printed no address: {first_line!r} {server.stderr.read()!r}")
    return server, address.group(1), int(address.group(2))


def stop(server, what):
    server.send_signal(signal.SIGTERM)
    try:
        status = server.wait(GENEROUS_SECONDS)
    except subprocess.TimeoutExpired:
        server.kill()
        fail(f"{what}: SIGTERM did not stop the server within {GENEROUS_SECONDS} s")
    if status != 0:
        fail(f"{what}: the server stopped with status {status}: {server.stderr.read()!r}")


def get(url, context=None):
    with urllib.request.urlopen(url, timeout=GENEROUS_SECONDS, context=context) as answer:
        return answer.status, answer.read()


class SlowClients:
    """Clients from another address of this machine, each sending a request one byte a second."""

    def __init__(self, port, count):
        self.sockets = []
        for _ in range(count):
            client = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            client.bind(("127.0.0.2", 0))
            client.connect(("127.0.0.1", port))
            client.setblocking(False)
            self.sockets.append(client)
        self.done = threading.Event()
        self.dribbler = threading.Thread(target=self.dribble)
        self.dribbler.start()

    def dribble(self):
        while not self.done.wait(1):
            for client in self.sockets:
                try:
                    client.send(b"G")
                except OSError:
                    pass

    def end(self):
        self.done.set()
        self.dribbler.join()
        for client in self.sockets:
            client.close()


def check_tls(sumforge, scratch):
    cert, key, other_key = scratch / "cert.pem", scratch / "key.pem", scratch / "other-key.pem"
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj", "/CN=localhost",
                    "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1", "-keyout", key, "-out", cert],
                   check=True, capture_output=True)
    subprocess.run(["openssl", "genpkey", "-algorithm", "RSA", "-out", other_key], check=True, capture_output=True)

    server, scheme, port = start(sumforge, scratch, "--listen", "127.0.0.1:0", "--tls-cert", str(cert),
                                 "--tls-key", str(key))
    if scheme != "https":
        fail(f"with a certificate the server printed a {scheme} address")
    trusting = ssl.create_default_context(cafile=str(cert))
    status, page = get(f"https://127.0.0.1:{port}/", trusting)
    if status != 200 or b"<form" not in page:
        fail(f"HTTPS: {status}")
    status, _ = get(f"https://localhost:{port}/style.css", trusting)
    if status != 200:
        fail(f"HTTPS by the name localhost: {status}")
    try:
        get(f"http://127.0.0.1:{port}/")
        fail("the HTTPS server answered plain HTTP")
    except OSError:
        pass
    stop(server, "HTTPS")

    refused = subprocess.run([sumforge, "serve", "--listen", "127.0.0.1:0", "--tls-cert", cert, "--tls-key", other_key],
                             cwd=scratch, capture_output=True, text=True, stdin=subprocess.DEVNULL,
                             env=dict(os.environ, SUMFORGE_JOURNAL=str(scratch / "journal.sqlite")))
    if refused.returncode != 1 or not refused.stderr.startswith(f"sumforge serve: --tls-key {other_key}: "):
        fail(f"another key: status {refused.returncode}, {refused.stderr!r}")


def check_slow_clients(sumforge, scratch):
    server, _, port = start(sumforge, scratch, "--listen", "127.0.0.1:0")
    slow = SlowClients(port, 100)
    for attempt in range(5):
        status, _ = get(f"http://127.0.0.1:{port}/")
        if status != 200:
            fail(f"request {attempt} among slow clients: {status}")
    slow.end()

    slow = SlowClients(port, 50)
    stop(server, "50 slow clients")
    slow.end()


def check_port_in_use(sumforge, scratch):
    server, _, port = start(sumforge, scratch, "--listen", "127.0.0.1:0")
    second = subprocess.run([sumforge, "serve", "--listen", f"127.0.0.1:{port}"], cwd=scratch, capture_output=True,
                            text=True, stdin=subprocess.DEVNULL, timeout=GENEROUS_SECONDS,
                            env=dict(os.environ, SUMFORGE_JOURNAL=str(scratch / "journal.sqlite")))
    if second.returncode != 1 or "Address already in use" not in second.stderr:
        fail(f"a second server on port {port}: status {second.returncode}, {second.stderr!r}")
    status, _ = get(f"http://127.0.0.1:{port}/")
    if status != 200:
        fail(f"the first server after the second: {status}")
    stop(server, "port in use")


def main():
    if len(sys.argv) != 2:
        fail("usage: serve_transport_e2e.py SUMFORGE")
    sumforge = sys.argv[1]
    with tempfile.TemporaryDirectory() as folder:
        scratch = Path(folder)
        check_tls(sumforge, scratch)
        check_slow_clients(sumforge, scratch)
        check_port_in_use(sumforge, scratch)
    print("ok")


if __name__ == "__main__":
    main()
