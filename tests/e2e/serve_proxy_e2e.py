#!/usr/bin/env python3
"""The real `sumforge serve` behind Debian's nginx, set up as docs/admin.md says, on this computer.

Usage: serve_proxy_e2e.py SUMFORGE NGINX

nginx holds HTTPS (a certificate that openssl makes here for sumforge.school.lan) on a free port of
127.0.0.1 and passes each request on to the server with the forwarding headers docs/admin.md gives;
the clients here open it as https://sumforge.school.lan:PORT/ would be opened. With no account, the
server refuses to start behind the proxy, and one started without --behind-proxy refuses every
request that nginx passes on (403): no set, no key. With an account, a teacher signs in through
nginx (a Secure cookie), makes a set and fetches its key, which no route gives without a session.
Failed sign-ins from one address behind nginx make that address wait, not another. The server is
then restarted, and the teacher is still signed in and the address still waits. """

import http.client
import os
import re
import signal
import socket
import ssl
import subprocess
import sys
import tempfile
import time
import urllib.parse
from pathlib import Path

GENEROUS_SECONDS = 10
PUBLIC_NAME = "sumforge.school.lan"


def fail(message):
    print(f"serve_proxy_e2e: {message}", file=sys.stderr)
    sys.exit(1)


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def environment(scratch):
    return dict(os.environ, SUMFORGE_JOURNAL=str(scratch / "journal.sqlite"))


def start_server(sumforge, scratch, port, *arguments):
    server = subprocess.Popen([sumforge, "serve", "--listen", f"127.0.0.1:{port}", *arguments], cwd=scratch,
                              env=environment(scratch), stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              stdin=subprocess.DEVNULL, text=True)
    first_line = server.stdout.readline()
    address = re.search(r"http://127\.0\.0\.1:(\d+)/", first_line)
    if not address:
        server.kill()
        fail(f"sumforge serve {' '.join(arguments)} printed no address: {first_line!r} {server.stderr.read()!r}")
    return server, int(address.group(1))


def wait_until_listening(process, what, port, error_log):
    """Returns once `process` (a proxy, `what`) takes connections on `port`; fails, with its error
    log, when it ends or takes none in time."""
    deadline = time.monotonic() + GENEROUS_SECONDS
    while time.monotonic() < deadline:
        if process.poll() is not None:
            fail(f"{what} ended at its start: {process.stderr.read()!r} "
                 f"{error_log.read_text() if error_log.exists() else ''}")
        try:
            socket.create_connection(("127.0.0.1", port), timeout=1).close()
            return
        except OSError:
            time.sleep(0.1)
    stop(process, what)
    fail(f"{what} took no connection on port {port} within {GENEROUS_SECONDS} s")


def stop(process, what):
    process.send_signal(signal.SIGTERM)
    try:
        process.wait(GENEROUS_SECONDS)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
        fail(f"{what} did not stop within {GENEROUS_SECONDS} s")


