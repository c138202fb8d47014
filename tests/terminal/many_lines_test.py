"""Hundreds of terminal callers at once, signed in and idle in the dialog:
a caller who comes next, on either line, signs in and gets the dialog."""

import os
import re
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from harness import *  # noqa: E402,F401
from crowd import TelnetCrowd, SshCrowd, add_users, wait_for_count  # noqa: E402

TUTORIAL = r'C:\BOOK1.DLG,C:\BOOK1.RES'
# More than the 256 lines a thread each once allowed; bounded for a machine of two cores.
TELNET_CALLERS = 450
SSH_CALLERS = 50


class ManyLines(unittest.TestCase):
    def setUp(self):
        self.board = Board('tutorial')
        self.users = add_users(self.board, TELNET_CALLERS + SSH_CALLERS)
        self.server = Server(self.board, TUTORIAL, '--no-web')
        self.crowds = []

    def tearDown(self):
        for crowd in self.crowds:
            crowd.close()
        code = self.server.stop()
        log = self.server.log()
        self.board.remove()
        self.assertEqual(code, 0, log[-3000:])

    def test_a_new_caller_on_each_line_is_served_beside_500_idle_ones(self):
        ssh = SshCrowd(self.server.ssh_port, self.users[TELNET_CALLERS:], first_address=TELNET_CALLERS)
        self.crowds.append(ssh)
        # Fewer at once than the places for connections still signing in.
        wait_for_count(self.server, 'came in over SSH', SSH_CALLERS, 240)
        telnet = TelnetCrowd(self.server.telnet_port, self.users[:TELNET_CALLERS])
        self.crowds.append(telnet)
        # The log is written by a thread of its own: its last lines may come after the crowd's screens.
        wait_for_count(self.server, 'came in over telnet', TELNET_CALLERS, 240)
        # Columns: line, how the caller signs in.
        for name, sign_in in (('ssh', lambda: ssh_sign_in(self.server.ssh_port, 57)),
                              ('telnet', lambda: telnet_sign_in(self.server.telnet_port, 57))):
            with self.subTest(line=name):
                t = sign_in()
                try:
                    t.wait_for(r"Visitors' book \(page 1 of 2\)", timeout=60)
                finally:
                    t.close()
                telnet.read(0.2)
        # Nobody of the crowd was turned away or dropped meanwhile.
        dropped = re.findall(r'caller 1\d\d\d: the \w+ line dropped', self.server.log())
        self.assertEqual(dropped, [])


if __name__ == '__main__':
    unittest.main()
