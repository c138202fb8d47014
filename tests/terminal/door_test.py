"""`ventarw door` run the way board hosts run it: on a pseudo-terminal read
back with pyte, on plain pipes, on an inherited socket with a real telnet
client (a small parent that accepts the connection, writes DOOR32.SYS with
the descriptor and starts the door with it, as a host does), and several
nodes at once. The registration example answered through the door writes
the bytes `ventarw run --answers` writes."""

import os
import signal
import socket
import subprocess
import sys
import termios
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from harness import *  # noqa: E402,F401
from registration_test import ARGLINE, ENTER, KEYS, batch_answers  # noqa: E402

SURVEY = r'C:\PAGE1.DLG,C:\PAGE1.RES'


def door32(folder, user=57, emulation=1, node=1, comm=0, handle=-1, minutes=45, name='door32.sys'):
    """A DOOR32.SYS as a host writes it (CR LF, its name in lower case)."""
    lines = [comm, handle, 38400, 'Test host 1.0', user, 'Ann Lee', 'annlee', 20, minutes, emulation, node]
    path = os.path.join(folder, name)
    with open(path, 'wb') as f:
        f.write(''.join('%s\r\n' % line for line in lines).encode())
    return path


def door_args(board, dropfile, *extra, argline=ARGLINE):
    return [ventarw_program(), 'door', '--dropfile', dropfile, '--db', board.db, '--drive', 'C=' + board.drive,
            '--now', NOW, *extra, argline]


def exit_code(status):
    return os.waitstatus_to_exitcode(status)


def type_keys(t, keys=KEYS):
    for k in keys:
        t.send(k)
        time.sleep(0.05)


