"""A program in a real terminal (tmux on a private socket), driven as a
person would: keys typed, the screen read back, expectations that wait a
little for the screen to catch up and collect failures instead of
stopping."""

import os
import subprocess
import time

from run import exit_status


class Terminal:
    def __init__(self, name, width=80, height=25, failures=None):
        """A terminal on the private socket name; failures, when given, is
        the list its failures are collected in (shared with another)."""
        self.sock = "%s-%d" % (name, os.getpid())
        self.width = width
        self.height = height
        self.failures = [] if failures is None else failures

    def fail(self, msg):
        print("FAIL:", msg, flush=True)
        self.failures.append(msg)

    def tmux(self, *args, check=True):
        return subprocess.run(["tmux", "-L", self.sock] + list(args), check=check,
                              capture_output=True, text=True)

    def start(self, command, status_file=None):
        """Runs a shell command line in a new window of the terminal's size;
        status_file, the file the command line writes its exit status to,
        is removed first.  A server closed just before on the same socket
        may still be on its way out: the start is tried again for a while."""
        if status_file and os.path.exists(status_file):
            os.remove(status_file)
        for _ in range(50):
            if self.tmux("new-session", "-d", "-s", "t", "-x", str(self.width), "-y",
                         str(self.height), command, check=False).returncode == 0:
                return True
            time.sleep(0.1)
        self.fail("the terminal did not start: %s" % command)
        return False

    def close(self):
        self.tmux("kill-server", check=False)

    def screen(self):
        return self.tmux("capture-pane", "-p", "-t", "t", check=False).stdout

    def row(self, n):
        """Row n (1 = the top) without the blanks around it."""
        rows = self.screen().splitlines()
        return rows[n - 1].strip() if len(rows) >= n else ""

    def keys(self, *ks):
        """Named keys (tmux names: Enter, Down, M-r, ...), one at a time."""
        for k in ks:
            self.tmux("send-keys", "-t", "t", k, check=False)
            time.sleep(0.15)

    def text(self, s):
        """Types text literally."""
        self.tmux("send-keys", "-t", "t", "-l", s, check=False)
        time.sleep(0.2)

    def look_up(self, word, what, *then):
        """F7, the word typed at its prompt and Enter, sent together with
        the keys then (so that they reach the search while it runs); the
        moment Enter was sent."""
        self.keys("F7")
        self.wait_for("Enter a word:", what + ": the word prompt")
        self.text(word)
        begun = time.time()
        self.tmux("send-keys", "-t", "t", "Enter", *then, check=False)
        time.sleep(0.15)
        return begun

    def wait_for(self, txt, what, timeout=8.0):
        """The screen once it shows txt; a failure when it does not in time."""
        end = time.time() + timeout
        while time.time() < end:
            s = self.screen()
            if txt in s:
                return s
            time.sleep(0.1)
        self.fail("%s: %r not on the screen:\n%s" % (what, txt, self.screen()))
        return ""

    def expect_row(self, n, txt, what, timeout=8.0, prefix=False):
        """Row n comes to show exactly txt (blanks around it aside), or with
        prefix, to begin with txt."""
        end = time.time() + timeout
        got = ""
        while time.time() < end:
            got = self.row(n)
            if prefix:
                got = got[:len(txt)]
            if got == txt:
                return
            time.sleep(0.1)
        self.fail("%s: row %d %r, wanted %r\n%s" % (what, n, got, txt, self.screen()))

    def expect_title(self, txt, what, timeout=8.0):
        self.expect_row(1, txt, what, timeout)

    def expect_exit(self, status_file, want, what, timeout=5.0):
        """The command line started has ended with the exit status want."""
        got = exit_status(status_file, timeout)
        if got != want:
            self.fail("%s: exit status %s, wanted %s" % (what, got or "none", want))

    def report(self):
        """Prints the count of failures; the exit status for the test."""
        print("%d failures" % len(self.failures))
        return 1 if self.failures else 0
