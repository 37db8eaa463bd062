#!/usr/bin/env python3
"""The real `sumforge serve` on its sockets: HTTPS, slow clients, a stop among them, a port in use.

Usage: serve_transport_e2e.py SUMFORGE

Each server runs in a scratch folder with a journal of its own. With a certificate made here by
openssl, `--tls-cert` and `--tls-key` serve HTTPS (and nothing in plain HTTP), and answer a head
too large with 431 over TLS too. Refused with exit status 1 and a line that says why: a key that
is not the certificate's; a key under a pass phrase, without a prompt even when the server runs
on a terminal; a key or certificate that is a FIFO, at once, not waiting for a writer. While 100 clients send a request a byte at a
time, normal requests are answered; with 50 of them still sending, SIGTERM stops the server with
status 0. A second server on the port of a running one exits with status 1. The time bounds here
are generous on purpose: how fast these happen is measured by ./bench.sh.
"""

import os
import pty
import re
import select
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


def run_on_a_terminal(sumforge, scratch, *arguments):
    """Runs `sumforge serve ARGUMENTS` with a terminal as its controlling one, as from a shell; its
    exit status and what it wrote there. A program still running after GENEROUS_SECONDS fails."""
    environment = dict(os.environ, SUMFORGE_JOURNAL=str(scratch / "journal.sqlite"))
    pid, terminal = pty.fork()
    if pid == 0:
        os.chdir(scratch)
        os.execve(sumforge, [sumforge, "serve", *arguments], environment)
    output = b""
    deadline = time.monotonic() + GENEROUS_SECONDS
    while True:
        left = deadline - time.monotonic()
        if left <= 0:
            os.kill(pid, signal.SIGKILL)
            os.waitpid(pid, 0)
            fail(f"sumforge serve {' '.join(arguments)} on a terminal still runs after {GENEROUS_SECONDS} s: {output!r}")
        if select.select([terminal], [], [], left)[0]:
            try:
                chunk = os.read(terminal, 4096)
            except OSError:  # EIO: the terminal's last writer has closed it
                chunk = b""
            if not chunk:
                break
            output += chunk
    os.close(terminal)
    _, status = os.waitpid(pid, 0)
    return os.waitstatus_to_exitcode(status), output.decode(errors="replace")


def refused_tls(sumforge, scratch, cert, key):
    """`sumforge serve` with these files, which must end at once: its exit status and its errors."""
    try:
        refused = subprocess.run([sumforge, "serve", "--listen", "127.0.0.1:0", "--tls-cert", cert, "--tls-key", key],
                                 cwd=scratch, capture_output=True, text=True, stdin=subprocess.DEVNULL,
                                 timeout=GENEROUS_SECONDS,
                                 env=dict(os.environ, SUMFORGE_JOURNAL=str(scratch / "journal.sqlite")))
    except subprocess.TimeoutExpired:
        fail(f"--tls-cert {cert} --tls-key {key}: the server still starts after {GENEROUS_SECONDS} s")
    return refused.returncode, refused.stderr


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
    with socket.create_connection(("127.0.0.1", port), timeout=GENEROUS_SECONDS) as plain, \
            trusting.wrap_socket(plain, server_hostname="localhost") as client:
        client.sendall(b"GET / HTTP/1.1\r\nHost: localhost:%d\r\nX-Note: %s\r\n\r\n" % (port, b"a" * 20000))
        answer = b""
        while chunk := client.recv(4096):
            answer += chunk
    if not answer.startswith(b"HTTP/1.1 431 "):
        fail(f"a head of 20 KB over TLS: {answer[:80]!r}")
    stop(server, "HTTPS")

    status, errors = refused_tls(sumforge, scratch, cert, other_key)
    if status != 1 or not errors.startswith(f"sumforge serve: --tls-key {other_key}: "):
        fail(f"another key: status {status}, {errors!r}")

    locked_key = scratch / "locked-key.pem"
    subprocess.run(["openssl", "pkey", "-in", key, "-aes256", "-passout", "pass:correct horse", "-out", locked_key],
                   check=True, capture_output=True)
    status, output = run_on_a_terminal(sumforge, scratch, "--listen", "127.0.0.1:0", "--tls-cert", str(cert),
                                       "--tls-key", str(locked_key))
    if status != 1 or "phrase:" in output or \
            f"sumforge serve: --tls-key {locked_key}: the key is under a pass phrase" not in output:
        fail(f"a key under a pass phrase, on a terminal: status {status}, {output!r}")

    fifo = scratch / "fifo.pem"
    os.mkfifo(fifo)
    for cert_file, key_file, refused in [(cert, fifo, f"--tls-key {fifo}"), (fifo, key, f"--tls-cert {fifo}")]:
        status, errors = refused_tls(sumforge, scratch, cert_file, key_file)
        if status != 1 or errors != f"sumforge serve: {refused}: not a regular file\n":
            fail(f"{refused}, a FIFO: status {status}, {errors!r}")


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
