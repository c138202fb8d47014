#!/usr/bin/env python3
"""Resident memory per terminal caller beside a signed-in web caller, and a
new caller's sign-in beside a crowd of terminal callers.

  VENTARW=build/dev/bin/ventarw EXAMPLES=examples bench/lines/lines_resident.py [--callers N] [--crowd N]

Each kind of line is measured in a run of its own beside the web: N web
callers signed in, then N callers on the line, the server's VmRSS read
after each group (the growth divided by N). The crowd run signs in N
terminal callers (half SSH unless --crowd-ssh says), idle in the dialog, then times a
new caller on each line from connecting to the dialog on the screen."""

import argparse
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), '..', '..', 'tests', 'terminal'))
from harness import Board, Server, WebCaller, ssh_sign_in, telnet_sign_in  # noqa: E402
from crowd import TelnetCrowd, SshCrowd, add_users, resident_kib, wait_for_count  # noqa: E402

TUTORIAL = r'C:\BOOK1.DLG,C:\BOOK1.RES'


class Crowds:
    def __init__(self, crowds):
        self.crowds = crowds

    def close(self):
        for crowd in self.crowds:
            crowd.close()


def ssh_in_groups(server, users, first_address):
    """SSH callers in groups fewer than the places for connections still signing in."""
    crowds = []
    for at in range(0, len(users), 48):
        group = users[at:at + 48]
        crowds.append(SshCrowd(server.ssh_port, group, first_address=first_address + at))
        wait_for_count(server, 'came in over SSH', at + len(group), 600)
    return Crowds(crowds)


def settle(server):
    time.sleep(1.0)
    return resident_kib(server.child.pid)


def side_by_side(kind, callers):
    board = Board('tutorial')
    users = add_users(board, 2 * callers)
    server = Server(board, TUTORIAL, '--max-sessions', str(4 * callers + 10))
    crowd = None
    try:
        before = settle(server)
        for user in users[:callers]:
            WebCaller(server.url).sign_in(user)
        web = settle(server)
        if kind == 'telnet':
            crowd = TelnetCrowd(server.telnet_port, users[callers:])
        else:
            crowd = ssh_in_groups(server, users[callers:], 0)
        line = settle(server)
        return (web - before) / callers, (line - web) / callers
    finally:
        if crowd:
            crowd.close()
        server.stop()
        board.remove()


def timed(sign_in):
    start = time.time()
    t = sign_in()
    try:
        t.wait_for(r"Visitors' book \(page 1 of 2\)", timeout=60)
        return time.time() - start
    finally:
        t.close()


def timed_apart(kind, port, user):
    """timed() in a process of its own, which holds none of the crowd's descriptors."""
    import subprocess
    out = subprocess.run([sys.executable, __file__, '--time-sign-in', kind, str(port), str(user)],
                         capture_output=True, text=True, check=True).stdout
    return float(out.split()[-1])


def crowd_run(count, ssh_count):
    board = Board('tutorial')
    users = add_users(board, count)
    server = Server(board, TUTORIAL, '--no-web', '--max-sessions', str(count + 10))
    crowds = []
    try:
        half = ssh_count
        crowds.append(ssh_in_groups(server, users[:half], 0))
        crowds.append(TelnetCrowd(server.telnet_port, users[half:], first_address=half, timeout=900))
        resident = resident_kib(server.child.pid)
        ssh_time = timed_apart('ssh', server.ssh_port, board.users[0])
        telnet_time = timed_apart('telnet', server.telnet_port, board.users[0])
        return resident, ssh_time, telnet_time
    finally:
        for crowd in crowds:
            crowd.close()
        server.stop()
        board.remove()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--callers', type=int, default=250)
    parser.add_argument('--crowd', type=int, default=0)
    parser.add_argument('--kinds', default='telnet,ssh')
    parser.add_argument('--crowd-ssh', type=int, default=-1, help='of the crowd, SSH callers (default: half)')
    parser.add_argument('--time-sign-in', nargs=3, metavar=('LINE', 'PORT', 'USER'), help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.time_sign_in:
        kind, port, user = args.time_sign_in[0], int(args.time_sign_in[1]), int(args.time_sign_in[2])
        print('%.3f' % timed(lambda: (ssh_sign_in if kind == 'ssh' else telnet_sign_in)(port, user)))
        return
    for kind in filter(None, args.kinds.split(',')):
        web, line = side_by_side(kind, args.callers)
        print('%s: %d callers: web %.0f KiB per caller, %s %.0f KiB per caller (%.2fx)'
              % (kind, args.callers, web, kind, line, line / web if web > 0 else 0), flush=True)
    if args.crowd:
        ssh_count = args.crowd // 2 if args.crowd_ssh < 0 else args.crowd_ssh
        resident, ssh_time, telnet_time = crowd_run(args.crowd, ssh_count)
        print('crowd: %d terminal callers signed in (%d SSH): %.0f MiB resident; a new SSH caller had the dialog '
              'in %.2f s, a new telnet caller in %.2f s' % (args.crowd, ssh_count, resident / 1024, ssh_time, telnet_time))


if __name__ == '__main__':
    main()