class OnATerminal(unittest.TestCase):
    def test_the_registration_answered_through_the_door_writes_what_the_batch_run_writes(self):
        expected = batch_answers()
        # Columns: --charset, the drop file's emulation, how pyte decodes, a
        # frame corner the screen shows (None: drawn without line-drawing).
        cases = (('cp437', 1, 'cp437', '┌'), ('utf-8', 1, 'utf-8', '┌'), ('cp437', 0, 'ascii', None))
        for charset, emulation, decoding, corner in cases:
            with self.subTest(charset=charset, emulation=emulation):
                board = Board('registration')
                try:
                    drop = door32(board.root, emulation=emulation)
                    # Hosts set TERM=xterm whatever the caller runs: the drop file decides.
                    t = Terminal(door_args(board, drop, '--charset', charset), 80, 25, decoding,
                                 env={'TERM': 'xterm'})
                    t.wait_for('New caller registration')
                    t.settle()
                    self.assertIn('Esc: cancel', t.screen.display[24], 'the drop file says 25 rows, as the line does')
                    if corner:
                        self.assertIn(corner, t.text())
                    else:
                        self.assertFalse(any(b >= 0x80 for b in t.raw), 'an ASCII caller gets ASCII alone')
                        self.assertNotIn(b'\x1b[0;30;47m', t.raw, 'and no colours')
                        self.assertIn('+---', t.text())
                    type_keys(t)
                    t.wait_for('30 to 49')
                    t.send(ENTER)
                    t.wait_for('Thank you: your answers were sent')
                    t.send('x')
                    self.assertEqual(exit_code(t.wait_end()), 0)
                    self.assertEqual(board.read('ANSWERS.TXT'), expected)
                finally:
                    board.remove()

    def test_a_dropped_line_writes_nothing_and_exits_as_a_cancel(self):
        # Columns: how the line drops.
        for how in ('SIGHUP', 'terminal closed'):
            with self.subTest(how=how):
                board = Board('registration')
                try:
                    t = Terminal(door_args(board, door32(board.root)), 80, 25, 'cp437')
                    t.wait_for('New caller registration')
                    t.send('Zed')
                    t.wait_for('Zed')
                    if how == 'SIGHUP':
                        mode = termios.tcgetattr(t.fd)
                        self.assertFalse(mode[3] & termios.ECHO, 'the door set raw mode')
                        os.kill(t.pid, signal.SIGHUP)
                        _, status = os.waitpid(t.pid, 0)
                        t.pid = None
                        self.assertTrue(termios.tcgetattr(t.fd)[3] & termios.ECHO, 'and gave it back')
                        os.close(t.fd)
                    else:
                        os.close(t.fd)
                        _, status = os.waitpid(t.pid, 0)
                        t.pid = None
                    self.assertEqual(exit_code(status), 0)
                    self.assertIsNone(board.read('ANSWERS.TXT'))
                finally:
                    board.remove()

    @staticmethod
    def chain_txt(board, columns, rows, seconds):
        lines = ['?'] * 31
        fields = {1: '57', 2: 'annlee', 3: 'ANN LEE', 9: str(columns), 10: str(rows), 11: '20', 14: '1',
                  16: str(seconds), 21: 'KB'}
        for line, text in fields.items():
            lines[line - 1] = text
        path = os.path.join(board.root, 'CHAIN.TXT')
        with open(path, 'wb') as f:
            f.write(''.join(line + '\r\n' for line in lines).encode())
        return path

    def test_the_screen_is_the_drop_files_size(self):
        board = Board('registration')
        try:
            t = Terminal(door_args(board, self.chain_txt(board, 100, 30, 2700)), 100, 30, 'cp437')
            t.wait_for('New caller registration')
            t.settle()
            self.assertIn('Esc: cancel', t.screen.display[29])
            press_cancel(t)
            t.wait_for('The questionnaire closed; nothing more was sent')
            t.send('x')
            self.assertEqual(exit_code(t.wait_end()), 0)
        finally:
            board.remove()

    def test_the_time_left_warns_then_cancels(self):
        """CHAIN.TXT gives the time in seconds: four, warned at two."""
        board = Board('registration')
        try:
            t = Terminal(door_args(board, self.chain_txt(board, 80, 25, 4)), 80, 25, 'cp437')
            t.wait_for('New caller registration')
            t.wait_for(r'Your time on the board ends in \d seconds')
            t.wait_for('The questionnaire closed; nothing more was sent')
            self.assertEqual(exit_code(t.wait_end()), 0)
            self.assertIsNone(board.read('ANSWERS.TXT'))
        finally:
            board.remove()

    def test_the_terminal_gets_its_mode_back(self):
        board = Board('registration')
        try:
            t = Terminal(['/bin/sh', '-c',
                          ' '.join("'%s'" % a for a in door_args(board, door32(board.root))) +
                          '; stty -a; sleep 5'], 80, 25, 'cp437')
            t.wait_for('New caller registration')
            t.send('\x1b')
            t.wait_for(r'Cancel the questionnaire\?')
            t.send('y')
            t.wait_for('The questionnaire closed; nothing more was sent')
            t.send('x')
            t.wait_for(r' echo ')
            self.assertRegex(t.text(), r'(?<!-)icanon')
            t.close()
            self.assertIsNone(board.read('ANSWERS.TXT'))
        finally:
            board.remove()


