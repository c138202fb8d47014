"""What every terminal-line test needs: a `ventarw serve` of its own over a
copy of an example (temporary folder and database, free loopback ports for
the web, SSH and telnet), and real clients (OpenSSH's ssh, a telnet client)
driven through a pseudo-terminal, their screen read back with pyte so that
a test asserts what the caller sees. CTest passes VENTARW and EXAMPLES."""

import codecs
import fcntl
import json
import os
import pty
import re
import select
import shutil
import signal
import struct
import subprocess
import tempfile
import termios
import time
import unittest

import pyte

PASSWORD = 'harbour lights'
NOW = '2026-12-22T14:05:00'


def ventarw_program():
    return os.environ['VENTARW']


def examples_folder():
    return os.environ['EXAMPLES']


def ventarw(*args, stdin=None):
    return subprocess.run([ventarw_program(), *args], input=stdin, capture_output=True, text=True, check=True).stdout


class Board:
    """A scratch folder: a copy of the example as drive C: and a database
    with its users (each with PASSWORD) and its settings."""

    def __init__(self, example, extra_users=()):
        self.root = tempfile.mkdtemp(prefix='ventarw-lines-')
        self.drive = os.path.join(self.root, 'c')
        shutil.copytree(os.path.join(examples_folder(), example), self.drive)
        self.db = os.path.join(self.root, 'ventarw.db')
        with open(os.path.join(self.drive, 'users.json')) as f:
            users = json.load(f)
        users = (users if isinstance(users, list) else [users]) + list(extra_users)
        with open(os.path.join(self.root, 'users.json'), 'w') as f:
            json.dump(users, f)
        ventarw('users', 'import', '--db', self.db, os.path.join(self.root, 'users.json'))
        if os.path.exists(os.path.join(self.drive, 'settings.json')):
            ventarw('settings', 'import', '--db', self.db, os.path.join(self.drive, 'settings.json'))
        self.users = [u['ID'] for u in users]
        for user in self.users:
            ventarw('users', 'passwd', '--db', self.db, '--id', str(user), stdin=PASSWORD + '\n')

    def file(self, name):
        return os.path.join(self.drive, name)

    def read(self, name):
        path = self.file(name)
        if not os.path.exists(path):
            return None
        with open(path, 'rb') as f:
            return f.read()

    def remove(self):
        shutil.rmtree(self.root, ignore_errors=True)


class Server:
    """`ventarw serve` with the web, SSH and telnet on free loopback ports."""

    def __init__(self, board, argline, *extra, web=True, ssh=True, telnet=True, wrapper=()):
        # `wrapper`: a program to start the server under (prlimit and its limits).
        args = [*wrapper, ventarw_program(), 'serve', '--db', board.db, '--drive', 'C=' + board.drive, '--now', NOW]
        args += ['--listen', '127.0.0.1:0'] if web else ['--no-web']
        if ssh:
            args += ['--ssh', '127.0.0.1:0']
        if telnet:
            args += ['--telnet', '127.0.0.1:0']
        args += [*extra, argline]
        self.log_path = os.path.join(board.root, 'serve.log')
        self.log_file = open(self.log_path, 'wb')
        self.child = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=self.log_file)
        line = self.child.stdout.readline().decode()
        if 'serving' not in line:
            self.child.wait(10)
            raise AssertionError('ventarw serve did not start: ' + line + self.log())
        self.start_line = line
        found = re.search(r'on (http://127\.0\.0\.1:\d+/)', line)
        self.url = found.group(1) if found else None
        found = re.search(r'SSH on 127\.0\.0\.1:(\d+)', line)
        self.ssh_port = int(found.group(1)) if found else None
        found = re.search(r'telnet on 127\.0\.0\.1:(\d+)', line)
        self.telnet_port = int(found.group(1)) if found else None

    def log(self):
        with open(self.log_path, 'rb') as f:
            return f.read().decode(errors='replace')

    def wait_for_log(self, text, timeout=10):
        end = time.time() + timeout
        while time.time() < end:
            if text in self.log():
                return True
            time.sleep(0.1)
        raise AssertionError('the log never said %r:\n%s' % (text, self.log()))

    def stop(self):
        if self.child.poll() is None:
            self.child.send_signal(signal.SIGTERM)
        code = self.child.wait(30)
        self.log_file.close()
        return code


