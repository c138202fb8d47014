"""The registration example answered on a terminal line writes the bytes
the batch run (and the browser) writes for the same answers, and the
terminal's picture of the dialog filled in is taken for the README."""

import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from harness import *  # noqa: E402,F401

ARGLINE = r'C:\REGISTER.DLG,C:\REGISTER.RES'
DOWN, TAB, SPACE, BACKSPACE, ENTER = '\x1b[B', '\t', ' ', '\x7f', '\r'

# The answers of examples/registration/answers.json as keys, in the
# script's order of controls: Tab moves on, Space ticks or chooses, the
# arrows move within a group or list, Space opens a drop-down and Enter
# chooses in it. Caller 57's record has "ann", "lee" and no city.
KEYS = [
    BACKSPACE * 10 + 'Ann', TAB,                     # 1 first name
    BACKSPACE * 10 + 'Lee', TAB,                     # 2 last name
    'Springfield', TAB,                              # 3 city
    'I run a small board myself.' + ENTER + 'Chess by mail, anyone?', TAB,  # 4 about you (multi-line)
    SPACE, TAB,                                      # 5 newsletter: off
    SPACE, TAB,                                      # 6 18 or older: on
    DOWN, SPACE, TAB,                                # 7-9 connect by: from Telnet to Web browser
    DOWN * 2, SPACE, TAB,                            # 10 main interest: Chess
    DOWN, SPACE, DOWN * 3, SPACE, TAB,               # 11 languages: English, Norsk
    SPACE, DOWN * 3, ENTER,                          # 12 age group: 30 to 49, below the empty choice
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
        # Columns: line, columns, rows, where the picture of the filled-in dialog goes.
        cases = (('ssh', 80, 24, 'terminal.png'), ('telnet', 132, 43, None))
        for name, columns, rows, picture in cases:
            with self.subTest(line=name, size='%dx%d' % (columns, rows)):
                board = Board('registration')
                server = Server(board, ARGLINE)
                t = None
                try:
                    if name == 'ssh':
                        t = ssh_sign_in(server.ssh_port, 57, columns=columns, rows=rows)
                    else:
                        t = telnet_sign_in(server.telnet_port, 57, columns=columns, rows=rows)
                    t.wait_for('New caller registration')
                    for keys in KEYS:
                        t.send(keys)
                        time.sleep(0.05)
                    t.wait_for('30 to 49')
                    t.settle()
                    self.assertNotIn('Under 18', t.text(), 'the drop-down closed on its choice')
                    if picture and os.environ.get('PICTURES'):
                        from screen_picture import picture as take
                        take(t.screen, os.path.join(os.environ['PICTURES'], picture))
                    t.send(ENTER)
                    t.wait_for('Thank you: your answers were sent')
                    self.assertEqual(board.read('ANSWERS.TXT'), expected)
                finally:
                    if t is not None:
                        t.close()
                    code = server.stop()
                    log = server.log()
                    board.remove()
                self.assertEqual(code, 0, log)

    def test_a_control_character_typed_into_a_box_is_refused_at_the_key_on_both_lines(self):
        # A caller types BEL and the 8-bit CSI (U+009B) into the first name, a
        # box of one line: each is refused on the bottom row at once and never
        # enters the box, so neither reaches the answers file nor the record.
        for name in ('ssh', 'telnet'):
            with self.subTest(line=name):
                board = Board('registration')
                server = Server(board, ARGLINE)
                t = None
                try:
                    t = (ssh_sign_in(server.ssh_port, 57) if name == 'ssh'
                         else telnet_sign_in(server.telnet_port, 57))
                    t.wait_for('New caller registration')
                    t.send(BACKSPACE * 10 + 'A\x07')
                    t.wait_for('the control character U\\+0007 cannot go in a box')
                    t.send('B\u009b')
                    t.wait_for('the control character U\\+009B cannot go in a box')
                    self.assertIn('First name:     AB ', t.text())
                    t.send(ENTER)  # in a box of one line, Enter is OK
                    t.wait_for('Thank you: your answers were sent')
                    answers = board.read('ANSWERS.TXT')
                    self.assertIn(b'Name: AB lee\r\n', answers)
                    for byte in (b'\x07', b'\x1b', b'\x9b', b'\xc2'):
                        self.assertNotIn(byte, answers)
                    shown = ventarw('users', 'show', '--db', board.db, '--id', '57')
                    self.assertIn('"FIRST": "AB"', shown)
                finally:
                    if t is not None:
                        t.close()
                    code = server.stop()
                    log = server.log()
                    board.remove()
                self.assertEqual(code, 0, log)


if __name__ == '__main__':
    unittest.main()
