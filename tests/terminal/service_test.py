"""`ventarw serve` as a service manager runs it: the signals it is sent
(SIGTERM to stop, SIGHUP after the log was rotated) and the forms its log
takes. The callers are real clients (OpenSSH's ssh, a web client)."""

import json
import os
import re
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


def free_port():
    import socket
    with socket.socket() as s:
        s.bind(('127.0.0.1', 0))
        return s.getsockname()[1]


def get(url):
    import urllib.request
    try:
        with urllib.request.urlopen(url, timeout=30) as response:
            return response.status, dict(response.headers), response.read().decode()
    except urllib.error.HTTPError as e:
        return e.code, dict(e.headers), e.read().decode()


class HealthAndMetrics(unittest.TestCase):
    def setUp(self):
        self.board = Board('tutorial', extra_users=[{'ID': 58, 'FIRST': 'Bo', 'LAST': 'Berg'}])
        self.server = Server(self.board, TUTORIAL, '--metrics', '127.0.0.1:0', telnet=False)
        found = re.search(r'metrics on (http://127\.0\.0\.1:\d+/metrics)', self.server.start_line)
        self.assertIsNotNone(found, self.server.start_line)
        self.metrics_url = found.group(1)

    def tearDown(self):
        code = self.server.stop()
        log = self.server.log()
        self.board.remove()
        self.assertEqual(code, 0, log)

    def metrics(self):
        from prometheus_client.parser import text_string_to_metric_families
        status, headers, text = get(self.metrics_url)
        self.assertEqual(status, 200)
        self.assertTrue(headers['Content-Type'].startswith('text/plain; version=0.0.4'), headers)
        families = {family.name: family for family in text_string_to_metric_families(text)}
        values = {}
        for family in families.values():
            for sample in family.samples:
                values[(sample.name, tuple(sorted(sample.labels.items())))] = sample.value
        return families, values

    def test_healthz_answers_ok_without_a_session_and_503_with_a_short_reason_when_a_drive_is_gone(self):
        status, headers, body = get(self.server.url + 'healthz')
        self.assertEqual((status, body), (200, 'ok\n'))
        # The same security headers as every page.
        self.assertIn('Content-Security-Policy', headers)
        self.assertEqual(headers.get('X-Content-Type-Options'), 'nosniff')
        os.rename(self.board.drive, self.board.drive + '.away')
        try:
            status, _, body = get(self.server.url + 'healthz')
        finally:
            os.rename(self.board.drive + '.away', self.board.drive)
        self.assertEqual(status, 503)
        self.assertEqual(body, 'unavailable: a drive is not reachable\n')
        self.assertNotIn(self.board.root, body)
        # Not on the metrics listener, and /metrics not on the callers' one.
        self.assertEqual(get(self.server.url + 'metrics')[0], 404)

    def test_metrics_listen_beyond_loopback_only_when_told(self):
        refused = subprocess.run([ventarw_program(), 'serve', '--db', self.board.db, '--metrics', '0.0.0.0:0', TUTORIAL],
                                 capture_output=True, text=True, timeout=30)
        self.assertEqual(refused.returncode, 2, refused.stderr)
        self.assertIn('--metrics-public', refused.stderr)

    def test_metrics_parse_as_prometheus_text_and_move_as_callers_answer(self):
        families, before = self.metrics()
        # Columns: family name, type.
        for name, kind in (('ventarw_callers', 'gauge'), ('ventarw_questionnaires', 'counter'),
                           ('ventarw_answer_sets_written', 'counter'), ('ventarw_sign_in_failures', 'counter'),
                           ('ventarw_sign_in_lockouts', 'counter'), ('ventarw_refusals', 'counter'),
                           ('ventarw_host_thread_busy_seconds', 'counter'),
                           ('ventarw_questionnaire_seconds', 'histogram'),
                           ('ventarw_database_commit_seconds', 'histogram')):
            self.assertIn(name, families)
            self.assertEqual(families[name].type, kind, name)
        for line in ('web', 'ssh', 'telnet'):
            self.assertEqual(before[('ventarw_callers', (('line', line),))], 0)

        with self.assertRaises(urllib.error.HTTPError):
            WebCaller(self.server.url).sign_in(57, 'not the password')
        ssh = ssh_sign_in(self.server.ssh_port, 58)
        try:
            ssh.wait_for(r"Visitors' book \(page 1 of 2\)")
            web = WebCaller(self.server.url)
            page = web.sign_in(57)
            _, during = self.metrics()
            self.assertEqual(during[('ventarw_callers', (('line', 'web'),))], 1)
            self.assertEqual(during[('ventarw_callers', (('line', 'ssh'),))], 1)
            page = web.press_ok(page)
            web.press_ok(page)
            press_cancel(ssh)
            ssh.wait_for('nothing more was sent')
        finally:
            ssh.close()
        _, after = self.metrics()

        def moved(name, labels=()):
            return after[(name, labels)] - before[(name, labels)]
        self.assertEqual(moved('ventarw_sign_in_failures_total'), 1)
        self.assertEqual(moved('ventarw_answer_sets_written_total'), 2)
        self.assertEqual(moved('ventarw_questionnaires_total', (('outcome', 'completed'),)), 1)
        self.assertEqual(moved('ventarw_questionnaires_total', (('outcome', 'cancelled'),)), 1)
        self.assertEqual(moved('ventarw_questionnaire_seconds_count'), 2)
        self.assertGreaterEqual(moved('ventarw_database_commit_seconds_count'), 2)
        self.assertGreater(moved('ventarw_host_thread_busy_seconds_total'), 0)


