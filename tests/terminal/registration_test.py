"""The registration example answered on a terminal line writes the bytes
the batch run (and the browser) writes for the same answers. It needs the
full dialog view: with the plain view of the line tests it is skipped."""

import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from harness import *  # noqa: E402,F401

ARGLINE = r'C:\REGISTER.DLG,C:\REGISTER.RES'
DOWN, TAB, SPACE, BACKSPACE = '\x1b[B', '\t', ' ', '\x7f'

# The answers of examples/registration/answers.json as keys, in the
# script's order of controls: Tab moves on, Space toggles, arrows choose.
KEYS = [
    BACKSPACE * 40 + 'Ann', TAB,                     # 1 first name
    BACKSPACE * 40 + 'Lee', TAB,                     # 2 last name
    BACKSPACE * 60 + 'Springfield', TAB,             # 3 city
    'I run a small board myself.\rChess by mail, anyone?', TAB,  # 4 about you (multi-line)
    SPACE, TAB,                                      # 5 newsletter: off
    SPACE, TAB,                                      # 6 18 or older: on
    DOWN, TAB,                                       # 7-9 connect by: Web browser
    DOWN * 3, TAB,                                   # 10 main interest: Chess
    DOWN, SPACE, DOWN * 3, SPACE, TAB,               # 11 languages: English, Norsk
    DOWN * 3,                                        # 12 age group: 30 to 49
]


def batch_answers():
    board = Board('registration')
    try:
        ventarw('run', '--db', board.db, '--drive', 'C=' + board.drive, '--now', NOW,
                '--answers', board.file('answers.json'), ARGLINE)
        return board.read('ANSWERS.TXT')
    finally:
        board.remove()


class Registration(unittest.TestCase):
    def test_answered_over_ssh_and_telnet_it_writes_what_the_batch_run_writes(self):
        expected = batch_answers()
        # Columns: line, how the caller signs in.
        for name in ('ssh', 'telnet'):
            with self.subTest(line=name):
                board = Board('registration')
                server = Server(board, ARGLINE)
                try:
                    if name == 'ssh':
                        t = ssh_sign_in(server.ssh_port, 57, columns=132, rows=43)
                    else:
                        t = telnet_sign_in(server.telnet_port, 57, columns=132, rows=43)
                    screen = t.wait_for('New caller registration')
                    if PLAIN_VIEW in screen:
                        t.close()
                        self.skipTest('the registration needs the full dialog view')
                    for keys in KEYS:
                        t.send(keys)
                        time.sleep(0.1)
                    t.send('\r')
                    t.wait_for('Thank you')
                    t.close()
                    self.assertEqual(board.read('ANSWERS.TXT'), expected)
                finally:
                    server.stop()
                    board.remove()


if __name__ == '__main__':
    unittest.main()