class Terminal:
    """A client program on a pseudo-terminal of `columns` x `rows`, its
    output kept on a pyte screen decoded in `charset`."""

    def __init__(self, argv, columns=80, rows=24, charset='utf-8', env=None):
        self.screen = pyte.Screen(columns, rows)
        self.stream = pyte.Stream(self.screen)
        self.decoder = codecs.getincrementaldecoder(charset)(errors='replace')
        self.raw = b''
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.execvpe(argv[0], argv, {**os.environ, **(env or {})})
        self.resize(columns, rows)

    def resize(self, columns, rows):
        fcntl.ioctl(self.fd, termios.TIOCSWINSZ, struct.pack('HHHH', rows, columns, 0, 0))
        self.screen.resize(rows, columns)

    def pump(self, timeout=0.1):
        """Reads what the client wrote; False once it has ended."""
        ready, _, _ = select.select([self.fd], [], [], timeout)
        if not ready:
            return True
        try:
            data = os.read(self.fd, 65536)
        except OSError:
            return False
        if not data:
            return False
        self.raw += data
        self.stream.feed(self.decoder.decode(data))
        return True

    def settle(self, quiet=0.3, timeout=10):
        """Reads until the client has been quiet for `quiet` seconds."""
        end = time.time() + timeout
        while time.time() < end:
            ready, _, _ = select.select([self.fd], [], [], quiet)
            if not ready or not self.pump(0):
                return

    def text(self):
        return '\n'.join(self.screen.display)

    def wait_for(self, pattern, timeout=15):
        """Waits until the screen shows `pattern` (a regular expression)."""
        end = time.time() + timeout
        while time.time() < end:
            if re.search(pattern, self.text()):
                return self.text()
            if not self.pump(0.1) and not re.search(pattern, self.text()):
                break
        raise AssertionError('the screen never showed %r; it shows:\n%s' % (pattern, self.text()))

    def wait_prompt(self, prompt, timeout=15):
        """Waits until the last thing the client shows is `prompt`."""
        end = time.time() + timeout
        while time.time() < end:
            if self.raw.rstrip().endswith(prompt.encode()):
                return
            if not self.pump(0.1):
                break
        raise AssertionError('no prompt %r; the screen shows:\n%s' % (prompt, self.text()))

    def wait_end(self, timeout=15):
        """Waits for the client to end; one still running at `timeout` is killed."""
        end = time.time() + timeout
        ended = False
        while time.time() < end and not ended:
            ended = not self.pump(0.1)
        if not ended:
            os.kill(self.pid, signal.SIGKILL)
        try:
            _, status = os.waitpid(self.pid, 0)
        except ChildProcessError:
            status = 0
        os.close(self.fd)
        self.pid = None
        return status

    def send(self, data):
        os.write(self.fd, data.encode() if isinstance(data, str) else data)

    def close(self):
        if self.pid is not None:
            try:
                os.kill(self.pid, signal.SIGKILL)
                os.waitpid(self.pid, 0)
            except (ProcessLookupError, ChildProcessError):
                pass
            os.close(self.fd)
            self.pid = None


def ssh_client(port, user, columns=80, rows=24, term='xterm-256color', prompts=1, log_level='ERROR', source='127.0.0.1'):
    # `source`: the loopback address the client comes from (127.0.0.2: another caller's).
    argv = ['ssh', '-F', '/dev/null', '-p', str(port), '-tt', '-b', source,
            '-o', 'StrictHostKeyChecking=no', '-o', 'UserKnownHostsFile=/dev/null', '-o', 'LogLevel=' + log_level,
            '-o', 'PubkeyAuthentication=no', '-o', 'PreferredAuthentications=password',
            '-o', 'NumberOfPasswordPrompts=%d' % prompts, '-o', 'ConnectTimeout=10', '%s@127.0.0.1' % user]
    return Terminal(argv, columns, rows, env={'TERM': term})


