"""`ventarw serve` as a service manager runs it: the signals it is sent
(SIGTERM to stop, SIGHUP after the log was rotated) and the forms its log
takes. The callers are real clients (OpenSSH's ssh, a web client)."""

import json
import os
import signal
import subprocess
import sys
import time
import unittest
import urllib.error

sys.path.insert(0, os.path.dirname(__file__))
from harness import *  # noqa: E402,F401

TUTORIAL = r'C:\BOOK1.DLG,C:\BOOK1.RES'


def text_of(path):
    if not os.path.exists(path):
        return ''
    with open(path) as f:
        return f.read()


def wait_until(test, what, timeout=15):
    end = time.time() + timeout
    while time.time() < end:
        if test():
            return
        time.sleep(0.05)
    raise AssertionError('never: ' + what)


class Signals(unittest.TestCase):
    def setUp(self):
        self.board = Board('tutorial', extra_users=[{'ID': 58, 'FIRST': 'Bo', 'LAST': 'Berg'}])

    def tearDown(self):
        self.board.remove()

    def test_sigterm_ends_every_caller_with_cancel_writes_nothing_and_exits_0(self):
        server = Server(self.board, TUTORIAL, telnet=False)
        ssh = ssh_sign_in(server.ssh_port, 57)
        try:
            ssh.wait_for(r"Visitors' book \(page 1 of 2\)")
            web = WebCaller(server.url)
            self.assertIn('Visitors&#39; book (page 1 of 2)', web.sign_in(58))
            server.wait_for_log("arrived in slot")
            code = server.stop()
            self.assertEqual(code, 0, server.log())
            ssh.wait_for('The board is closing now')
        finally:
            ssh.close()
        log = server.log()
        self.assertIsNone(self.board.read('BOOK.TXT'))
        # Both dialogs were closed as a caller's Cancel closes them.
        self.assertEqual(log.count('the dialog closed with Cancel'), 2, log)
        self.assertEqual(ventarw('answers', 'list', '--db', self.board.db).splitlines()[1:], [])

    def test_sighup_reopens_the_log_at_its_path_after_it_was_moved(self):
        log = os.path.join(self.board.root, 'ventarw.log')
        server = Server(self.board, TUTORIAL, '--log', log, ssh=False, telnet=False)
        try:
            web = WebCaller(server.url)
            web.sign_in(57)
            wait_until(lambda: 'arrived in slot' in text_of(log), 'the first sign-in logged')
            os.rename(log, log + '.1')
            server.child.send_signal(signal.SIGHUP)
            wait_until(lambda: os.path.exists(log), 'a new log at the path')
            WebCaller(server.url).sign_in(57)
            wait_until(lambda: 'arrived in slot' in text_of(log), 'the second sign-in logged in the new file')
        finally:
            self.assertEqual(server.stop(), 0, server.log())
        self.assertEqual(text_of(log + '.1').count('arrived in slot'), 1)


class LogForms(unittest.TestCase):
    """One sign-in refused and one taken, logged in each form."""

    def setUp(self):
        self.board = Board('tutorial')

    def tearDown(self):
        self.board.remove()

    def serve_and_sign_in(self, *extra, env=None):
        saved = dict(os.environ)
        os.environ.update(env or {})
        try:
            server = Server(self.board, TUTORIAL, *extra, ssh=False, telnet=False)
        finally:
            os.environ.clear()
            os.environ.update(saved)
        try:
            with self.assertRaises(urllib.error.HTTPError) as refused:
                WebCaller(server.url).sign_in(57, 'not the password')
            self.assertEqual(refused.exception.code, 401)
            WebCaller(server.url).sign_in(57)
            server.wait_for_log('arrived in slot')
        finally:
            self.assertEqual(server.stop(), 0, server.log())
        log = server.log()
        self.assertNotIn('not the password', log)
        self.assertNotIn(PASSWORD, log)
        return [line for line in log.splitlines() if line]

    def journal_stream_of(self, path):
        open(path, 'wb').close()
        st = os.stat(path)
        return '%d:%d' % (st.st_dev, st.st_ino)

    def test_the_journal_gets_a_level_before_each_line_and_anything_else_plain_lines(self):
        stream = self.journal_stream_of(os.path.join(self.board.root, 'serve.log'))
        lines = self.serve_and_sign_in(env={'JOURNAL_STREAM': stream})
        for line in lines:
            self.assertRegex(line, r'^<[3-7]>ventarw: ', lines)
        self.assertTrue(any(line.startswith('<5>') and 'sign-in refused' in line for line in lines), lines)
        self.assertTrue(any(line.startswith('<6>') and 'arrived in slot' in line for line in lines), lines)
        # Another stream than standard error: plain lines.
        for line in self.serve_and_sign_in(env={'JOURNAL_STREAM': '1:1'}):
            self.assertTrue(line.startswith('ventarw: '), line)

    def test_json_gives_one_object_a_line_with_time_level_message_and_the_caller(self):
        lines = self.serve_and_sign_in('--log-format', 'json')
        events = [json.loads(line) for line in lines]
        for event in events:
            self.assertRegex(event['time'], r'^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$')
            self.assertIn(event['level'], ('error', 'warning', 'notice', 'info', 'debug'))
            self.assertFalse(event['message'].startswith('ventarw:'))
        arrived = [e for e in events if 'arrived in slot' in e['message']]
        self.assertEqual(len(arrived), 1, events)
        self.assertEqual((arrived[0]['level'], arrived[0]['caller']), ('info', 57))
        refused = [e for e in events if 'sign-in refused' in e['message']]
        self.assertEqual((refused[0]['level'], refused[0]['user']), ('notice', 57), events)


if __name__ == '__main__':
    unittest.main()
