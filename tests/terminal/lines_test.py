"""Callers on terminal lines, as they see it: OpenSSH's ssh and a telnet
client on a pseudo-terminal, the screen read back with pyte. Dialogs are
closed with the keys both views share (Enter for OK off a multi-line box,
Esc for Cancel); what needs the full view waits for it (see the skips)."""

import os
import socket
import stat
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from harness import *  # noqa: E402,F401

TUTORIAL = r'C:\BOOK1.DLG,C:\BOOK1.RES'
SURVEY = r'C:\PAGE1.DLG,C:\PAGE1.RES'


def run_as_built(example, argline):
    """The bytes `ventarw run` writes with every dialog closed with OK as built."""
    board = Board(example)
    try:
        ventarw('run', '--db', board.db, '--drive', 'C=' + board.drive, '--now', NOW, argline)
        return board.read('BOOK.TXT')
    finally:
        board.remove()


class LineTest(unittest.TestCase):
    example = 'tutorial'
    argline = TUTORIAL
    serve_args = ()
    extra_users = ()

    def setUp(self):
        self.board = Board(self.example, self.extra_users)
        self.server = Server(self.board, self.argline, *self.serve_args)
        self.terminals = []

    def tearDown(self):
        for terminal in self.terminals:
            terminal.close()
        code = self.server.stop()
        log = self.server.log()
        self.board.remove()
        self.assertEqual(code, 0, log)

    def keep(self, terminal):
        self.terminals.append(terminal)
        return terminal


class SignedInCallers(LineTest):
    def test_ok_on_each_page_writes_the_answers_once_as_the_batch_run_does(self):
        # Columns: line, how the caller signs in.
        for name, sign_in in (('ssh', lambda: ssh_sign_in(self.server.ssh_port, 57)),
                              ('telnet', lambda: telnet_sign_in(self.server.telnet_port, 57))):
            with self.subTest(line=name):
                if os.path.exists(self.board.file('BOOK.TXT')):
                    os.remove(self.board.file('BOOK.TXT'))
                t = self.keep(sign_in())
                t.wait_for(r"Visitors' book \(page 1 of 2\)")
                press_ok(t)
                t.wait_for(r"Visitors' book \(page 2 of 2\)")
                press_ok(t)
                t.wait_for('Thank you: your answers were sent')
                # A key more (an Enter pressed twice) sends nothing again.
                t.send('\r')
                t.wait_end()
                self.assertEqual(self.board.read('BOOK.TXT'), run_as_built('tutorial', TUTORIAL))
                # Its answer set names the line the caller came on.
                applications = ventarw('answers', 'list', '--db', self.board.db).splitlines()[1:]
                self.assertEqual(applications[-1].split()[3:5], [name, '2'])

    def test_cancel_writes_nothing(self):
        t = self.keep(ssh_sign_in(self.server.ssh_port, 57))
        t.wait_for(r"page 1 of 2")
        press_cancel(t)
        t.wait_for('nothing more was sent')
        self.assertIsNone(self.board.read('BOOK.TXT'))

    def test_a_dropped_line_leaves_the_dialog_for_the_next_call_on_any_line(self):
        t = self.keep(ssh_sign_in(self.server.ssh_port, 57))
        t.wait_for(r"page 1 of 2")
        press_ok(t)
        t.wait_for(r"page 2 of 2")
        t.close()
        self.server.wait_for_log('line dropped')
        again = self.keep(telnet_sign_in(self.server.telnet_port, 57))
        again.wait_for(r"page 2 of 2")
        self.server.wait_for_log('back at their dialog')
        press_ok(again)
        again.wait_for('Thank you')
        self.assertEqual(self.board.read('BOOK.TXT'), run_as_built('tutorial', TUTORIAL))

    def test_signing_in_on_a_second_line_ends_the_first(self):
        first = self.keep(ssh_sign_in(self.server.ssh_port, 57))
        first.wait_for(r"page 1 of 2")
        second = self.keep(telnet_sign_in(self.server.telnet_port, 57))
        second.wait_for(r"page 1 of 2")
        first.wait_for('This session has ended: you signed in on another line')
        self.server.wait_for_log('the dialog closed with Cancel')
        # On a screen of its own, naming the one cause there was.
        first.settle()
        self.assertNotIn("Visitors' book", first.text())
        self.assertNotIn('idle', first.text())

    def test_80x24_and_132x43_terminals_and_a_window_change(self):
        # The dialog is centred in the window the client reports, its
        # status line on the last row.
        # Columns: line, columns, rows.
        for name, columns, rows in (('ssh', 80, 24), ('ssh', 132, 43), ('telnet', 80, 24), ('telnet', 132, 43)):
            with self.subTest(line=name, size='%dx%d' % (columns, rows)):
                if name == 'ssh':
                    t = self.keep(ssh_sign_in(self.server.ssh_port, 57, columns=columns, rows=rows))
                else:
                    t = self.keep(telnet_sign_in(self.server.telnet_port, 57, columns=columns, rows=rows))
                t.wait_for(r"Visitors' book")
                t.settle()
                assert_centred(self, t, columns, rows)
                t.close()
        t = self.keep(ssh_sign_in(self.server.ssh_port, 57))
        t.wait_for(r"Visitors' book")
        t.settle()
        assert_centred(self, t, 80, 24)
        t.resize(132, 43)
        t.settle()
        assert_centred(self, t, 132, 43)