def connects(port):
    import socket
    try:
        socket.create_connection(('127.0.0.1', port), timeout=5).close()
        return True
    except OSError:
        return False


class SocketActivation(unittest.TestCase):
    """serve under systemd-socket-activate: the listeners come bound already,
    named as the socket units name them."""

    def setUp(self):
        self.board = Board('tutorial')
        self.child = None

    def tearDown(self):
        if self.child is not None and self.child.poll() is None:
            self.child.send_signal(signal.SIGTERM)
            self.child.wait(30)
        self.board.remove()

    def activate(self, names, *extra):
        ports = [free_port() for _ in names]
        args = ['systemd-socket-activate']
        for port in ports:
            args += ['-l', '127.0.0.1:%d' % port]
        args += ['--fdname=' + ':'.join(names), ventarw_program(), 'serve', '--db', self.board.db,
                 '--drive', 'C=' + self.board.drive, '--now', NOW, '--listen', '127.0.0.1:1', *extra, TUTORIAL]
        self.log_path = os.path.join(self.board.root, 'activated.log')
        with open(self.log_path, 'wb') as log:
            self.child = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=log)
        return ports

    def test_the_web_and_ssh_listeners_are_taken_by_name_instead_of_bound(self):
        web_port, ssh_port = self.activate(['web', 'ssh'])
        deadline = time.time() + 15
        status = None
        while status is None and time.time() < deadline:
            try:
                status, _, body = get('http://127.0.0.1:%d/healthz' % web_port)
            except OSError:
                time.sleep(0.1)
        self.assertEqual((status, body), (200, 'ok\n'), text_of(self.log_path))
        line = self.child.stdout.readline().decode()
        # Served where the sockets listen, not on --listen's address.
        self.assertIn('http://127.0.0.1:%d/' % web_port, line)
        self.assertIn('SSH on 127.0.0.1:%d' % ssh_port, line)
        t = ssh_sign_in(ssh_port, 57)
        try:
            t.wait_for(r"Visitors' book \(page 1 of 2\)")
        finally:
            t.close()
        self.child.send_signal(signal.SIGTERM)
        self.assertEqual(self.child.wait(30), 0, text_of(self.log_path))

    def test_a_socket_of_another_name_is_refused(self):
        port, = self.activate(['gopher'])
        # The first connection makes the manager start the program.
        wait_until(lambda: connects(port), 'the manager listening')
        self.assertEqual(self.child.wait(30), 1)
        self.assertIn('named web, ssh or telnet', text_of(self.log_path))


if __name__ == '__main__':
    unittest.main()