def ssh_sign_in(port, user, password=PASSWORD, **kwargs):
    terminal = ssh_client(port, user, **kwargs)
    terminal.wait_for(r'(?i)password:')
    terminal.send(password + '\r')
    return terminal


def telnet_client(port, columns=80, rows=24, term='xterm', charset='utf-8'):
    return Terminal(['telnet', '127.0.0.1', str(port)], columns, rows, charset, env={'TERM': term})


def telnet_sign_in(port, user, password=PASSWORD, **kwargs):
    terminal = telnet_client(port, **kwargs)
    terminal.wait_for('User id:')
    terminal.send(str(user) + '\r')
    terminal.wait_for('Password:')
    terminal.send(password + '\r')
    return terminal


def fixtures_folder():
    return os.environ['FIXTURES']


def status_line(terminal):
    """The last row of the screen: the view's help for the focused control."""
    return terminal.screen.display[-1]


def press_ok(terminal, tabs=20):
    """OK as a caller presses it: Enter, after Tab has left a box of several
    lines (where the status line says Enter makes a new line)."""
    for _ in range(tabs):
        terminal.settle()
        if 'Enter: new line' not in status_line(terminal):
            break
        terminal.send('\t')
    else:
        raise AssertionError('Tab never left the boxes of several lines:\n' + terminal.text())
    terminal.send('\r')


def press_cancel(terminal):
    """Esc, and Yes to the question it asks."""
    terminal.send('\x1b')
    terminal.wait_for(r'Cancel the questionnaire\?')
    terminal.send('y')


class WebCaller:
    """A browser's requests without a browser: sign-in, then OK on each
    dialog as the page shows it, over the server's HTTP listener."""

    def __init__(self, url):
        import http.cookiejar
        import urllib.request
        self.url = url
        self.jar = http.cookiejar.CookieJar()
        self.opener = urllib.request.build_opener(urllib.request.HTTPCookieProcessor(self.jar))

    def get(self, path):
        with self.opener.open(self.url.rstrip('/') + path, timeout=30) as response:
            return response.read().decode()

    def post(self, path, fields):
        import urllib.request
        boundary = 'ventarwlinesboundary'
        body = b''
        for name, value in fields.items():
            body += ('--%s\r\nContent-Disposition: form-data; name="%s"\r\n\r\n%s\r\n' % (boundary, name, value)).encode()
        body += ('--%s--\r\n' % boundary).encode()
        request = urllib.request.Request(self.url.rstrip('/') + path, data=body, method='POST', headers={
            'Content-Type': 'multipart/form-data; boundary=' + boundary, 'Origin': self.url.rstrip('/')})
        with self.opener.open(request, timeout=30) as response:
            return response.read().decode()

    @staticmethod
    def hidden(page, name):
        found = re.search(r'name="%s" value="([^"]*)"' % name, page)
        return found.group(1) if found else None

    def sign_in(self, user, password=PASSWORD):
        page = self.get('/signin')
        return self.post('/signin', {'token': self.hidden(page, 'token'), 'user': str(user), 'password': password})

    def press_ok(self, page):
        return self.post('/dialog', {'token': self.hidden(page, 'token'), 'dialog': self.hidden(page, 'dialog'),
                                     'close': '1'})


def raw_telnet(port):
    import socket
    return socket.create_connection(('127.0.0.1', port), timeout=10)


def read_all(sock, seconds):
    """What the server sends within `seconds`, until it closes."""
    import socket
    data = b''
    end = time.time() + seconds
    while time.time() < end:
        sock.settimeout(max(0.05, end - time.time()))
        try:
            chunk = sock.recv(65536)
        except socket.timeout:
            continue
        except OSError:
            break
        if not chunk:
            return data, True
        data += chunk
    return data, False
