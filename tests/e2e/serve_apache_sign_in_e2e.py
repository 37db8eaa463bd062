#!/usr/bin/env python3
"""The real `sumforge serve` behind Debian's Apache, which signs teachers in with the school's accounts.

Usage: serve_apache_sign_in_e2e.py SUMFORGE APACHE2

No identity provider is reachable here, so Apache stands in for one: its configuration names one
teacher in X-Remote-User with a fixed `RequestHeader set`, where mod_auth_openidc or mod_auth_mellon
would name the one who signed in. Apache holds HTTPS on a free port of 127.0.0.1 and passes each
request on to the server, which is told Apache's address, the header, and the school's domain.

With no account yet, the server starts all the same; the first teacher of the domain is signed in
through Apache (a Secure cookie), which makes their account, without a password; they make a set and
fetch its key. A header the browser writes does not change whom Apache names. Around Apache, from
127.0.0.2 straight to the server, the same header signs in no one, makes no account and sends no
form. A teacher of another domain is refused until `sumforge teacher add` makes their account.
"""

import http.client
import os
import subprocess
import sys
import tempfile
import urllib.parse
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import serve_proxy_e2e as proxy  # noqa: E402  the nginx test's server, browser and teacher

PUBLIC_NAME = proxy.PUBLIC_NAME
MODULES = ["mpm_event", "authz_core", "headers", "proxy", "proxy_http", "ssl", "socache_shmcb"]


def fail(message):
    print(f"serve_apache_sign_in_e2e: {message}", file=sys.stderr)
    sys.exit(1)


class Apache:
    """Debian's Apache in the foreground, with a configuration and folders of its own in `scratch`,
    naming `teacher` in X-Remote-User as the school's sign-in would."""

    program = "apache2"

    def __init__(self, scratch, port, server_port, teacher):
        self.port = port
        cert, key = scratch / "cert.pem", scratch / "key.pem"
        if not cert.exists():
            subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj",
                            f"/CN={PUBLIC_NAME}", "-addext", f"subjectAltName=DNS:{PUBLIC_NAME}", "-keyout", key,
                            "-out", cert], check=True, capture_output=True)
        run = scratch / "apache-run"
        run.mkdir(exist_ok=True)
        modules = "\n".join(f"LoadModule {name}_module /usr/lib/apache2/modules/mod_{name}.so" for name in MODULES)
        # Run by root, Apache's workers would be another user; they read nothing of the scratch folder.
        user = "User nobody\nGroup nogroup" if os.geteuid() == 0 else ""
        configuration = scratch / "apache.conf"
        configuration.write_text(f"""
{modules}
{user}
ServerRoot {scratch}
ServerName {PUBLIC_NAME}
DefaultRuntimeDir {run}
PidFile {run}/apache.pid
ErrorLog {scratch}/apache-error.log
LogLevel warn
Mutex pthread
Listen 127.0.0.1:{port} https
SSLSessionCache shmcb:{run}/ssl-cache(65536)
<VirtualHost 127.0.0.1:{port}>
    ServerName {PUBLIC_NAME}
    SSLEngine on
    SSLCertificateFile {cert}
    SSLCertificateKeyFile {key}
    # Where the school's sign-in names the teacher it let in: here always the same one.
    RequestHeader unset X-Remote-User early
    RequestHeader set X-Remote-User "{teacher}"
    RequestHeader set X-Forwarded-Proto "https"
    ProxyPass / http://127.0.0.1:{server_port}/
</VirtualHost>
""")
        self.process = subprocess.Popen([Apache.program, "-f", str(configuration), "-DFOREGROUND"],
                                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                        env=dict(os.environ, APACHE_RUN_DIR=str(run)))
        proxy.wait_until_listening(self.process, "apache2", port, scratch / "apache-error.log")

    def stop(self):
        proxy.stop(self.process, "apache2")


def straight_to_the_server(server_port, method, path, headers, fields=None):
    """A request from 127.0.0.2, which is not Apache's address, to the server itself."""
    connection = http.client.HTTPConnection("127.0.0.1", server_port, timeout=proxy.GENEROUS_SECONDS,
                                            source_address=("127.0.0.2", 0))
    body = None
    if fields is not None:
        body = urllib.parse.urlencode(fields)
        headers = dict(headers, **{"Content-Type": "application/x-www-form-urlencoded"})
    connection.request(method, path, body=body, headers=headers)
    answer = connection.getresponse()
    answer.read()
    connection.close()
    return answer.status, answer.getheader("Set-Cookie")