def assert_centred(test, terminal, columns, rows):
    lines = terminal.screen.display
    test.assertEqual(len(lines), rows)
    test.assertTrue(lines[rows - 1].startswith(' Tab: next item'), terminal.text())
    caption = "Visitors' book (page 1 of 2)"
    row = next((r for r, line in enumerate(lines) if caption in line), None)
    test.assertIsNotNone(row, terminal.text())
    # The dialog is 220 x 130 units, 55 x 17 cells: 57 x 19 with the title
    # bar and the border, the caption centred in its bar.
    test.assertEqual(lines[row].index(caption), (columns - 57) // 2 + (57 - len(caption)) // 2, terminal.text())
    test.assertEqual(row, (rows - 1 - 19) // 2, terminal.text())


class SignIns(LineTest):
    def test_a_wrong_password_is_refused_and_repeated_ones_lock_the_user_on_every_line(self):
        # SSH: the client is told no, and nobody is signed in; the failures count for the lock.
        for _ in range(2):
            t = self.keep(ssh_sign_in(self.server.ssh_port, 57, password='wrong'))
            t.wait_for('(?i)permission denied')
        self.server.wait_for_log('sign-in refused for user 57')
        # Telnet: each failure told, until the failures of both lines lock the user id...
        t = self.keep(telnet_client(self.server.telnet_port))
        shown = ''
        def answered(t, tries):
            # The answer to this try, then the next prompt or the goodbye.
            answers = lambda: t.raw.count(b'wrong.') + t.raw.count(b'Too many failed')
            while answers() < tries or not (b'Goodbye' in t.raw or t.raw.rstrip().endswith(b'User id:')):
                if not t.pump(0.1):
                    break
        tries = 0
        for _ in range(12):
            if tries == 3:
                # A line takes three sign-ins, then says goodbye: waited for, not raced.
                t.wait_for('Goodbye')
                t.close()
                t = self.keep(telnet_client(self.server.telnet_port))
                tries = 0
            t.wait_prompt('User id:')
            t.send('57\r')
            t.wait_prompt('Password:')
            t.send('wrong\r')
            tries += 1
            answered(t, tries)
            screen = t.text()
            shown += screen
            if 'Too many failed' in screen:
                break
        self.assertIn('The user id or password is wrong.', shown)
        self.assertIn('Too many failed sign-ins for this user id', shown)
        # ...and while it is locked, the right password is refused too.
        t.close()
        t = self.keep(telnet_sign_in(self.server.telnet_port, 57))
        t.wait_for('Too many failed sign-ins for this user id')
        self.assertNotIn('came in over', self.server.log())
        self.assertNotIn(PASSWORD, self.server.log())
        self.assertNotIn('wrong', self.server.log())

    def test_three_tries_on_each_line_then_the_same_goodbye(self):
        # SSH: a client that would ask more often is asked three times,
        # then told goodbye (shown at the client's usual log level).
        t = self.keep(ssh_client(self.server.ssh_port, 58, prompts=6, log_level='INFO'))
        for tries in range(1, 4):
            t.wait_for('(?i)password:')
            while t.raw.count(b'password:') < tries:
                self.assertTrue(t.pump(0.1), t.text())
            t.send('wrong%d\r' % tries)
        t.wait_end()
        self.assertEqual(t.raw.count(b'password:'), 3, t.raw)
        # The goodbye goes out as the line closes; a client that reads the
        # closed socket first may say only that.
        self.assertRegex(t.raw, b'Goodbye.|Connection closed')
        # Telnet: three sign-ins, then the same word.
        t = self.keep(telnet_client(self.server.telnet_port))
        for tries in range(3):
            t.wait_prompt('User id:')
            t.send('59\r')
            t.wait_prompt('Password:')
            t.send('wrong\r')
        t.wait_end()
        self.assertEqual(t.raw.count(b'Password:'), 3, t.raw)
        self.assertIn(b'Goodbye.', t.raw)


class IdleLines(LineTest):
    serve_args = ('--idle-seconds', '3')

    def test_an_idle_caller_is_warned_for_the_whole_idle_time_then_told_on_a_screen_of_its_own(self):
        # The idle time is shorter than a minute: the warning comes at once.
        for name, sign_in in (('ssh', lambda: ssh_sign_in(self.server.ssh_port, 57)),
                              ('telnet', lambda: telnet_sign_in(self.server.telnet_port, 57))):
            with self.subTest(line=name):
                t = self.keep(sign_in())
                t.wait_for(r"Visitors' book")
                t.wait_for('this line closes in 3 seconds unless you press one')
                self.assertIn("Visitors' book", t.text())
                t.wait_for('No key for too long: the dialog closed with Cancel')
                t.settle()
                self.assertNotIn("Visitors' book", t.text())
                self.assertNotIn('signed in on another line', t.text())
                t.close()


    def test_a_strangers_failures_lock_the_strangers_address_not_the_owner(self):
        # Six wrong passwords over SSH from another address lock that address out of the id...
        for _ in range(6):
            t = self.keep(ssh_sign_in(self.server.ssh_port, 57, password='wrong', source='127.0.0.2'))
            t.wait_for('(?i)permission denied')
        self.server.wait_for_log('sign-in refused for user 57 from 127.0.0.2')
        # ...not the owner, who signs in from their own on either line.
        t = self.keep(telnet_sign_in(self.server.telnet_port, 57))
        t.wait_for(r"Visitors' book \(page 1 of 2\)")
        self.assertNotIn('Too many failed', t.text())


class OutOfDescriptors(LineTest):
    """Under a limit of 256 open files, terminal connections take no more
    descriptors than the budget the web's share: the host keeps its own."""

    def setUp(self):
        self.board = Board(self.example, self.extra_users)
        self.server = Server(self.board, self.argline, wrapper=('prlimit', '--nofile=256:256'))
        self.terminals = []

    def test_terminal_connections_leave_the_host_its_files_and_new_callers_are_answered(self):
        import socket
        web = WebCaller(self.server.url)
        page = web.sign_in(57)
        self.assertIn('(page 1 of 2)', page)
        # 320 telnet connections from 40 addresses that say nothing: more than the files left.
        # Each is taken at once, let in or turned away (without the budget the listener ran out
        # of files and left the rest waiting in its queue).
        held = []
        try:
            for i in range(320):
                s = socket.socket()
                held.append(s)
                s.settimeout(5)
                s.bind(('127.0.1.%d' % (1 + i % 40), 0))
                s.connect(('127.0.0.1', self.server.telnet_port))
            # The web caller's OK is written, page after page, at once (without
            # the budget: after the lines' own deadlines, tens of seconds)...
            start = time.time()
            page = web.press_ok(page)
            self.assertIn('(page 2 of 2)', page)
            page = web.press_ok(page)
            self.assertIn('Your answers were received.', page)
            self.assertLess(time.time() - start, 10)
            # ...and a new telnet caller is answered at once, let in or turned away.
            caller = raw_telnet(self.server.telnet_port)
            self.assertNotEqual(read_all(caller, 3), b'')
            caller.close()
        finally:
            for s in held:
                s.close()


class NumberedFiles(LineTest):
    example = 'survey'
    argline = SURVEY
    extra_users = ({'ID': 102, 'FIRST': 'Bo', 'LAST': 'Berg'},)

    def test_a_web_caller_and_an_ssh_caller_at_once_get_numbers_of_their_own(self):
        ssh = self.keep(ssh_sign_in(self.server.ssh_port, 57))
        ssh.wait_for(r'Board survey \(page 1 of 2\)')
        web = WebCaller(self.server.url)
        page = web.sign_in(self.board.users[1])
        self.assertIn('Board survey (page 1 of 2)', page)
        # Both at their first page; each sends it and is shown the second.
        # (The first page's focus is on the radio group: Enter is OK there.)
        press_ok(ssh)
        self.assertIn('Board survey (page 2 of 2)', web.press_ok(page))
        ssh.wait_for(r'Board survey \(page 2 of 2\)')
        results = sorted(os.listdir(self.board.file('RESULTS')))
        numbered = [name for name in results if '.' in name and name.split('.')[1].isdigit()]
        self.assertEqual(len(numbered), 2, results)
        self.assertEqual({name.split('.')[0] for name in numbered}, {'57', str(self.board.users[1])})
        numbers = {int(name.split('.')[1]) for name in numbered}
        self.assertEqual(len(numbers), 2, numbered)
        with open(self.board.file('RESULTS/recnum.dat')) as f:
            self.assertGreater(int(f.read().strip()), max(numbers))


class CodePage437(LineTest):
    def setUp(self):
        self.board = Board.__new__(Board)
        Board.__init__(self.board, 'tutorial')
        import shutil
        for name in os.listdir(os.path.join(fixtures_folder(), 'code_page')):
            shutil.copy(os.path.join(fixtures_folder(), 'code_page', name), self.board.drive)
        self.server = Server(self.board, r'C:\CAFE.DLG,C:\CAFE.RES')
        self.terminals = []

    def test_a_cp437_terminal_gets_the_accented_letters_in_code_page_437(self):
        t = self.keep(telnet_sign_in(self.server.telnet_port, 57, term='ansi-bbs', charset='cp437'))
        # Code page 437 has é (82) but no ø: that one shows as a stand-in.
        t.wait_for('Kafé i Troms')
        self.assertIn(b'Kaf\x82 i Troms', t.raw)
        self.assertNotIn('é'.encode('utf-8'), t.raw)
        u = self.keep(ssh_sign_in(self.server.ssh_port, 57))
        u.wait_for('Kafé i Tromsø')


class BadInput(LineTest):
    serve_args = ('--sign-in-time', '3')

    def test_floods_and_garbage_are_refused_or_ignored_and_cost_others_nothing(self):
        IAC, WILL, DO, SB, SE = 255, 251, 253, 250, 240
        # Columns: case, bytes sent, what the server must end with (None: it may keep the line).
        floods = (
            ('option flood', bytes([IAC, WILL, 42, IAC, DO, 43]) * 5000, b'Too many telnet option negotiations'),
            ('subnegotiation flood', bytes([IAC, SB, 24]) + b'x' * 100000 + bytes([IAC, SE]), None),
            ('binary garbage', bytes(range(256)) * 400, None),
            ('escape sequences', b'\x1b[' + b'9' * 50000 + b'\x1b[A' * 20000, None),
        )
        for name, flood, ending in floods:
            with self.subTest(case=name):
                sock = raw_telnet(self.server.telnet_port)
                try:
                    sock.sendall(flood)
                except OSError:
                    pass
                # Meanwhile another caller is served at once.
                started = time.time()
                t = self.keep(ssh_sign_in(self.server.ssh_port, 57))
                t.wait_for(r"Visitors' book", timeout=10)
                self.assertLess(time.time() - started, 8, name)
                t.close()
                got, closed = read_all(sock, 5)
                sock.close()
                if ending is not None:
                    self.assertIn(ending, got)
                    self.assertTrue(closed)
                self.assertLess(len(got), 64 * 1024, 'a bounded answer to ' + name)

    def test_window_sizes_of_0_and_10000_are_kept_within_a_screen(self):
        IAC, SB, SE, NAWS = 255, 250, 240, 31
        # Columns: window size sent, the screen drawn (0 keeps 80 x 24;
        # others are held between 20 x 6 and 500 x 300).
        for columns, rows, drawn in ((0, 0, (80, 24)), (10000, 10000, (500, 300)), (1, 1, (20, 6))):
            with self.subTest(size='%dx%d' % (columns, rows)):
                sock = raw_telnet(self.server.telnet_port)
                size = bytes([columns >> 8 & 255, columns & 255, rows >> 8 & 255, rows & 255])
                sock.sendall(bytes([IAC, SB, NAWS]) + size.replace(b'\xff', b'\xff\xff') + bytes([IAC, SE]))
                read_all(sock, 2)
                sock.sendall(b'57\r\n')
                time.sleep(0.3)
                sock.sendall(PASSWORD.encode() + b'\r\n')
                got, _ = read_all(sock, 3)
                sock.close()
                # On a screen larger than any: the status line is the last
                # row drawn, and nothing is drawn right of the window.
                screen = pyte.Screen(520, 320)
                pyte.Stream(screen).feed(got.decode('utf-8', errors='replace'))
                lines = [line.rstrip() for line in screen.display]
                status = [r for r, line in enumerate(lines) if line.startswith(' Tab: next item'[:drawn[0] - 1])]
                self.assertEqual(status, [drawn[1] - 1], '\n'.join(lines[:drawn[1] + 1]))
                self.assertEqual([line for line in lines[drawn[1]:] if line], [])
                self.assertLessEqual(max(len(line) for line in lines), drawn[0])
                self.assertIn('book', '\n'.join(lines))

    def test_a_line_that_never_signs_in_is_closed_at_the_deadline(self):
        sock = raw_telnet(self.server.telnet_port)
        sock.sendall(b'5')
        got, closed = read_all(sock, 8)
        self.assertTrue(closed)
        self.assertIn(b'The time to sign in is over.', got)
        # An SSH client that stops after the greeting goes the same way.
        quiet = socket.create_connection(('127.0.0.1', self.server.ssh_port), timeout=10)
        quiet.sendall(b'SSH-2.0-quiet\r\n')
        _, closed = read_all(quiet, 10)
        quiet.close()
        self.assertTrue(closed)


class Squatters:
    """Connections that never sign in, from many loopback addresses, each
    made again soon after the server closes it (a few hundred a second at
    most), until stop()."""

    def __init__(self, port, addresses=40, each=8, again_per_round=20):
        import threading
        self.port = port
        self.places = ['127.0.0.%d' % (2 + i // each) for i in range(addresses * each)]
        self.sockets = {i: self.connect(at) for i, at in enumerate(self.places)}
        self.again_per_round = again_per_round
        self.closed = 0
        self.running = True
        self.thread = threading.Thread(target=self.keep_up)
        self.thread.start()

    def connect(self, at):
        sock = socket.socket()
        sock.bind((at, 0))
        sock.connect(('127.0.0.1', self.port))
        sock.setblocking(False)
        return sock

    def keep_up(self):
        import select
        waiting = []
        while self.running:
            ready, _, _ = select.select(list(self.sockets.values()), [], [], 0.05)
            for sock in ready:
                try:
                    data = sock.recv(65536)
                except OSError:
                    data = b''
                if data:
                    continue
                i = next(i for i, s in self.sockets.items() if s is sock)
                del self.sockets[i]
                sock.close()
                self.closed += 1
                waiting.append(i)
            for i in waiting[:self.again_per_round]:
                self.sockets[i] = self.connect(self.places[i])
            del waiting[:self.again_per_round]

    def stop(self):
        self.running = False
        self.thread.join()
        for sock in self.sockets.values():
            sock.close()


class Squatted(LineTest):
    def test_connections_that_never_sign_in_leave_a_caller_with_the_password_signed_in(self):
        # Columns: line, its port, how the caller signs in.
        for name, port, sign_in in (
                ('ssh', self.server.ssh_port, lambda: ssh_sign_in(self.server.ssh_port, 57)),
                ('telnet', self.server.telnet_port, lambda: telnet_sign_in(self.server.telnet_port, 57))):
            with self.subTest(line=name):
                if os.path.exists(self.board.file('BOOK.TXT')):
                    os.remove(self.board.file('BOOK.TXT'))
                # More than the 256 places, made again as they are closed.
                squatters = Squatters(port)
                try:
                    t = self.keep(sign_in())
                    t.wait_for(r"Visitors' book \(page 1 of 2\)")
                    press_ok(t)
                    t.wait_for(r"Visitors' book \(page 2 of 2\)")
                    press_ok(t)
                    t.wait_for('Thank you: your answers were sent')
                    self.assertGreater(squatters.closed, 0, 'the oldest gave way')
                finally:
                    squatters.stop()
                t.close()
                self.assertEqual(self.board.read('BOOK.TXT'), run_as_built('tutorial', TUTORIAL))


class Configuration(unittest.TestCase):
    def test_telnet_beyond_loopback_needs_the_insecure_flag(self):
        board = Board('tutorial')
        try:
            run = subprocess.run([ventarw_program(), 'serve', '--db', board.db, '--telnet', '0.0.0.0:0', TUTORIAL],
                                 capture_output=True, text=True, timeout=30)
            self.assertNotEqual(run.returncode, 0)
            self.assertIn('--telnet-insecure', run.stderr)
        finally:
            board.remove()

    def test_the_host_key_is_made_once_for_the_owner_alone_and_refused_when_others_can_read_it(self):
        board = Board('tutorial')
        try:
            key = os.path.join(board.root, 'ventarw-ssh-host-key')
            first = Server(board, TUTORIAL, web=False, telnet=False)
            self.assertEqual(first.stop(), 0, first.log())
            self.assertEqual(stat.S_IMODE(os.stat(key).st_mode), 0o600)
            second = Server(board, TUTORIAL, web=False, telnet=False)
            self.assertEqual(second.stop(), 0, second.log())
            fingerprint = lambda line: line.split('host key ')[1].split(')')[0]
            self.assertEqual(fingerprint(first.start_line), fingerprint(second.start_line))
            self.assertTrue(fingerprint(first.start_line).startswith('SHA256:'))
            os.chmod(key, 0o644)
            run = subprocess.run([ventarw_program(), 'serve', '--db', board.db, '--drive', 'C=' + board.drive,
                                  '--no-web', '--ssh', '127.0.0.1:0', TUTORIAL],
                                 capture_output=True, text=True, timeout=30)
            self.assertNotEqual(run.returncode, 0)
            self.assertIn('chmod 600', run.stderr)
        finally:
            board.remove()


if __name__ == '__main__':
    unittest.main()
