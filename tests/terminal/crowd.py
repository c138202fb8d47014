"""Many callers at once for the lines' tests and benchmarks: a board with a
user per caller (one password hash copied to all), telnet callers signed
in over plain sockets, SSH callers as OpenSSH clients given the password
by SSH_ASKPASS, each from a loopback address of its own group of eight
(the lines take at most eight connections from one address)."""

import os
import selectors
import socket
import sqlite3
import subprocess
import tempfile
import time

from harness import PASSWORD, ventarw, ventarw_program

IAC, SB, SE, WILL = 255, 250, 240, 251
NAWS, TTYPE = 31, 24
FIRST_CROWD_USER = 1000


def add_users(board, count):
    """Users FIRST_CROWD_USER... on `board`, each with PASSWORD."""
    import json
    users = [{'ID': FIRST_CROWD_USER + i, 'FIRST': 'Caller', 'LAST': str(i)} for i in range(count)]
    path = os.path.join(board.root, 'crowd.json')
    with open(path, 'w') as f:
        json.dump(users, f)
    ventarw('users', 'import', '--db', board.db, path)
    db = sqlite3.connect(board.db)
    (hash_,) = db.execute('SELECT hash FROM passwords WHERE user_id = ?', (board.users[0],)).fetchone()
    db.executemany('INSERT OR REPLACE INTO passwords (user_id, hash) VALUES (?, ?)',
                   [(u['ID'], hash_) for u in users])
    db.commit()
    db.close()
    return [u['ID'] for u in users]


def address(i):
    """The loopback address of caller i: eight callers to an address."""
    n = 2 + i // 8
    return '127.0.%d.%d' % (n // 250, 1 + n % 250)


def telnet_greeting():
    """A client's unasked answers: its window (80 x 24) and its terminal type."""
    return bytes([IAC, WILL, NAWS, IAC, SB, NAWS, 0, 80, 0, 24, IAC, SE, IAC, WILL, TTYPE,
                  IAC, SB, TTYPE, 0]) + b'xterm' + bytes([IAC, SE])


class TelnetCrowd:
    """Telnet callers signed in `at_once` at a time (fewer than the places
    for connections still signing in), then kept open and read."""

    def __init__(self, port, users, first_address=0, at_once=32, timeout=120):
        self.sockets = []
        self.selector = selectors.DefaultSelector()
        pending = list(enumerate(users))
        active = {}
        end = time.time() + timeout
        while (pending or active) and time.time() < end:
            while pending and len(active) < at_once:
                i, user = pending.pop(0)
                sock = socket.socket()
                sock.bind((address(first_address + i), 0))
                sock.connect(('127.0.0.1', port))
                sock.sendall(telnet_greeting())
                sock.setblocking(False)
                active[sock] = [user, b'', 'user']
                self.selector.register(sock, selectors.EVENT_READ)
            for key, _ in self.selector.select(0.2):
                sock = key.fileobj
                if sock not in active:
                    self.drain(sock)
                    continue
                state = active[sock]
                try:
                    data = sock.recv(65536)
                except BlockingIOError:
                    continue
                if not data:
                    raise AssertionError('a telnet caller was closed while signing in: %r' % state[1][-200:])
                state[1] += data
                if state[2] == 'user' and b'User id: ' in state[1]:
                    sock.sendall(b'%d\r' % state[0])
                    state[2], state[1] = 'password', b''
                elif state[2] == 'password' and b'Password: ' in state[1]:
                    sock.sendall(PASSWORD.encode() + b'\r')
                    state[2], state[1] = 'dialog', b''
                elif state[2] == 'dialog' and b'Esc: cancel' in state[1]:
                    del active[sock]
                    self.sockets.append(sock)
        if pending or active:
            raise AssertionError('%d telnet callers were not signed in in time' % (len(pending) + len(active)))

    def drain(self, sock):
        try:
            sock.recv(65536)
        except OSError:
            pass

    def read(self, seconds):
        """Reads what the server sends meanwhile, so that no screen waits."""
        end = time.time() + seconds
        while time.time() < end:
            for key, _ in self.selector.select(0.1):
                self.drain(key.fileobj)

    def close(self):
        for sock in self.sockets:
            self.selector.unregister(sock)
            sock.close()


class SshCrowd:
    """OpenSSH clients with a pseudo-terminal each, the password given by an
    askpass script, their screens thrown away."""

    def __init__(self, port, users, first_address=0):
        self.folder = tempfile.mkdtemp(prefix='ventarw-crowd-')
        askpass = os.path.join(self.folder, 'askpass')
        with open(askpass, 'w') as f:
            f.write('#!/bin/sh\necho "%s"\n' % PASSWORD)
        os.chmod(askpass, 0o700)
        env = dict(os.environ, SSH_ASKPASS=askpass, SSH_ASKPASS_REQUIRE='force', DISPLAY=':0', TERM='xterm')
        self.clients = []
        for i, user in enumerate(users):
            self.clients.append(subprocess.Popen(
                ['ssh', '-tt', '-p', str(port), '-o', 'StrictHostKeyChecking=no', '-o', 'UserKnownHostsFile=/dev/null',
                 '-o', 'LogLevel=ERROR', '-o', 'PreferredAuthentications=password', '-o', 'NumberOfPasswordPrompts=1',
                 '-b', address(first_address + i), '%d@127.0.0.1' % user],
                stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env))

    def close(self):
        for client in self.clients:
            client.kill()
        for client in self.clients:
            client.wait()
        import shutil
        shutil.rmtree(self.folder, ignore_errors=True)


def wait_for_count(server, text, count, timeout):
    """Waits until the server's log holds `text` `count` times."""
    end = time.time() + timeout
    while time.time() < end:
        if server.log().count(text) >= count:
            return
        time.sleep(0.2)
    raise AssertionError('the log holds %r %d times, not %d' % (text, server.log().count(text), count))


def resident_kib(pid):
    with open('/proc/%d/status' % pid) as f:
        for line in f:
            if line.startswith('VmRSS:'):
                return int(line.split()[1])
    return 0