class OnPipes(unittest.TestCase):
    def test_the_registration_on_plain_pipes(self):
        expected = batch_answers()
        # Columns: DOOR32.SYS's comm type and handle. A host that gives the
        # door standard I/O may still write comm type 2, with -1 or a handle
        # that is no socket of the door's (0 here is the pipe).
        for comm, handle in ((0, -1), (2, -1), (2, 0), (2, 99)):
            with self.subTest(comm=comm, handle=handle):
                board = Board('registration')
                try:
                    child = subprocess.run(door_args(board, door32(board.root, comm=comm, handle=handle)),
                                           input=(''.join(KEYS) + ENTER).encode(), capture_output=True, timeout=60)
                    self.assertEqual(child.returncode, 0, child.stderr)
                    self.assertIn(b'Thank you: your answers were sent', child.stdout)
                    self.assertEqual(board.read('ANSWERS.TXT'), expected)
                finally:
                    board.remove()

    def test_back_to_the_board_the_time_taken_and_the_credits_given(self):
        """DOOR.SYS's lines 18 and 19 less the time the door took; MODUSER.DAT
        with the 10 credits the result script's AV gives."""
        board = Board('registration')
        try:
            lines = ['?'] * 52
            fields = {1: 'COM0:', 4: '2', 10: 'ANN LEE', 11: '', 14: 'SECRET', 15: '20', 16: '3', 17: '12/21/26',
                      18: '2700', 19: '45', 20: 'GR', 21: '25', 25: '00/00/00', 26: '57'}
            for line, text in fields.items():
                lines[line - 1] = text
            path = os.path.join(board.root, 'DOOR.SYS')
            with open(path, 'wb') as f:
                f.write(''.join(line + '\r\n' for line in lines).encode())
            moduser = os.path.join(board.root, 'MODUSER.DAT')
            child = subprocess.run(door_args(board, path, '--moduser', moduser), input=(''.join(KEYS) + ENTER).encode(),
                                   capture_output=True, timeout=60)
            self.assertEqual(child.returncode, 0, child.stderr)
            with open(path, 'rb') as f:
                back = f.read().decode().split('\r\n')
            self.assertLess(int(back[17]), 2700)
            self.assertEqual(back[18], '44')
            self.assertEqual(back[13], 'SECRET', 'every other line as it was')
            with open(moduser, 'rb') as f:
                self.assertEqual(f.read(), b'10\r\n')
        finally:
            board.remove()

    def test_the_end_of_input_is_a_dropped_line(self):
        board = Board('registration')
        try:
            child = subprocess.run(door_args(board, door32(board.root)), input=b'Zed\t', capture_output=True,
                                   timeout=60)
            self.assertEqual(child.returncode, 0, child.stderr)
            self.assertIsNone(board.read('ANSWERS.TXT'))
        finally:
            board.remove()

    def test_scripts_check_finds_errors_in_stop_the_door_unless_forced(self):
        """A dialog no caller could close with OK is refused before anything
        is drawn; --force runs it all the same, the findings said."""
        board = Board('registration')
        try:
            path = board.file('REGISTER.DLG')
            with open(path, 'rb') as f:
                script = f.read()
            with open(path, 'wb') as f:
                f.write(script.replace(b'BS,75,228,OK,OK\r\n', b''))
            child = subprocess.run(door_args(board, door32(board.root)), input=b'\x1b', capture_output=True, timeout=60)
            self.assertNotEqual(child.returncode, 0)
            self.assertEqual(child.stdout, b'', 'nothing drawn')
            self.assertIn(b'ventarw: check: ', child.stderr)
            self.assertIn(b'[no-ok]', child.stderr)
            forced = subprocess.run(door_args(board, door32(board.root), '--force'), input=b'Zed\t',
                                    capture_output=True, timeout=60)
            self.assertEqual(forced.returncode, 0, forced.stderr)
            self.assertIn(b'[no-ok]', forced.stderr)
            self.assertIsNone(board.read('ANSWERS.TXT'))
        finally:
            board.remove()

    def test_refused_drop_files_stop_the_door_before_anything_is_drawn(self):
        good = ['0', '-1', '38400', 'Host', '57', 'Ann Lee', 'annlee', '20', '45', '1', '3']
        # Columns: the file's name, its lines, what the one line on standard error says.
        cases = (
            ('DORINFO1.DEF', ['Board', 'Sys', 'Op', 'COM0', '0 BAUD,N,8,1', '0', 'Ann', 'Lee', 'Town', '1', '20',
                              '45', '-1'], r'^ventarw: error: DORINFO1\.DEF gives no user number: name the caller '
                                            r'with --user ID \(see ventarw door --help\)\n$'),
            ('door32.sys', good[:4] + ['abc'] + good[5:], r'^ventarw: error: .*door32\.sys line 5: .*"abc"'),
            ('DOOR32.SYS', good[:7], r'^ventarw: error: .*DOOR32\.SYS line 9: the file ends before'),
            ('notes.txt', good, r'^ventarw: error: .*notes\.txt: not a drop file'),
        )
        for name, lines, said in cases:
            with self.subTest(file=name):
                board = Board('registration')
                try:
                    path = os.path.join(board.root, name)
                    with open(path, 'wb') as f:
                        f.write(''.join(line + '\r\n' for line in lines).encode())
                    child = subprocess.run(door_args(board, path), input=b'\r', capture_output=True, timeout=60)
                    self.assertEqual(child.returncode, 2)
                    self.assertEqual(child.stdout, b'', 'nothing drawn')
                    self.assertRegex(child.stderr.decode(), said)
                    self.assertEqual(child.stderr.count(b'\n'), 1)
                finally:
                    board.remove()


def accept_one():
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(('127.0.0.1', 0))
    listener.listen(1)
    return listener, listener.getsockname()[1]