def teacher_list(sumforge, scratch):
    listed = subprocess.run([sumforge, "teacher", "list"], env=proxy.environment(scratch), capture_output=True,
                            text=True, stdin=subprocess.DEVNULL)
    if listed.returncode != 0:
        fail(f"teacher list: {listed.returncode} {listed.stderr!r}")
    return listed.stdout


def signed_in_through(apache_port, teacher):
    """A browser through Apache, signed in as `teacher` by its first page, and that page."""
    browser = proxy.Browser(apache_port)
    # What the browser writes in the header is replaced by Apache's.
    status, headers, page = browser.ask("GET", "/", headers={"X-Remote-User": "ms.khan"})
    if status != 200:
        fail(f"the first page through Apache for {teacher} was answered {status}: {page[:300]!r}")
    cookie = headers.get("set-cookie", "")
    if not cookie.startswith("__Host-sumforge-session=") or "; Secure" not in cookie:
        fail(f"the session's cookie through Apache is not a secure one: {cookie!r}")
    browser.cookie = cookie.split(";")[0]
    if f"Signed in as <strong>{teacher}</strong>".encode() not in page:
        fail(f"the page through Apache is not signed in as {teacher}")
    return browser


def main():
    if len(sys.argv) != 3:
        fail("usage: serve_apache_sign_in_e2e.py SUMFORGE APACHE2")
    sumforge, Apache.program = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory(prefix="sumforge-apache-") as folder:
        scratch = Path(folder)
        apache_port, server_port = proxy.free_port(), proxy.free_port()
        origin = f"https://{PUBLIC_NAME}:{apache_port}"
        server, _ = proxy.start_server(sumforge, scratch, server_port, "--behind-proxy", "127.0.0.1", "--origin",
                                       origin, "--user-header", "X-Remote-User", "--allow-domain", "school.example")
        apache = Apache(scratch, apache_port, server_port, "Ada@School.example")
        try:
            ada = signed_in_through(apache_port, "Ada@School.example")
            paths = proxy.make_a_set(ada)
            listed = teacher_list(sumforge, scratch)
            if "Ada@School.example" not in listed or "none: signs in through the school's sign-in only" not in listed:
                fail(f"the account made at the first sign-in is not listed as one without a password: {listed!r}")
            if "ms.khan" in listed:
                fail("the browser's own header made an account")

            # Around Apache the header is anyone's: it signs in no one, and sends no form.
            around = {"Host": f"{PUBLIC_NAME}:{apache_port}", "X-Remote-User": "Ada@School.example",
                      "X-Forwarded-For": "127.0.0.1", "X-Forwarded-Proto": "https", "Origin": origin}
            for path in paths:
                status, cookie = straight_to_the_server(server_port, "GET", path, around)
                if status == 200 or cookie:
                    fail(f"{path} straight to the server with the header was answered {status} {cookie!r}")
            status, _ = straight_to_the_server(server_port, "POST", "/make", around, {"program": "whole"})
            if status != 403:
                fail(f"a make straight to the server with the header was answered {status}")
            status, _ = straight_to_the_server(server_port, "GET", "/",
                                               dict(around, **{"X-Remote-User": "eve@school.example"}))
            if status == 200 or "eve@school.example" in teacher_list(sumforge, scratch):
                fail(f"the header straight to the server made an account: {status}")
            apache.stop()

            # A teacher of another domain has no account until one is made for them.
            apache = Apache(scratch, apache_port, server_port, "bob@partner.example")
            status, _, page = proxy.Browser(apache_port).ask("GET", "/")
            if status != 403 or b"has no account here" not in page:
                fail(f"a teacher of another domain through Apache was answered {status}")
            if "bob@partner.example" in teacher_list(sumforge, scratch):
                fail("a teacher of another domain got an account")
            proxy.add_teacher(sumforge, scratch, "bob@partner.example", "correct horse")
            signed_in_through(apache_port, "bob@partner.example")
        finally:
            apache.stop()
            proxy.stop(server, "the server")


if __name__ == "__main__":
    main()