class Nginx:
    """Debian's nginx, in the foreground, with a configuration and folders of its own in `scratch`."""

    program = "nginx"

    def __init__(self, scratch, port, server_port):
        self.scratch = scratch
        self.port = port
        cert, key = scratch / "cert.pem", scratch / "key.pem"
        if not cert.exists():
            subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj",
                            f"/CN={PUBLIC_NAME}", "-addext", f"subjectAltName=DNS:{PUBLIC_NAME}", "-keyout", key,
                            "-out", cert], check=True, capture_output=True)
        temporary = scratch / "nginx-temp"
        temporary.mkdir(exist_ok=True)
        # Run by root, nginx's workers would be nobody, who cannot enter the scratch folder.
        user = "user root;" if os.geteuid() == 0 else ""
        configuration = scratch / "nginx.conf"
        configuration.write_text(f"""
{user}
daemon off;
worker_processes 1;
pid {scratch}/nginx.pid;
error_log {scratch}/nginx-error.log;
events {{ worker_connections 64; }}
http {{
    access_log off;
    client_body_temp_path {temporary}/body;
    proxy_temp_path {temporary}/proxy;
    fastcgi_temp_path {temporary}/fastcgi;
    uwsgi_temp_path {temporary}/uwsgi;
    scgi_temp_path {temporary}/scgi;
    server {{
        listen 127.0.0.1:{port} ssl;
        server_name {PUBLIC_NAME};
        ssl_certificate     {cert};
        ssl_certificate_key {key};
        location / {{
            proxy_pass http://127.0.0.1:{server_port};
            proxy_set_header X-Forwarded-For   $remote_addr;
            proxy_set_header X-Forwarded-Proto $scheme;
            proxy_set_header X-Forwarded-Host  $http_host;
        }}
    }}
}}
""")
        self.process = subprocess.Popen([Nginx.program, "-p", str(scratch), "-e", str(scratch / "nginx-error.log"),
                                         "-c", str(configuration)],
                                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        wait_until_listening(self.process, "nginx", port, scratch / "nginx-error.log")

    def stop(self):
        stop(self.process, "nginx")


class Browser:
    """A client that opens https://sumforge.school.lan:PORT/ through nginx from `address`, and keeps its cookie."""

    def __init__(self, port, address="127.0.0.1"):
        self.port = port
        self.address = address
        self.cookie = ""
        self.origin = f"https://{PUBLIC_NAME}:{port}"
        self.context = ssl.create_default_context()
        self.context.check_hostname = False
        self.context.verify_mode = ssl.CERT_NONE

    def ask(self, method, path, fields=None, headers=None):
        connection = http.client.HTTPSConnection("127.0.0.1", self.port, timeout=GENEROUS_SECONDS,
                                                 context=self.context, source_address=(self.address, 0))
        sent = {"Host": f"{PUBLIC_NAME}:{self.port}"}
        if self.cookie:
            sent["Cookie"] = self.cookie
        body = None
        if fields is not None:
            body = urllib.parse.urlencode(fields)
            sent["Content-Type"] = "application/x-www-form-urlencoded"
            sent["Origin"] = self.origin
        sent.update(headers or {})
        connection.request(method, path, body=body, headers=sent)
        answer = connection.getresponse()
        content = answer.read()
        connection.close()
        return answer.status, dict((name.lower(), value) for name, value in answer.getheaders()), content

    def sign_in(self, name, password):
        return self.sign_in_waiting(name, password)[0]

    def sign_in_waiting(self, name, password):
        """The status of a sign-in, and the seconds it says to wait (Retry-After), 0 for none."""
        status, headers, body = self.ask("POST", "/sign-in", {"name": name, "password": password})
        if status == 303:
            cookie = headers.get("set-cookie", "")
            if not cookie.startswith("__Host-sumforge-session=") or "; Secure" not in cookie:
                fail(f"the cookie through HTTPS at the proxy is not a secure one: {cookie!r}")
            self.cookie = cookie.split(";")[0]
        return status, int(headers.get("retry-after", "0"))


def add_teacher(sumforge, scratch, name, password):
    added = subprocess.run([sumforge, "teacher", "add", name], input=f"{password}\n{password}\n", text=True,
                           capture_output=True, env=environment(scratch))
    if added.returncode != 0:
        fail(f"teacher add {name}: {added.returncode} {added.stderr!r}")


def nothing_without_a_session(browser, paths):
    stranger = Browser(browser.port)
    for path in paths:
        status, headers, body = stranger.ask("GET", path)
        if status == 200 or body.startswith(b"%PDF") or headers.get("content-type") == "application/pdf":
            fail(f"{path} was served through the proxy without a session: {status}")


def with_no_account(sumforge, scratch, nginx_port):
    refused = subprocess.run([sumforge, "serve", "--listen", "127.0.0.1:0", "--behind-proxy", "127.0.0.1", "--origin",
                              f"https://{PUBLIC_NAME}:{nginx_port}"], env=environment(scratch), capture_output=True,
                             text=True, stdin=subprocess.DEVNULL, timeout=GENEROUS_SECONDS)
    if refused.returncode != 1 or "no teacher has an account yet" not in refused.stderr:
        fail(f"behind a proxy with no account the server started: {refused.returncode} {refused.stderr!r}")

    # Started as for this computer alone, and put behind nginx all the same.
    server, server_port = start_server(sumforge, scratch, 0)
    nginx = Nginx(scratch, nginx_port, server_port)
    try:
        browser = Browser(nginx_port)
        for path in ["/", "/sets", "/practice", "/classes", "/reprint/1/key"]:
            status, _, body = browser.ask("GET", path)
            if status != 403 or b"%PDF" in body:
                fail(f"with no account, {path} through the proxy was answered {status}")
        status, _, _ = browser.ask("POST", "/make", {"program": "whole"})
        if status != 403:
            fail(f"with no account, a make through the proxy was answered {status}")
    finally:
        nginx.stop()
        stop(server, "the server")


def make_a_set(browser):
    status, _, form = browser.ask("GET", "/")
    if status != 200:
        fail(f"the signed-in form was answered {status}")
    token = re.search(rb'name="csrf" value="([0-9a-f]{64})"', form)
    if not token:
        fail("the form has no session token")
    fields = {"program": "whole", "operation": "add", "first_digits": "2", "second_digits": "1", "places": "1",
              "problems": "3", "copies": "2", "owner": "Room 4", "paper": "letter", "csrf": token.group(1).decode()}
    status, headers, body = browser.ask("POST", "/make", fields)
    if status != 303:
        fail(f"a make through the proxy was answered {status}: {body[:300]!r}")
    made = headers["location"]
    status, _, key = browser.ask("GET", made + "/keys.pdf")
    if status != 200 or not key.startswith(b"%PDF"):
        fail(f"the teacher's key through the proxy: {status}")
    return [made, made + "/keys.pdf", made + "/pupils.pdf", "/reprint/1/key", "/reprint/2/key", "/sets"]


def main():
    if len(sys.argv) != 3:
        fail("usage: serve_proxy_e2e.py SUMFORGE NGINX")
    sumforge, Nginx.program = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory(prefix="sumforge-proxy-") as folder:
        scratch = Path(folder)
        nginx_port = free_port()
        with_no_account(sumforge, scratch, nginx_port)

        add_teacher(sumforge, scratch, "ms.khan", "correct horse")
        origin = f"https://{PUBLIC_NAME}:{nginx_port}"
        server_port = free_port()
        behind_nginx = ["--behind-proxy", "127.0.0.1", "--origin", origin]
        server, _ = start_server(sumforge, scratch, server_port, *behind_nginx)
        nginx = Nginx(scratch, nginx_port, server_port)
        try:
            teacher = Browser(nginx_port)
            status, headers, _ = teacher.ask("GET", "/")
            if status != 303 or headers.get("location") != "/sign-in":
                fail(f"the form without a session through the proxy: {status} {headers.get('location')}")
            if teacher.sign_in("ms.khan", "correct horse") != 303:
                fail("the teacher could not sign in through the proxy")
            paths = make_a_set(teacher)
            nothing_without_a_session(teacher, paths)

            # Guesses from one address behind nginx hold up that address alone.
            guesser = Browser(nginx_port, "127.0.0.2")
            statuses = [guesser.sign_in(f"guess{n}", "wrong horse") for n in range(5)]
            if statuses != [401, 401, 401, 401, 429]:
                fail(f"the guesses from 127.0.0.2 were answered {statuses}")
            colleague = Browser(nginx_port)
            if colleague.sign_in("ms.khan", "correct horse") != 303:
                fail("a teacher at another address behind the proxy was held up by another's guesses")
            status, _, _ = teacher.ask("POST", "/sign-in", {"name": "ms.khan", "password": "correct horse"},
                                       {"Origin": "https://evil.example"})
            if status != 403:
                fail(f"a sign-in sent from another site through the proxy was answered {status}")

            # A restart signs no one out and clears no throttle: the guesser goes on until it is told
            # to wait 8 s, far longer than a restart takes.
            wait = 1
            while wait < 8:
                time.sleep(wait)
                status, _ = guesser.sign_in_waiting("guess", "wrong horse")
                if status != 401:
                    fail(f"a guess after its wait was answered {status}")
                status, wait = guesser.sign_in_waiting("guess", "wrong horse")
                if status != 429:
                    fail(f"a guess with no wait was answered {status}")
            stop(server, "the server")
            server, _ = start_server(sumforge, scratch, server_port, *behind_nginx)
            status, _, _ = teacher.ask("GET", "/sets")
            if status != 200:
                fail(f"after a restart the teacher's session was answered {status}")
            if guesser.sign_in("ms.khan", "correct horse") != 429:
                fail("after a restart the guessing address no longer waits")
        finally:
            nginx.stop()
            stop(server, "the server")


if __name__ == "__main__":
    main()