class OnASocket(unittest.TestCase):
    def test_a_telnet_caller_on_the_inherited_socket(self):
        """The host's part: accept the caller, write DOOR32.SYS with comm type 2
        and the descriptor, start the door with the socket inherited."""
        expected = batch_answers()
        board = Board('registration')
        listener, port = accept_one()
        try:
            t = telnet_client(port, 80, 25, 'cp437')
            caller, _ = listener.accept()
            fd = caller.fileno()
            drop = door32(board.root, comm=2, handle=fd)
            door = subprocess.Popen(door_args(board, drop), pass_fds=(fd,), stdin=subprocess.DEVNULL,
                                    stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            caller.close()  # the door has it now
            t.wait_for('New caller registration')
            type_keys(t)
            t.wait_for('30 to 49')
            t.send(ENTER)
            t.wait_for('Thank you: your answers were sent')
            t.send('x')
            out, err = door.communicate(timeout=60)
            t.close()
            self.assertEqual(door.returncode, 0, err)
            self.assertEqual(out, b'', 'standard output is not the line')
            self.assertEqual(board.read('ANSWERS.TXT'), expected)
        finally:
            listener.close()
            board.remove()

    def test_a_reset_socket_is_a_dropped_line(self):
        board = Board('registration')
        listener, port = accept_one()
        try:
            client = socket.create_connection(('127.0.0.1', port))
            caller, _ = listener.accept()
            door = subprocess.Popen(door_args(board, door32(board.root), '--socket', str(caller.fileno()),
                                              '--no-telnet'),
                                    pass_fds=(caller.fileno(),), stdin=subprocess.DEVNULL,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
            caller.close()
            seen = b''
            while b'New caller registration' not in seen:
                chunk = client.recv(65536)
                self.assertTrue(chunk, 'the door closed the line')
                seen += chunk
            client.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, b'\x01\x00\x00\x00\x00\x00\x00\x00')
            client.close()  # a reset
            _, err = door.communicate(timeout=60)
            self.assertEqual(door.returncode, 0, err)
            self.assertIsNone(board.read('ANSWERS.TXT'))
        finally:
            listener.close()
            board.remove()

    def test_the_door_connects_back_to_a_host_that_waits(self):
        expected = batch_answers()
        board = Board('registration')
        listener, port = accept_one()
        try:
            door = subprocess.Popen(door_args(board, door32(board.root), '--connect', '127.0.0.1:%d' % port),
                                    stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            line, _ = listener.accept()
            seen = b''
            while b'New caller registration' not in seen:
                seen += line.recv(65536)
            line.sendall((''.join(KEYS) + ENTER).encode())
            while b'Thank you' not in seen:
                chunk = line.recv(65536)
                self.assertTrue(chunk)
                seen += chunk
            line.sendall(b'x')
            out, err = door.communicate(timeout=60)
            line.close()
            self.assertEqual(door.returncode, 0, err)
            self.assertEqual(out, b'')
            self.assertEqual(board.read('ANSWERS.TXT'), expected)
        finally:
            listener.close()
            board.remove()


class SeveralNodes(unittest.TestCase):
    def test_four_doors_at_once_on_four_nodes_number_their_answers_files_apart(self):
        board = Board('survey')
        doors = []
        try:
            for node in range(1, 5):
                folder = os.path.join(board.root, 'node%d' % node)
                os.mkdir(folder)
                doors.append(Terminal(door_args(board, door32(folder, node=node), argline=SURVEY), 80, 25, 'cp437'))
            for page in ('page 1 of 2', 'page 2 of 2'):
                for t in doors:
                    t.wait_for(page)
                for t in doors:
                    press_ok(t)
            for t in doors:
                t.wait_for('Thank you')
                t.send('x')
            for t in doors:
                self.assertEqual(exit_code(t.wait_end()), 0)
            doors = []
            results = sorted(n for n in os.listdir(board.file('RESULTS')) if n != '.keep')
            self.assertEqual(results, ['57.%d' % n for n in range(1, 9)] + ['recnum.dat'])
            self.assertEqual(board.read('RESULTS/recnum.dat').strip(), b'9')
        finally:
            for t in doors:
                t.close()
            board.remove()


if __name__ == '__main__':
    unittest.main()
