"""A program in a real terminal: an 80x25 tmux session on a private socket,
keys sent as a person types them, and the screen read back."""

import subprocess
import time


class Terminal:
    def __init__(self, name):
        self.sock = "%s-%d" % (name, id(self))
        self.failures = []

    def fail(self, msg):
        print("FAIL:", msg, flush=True)
        self.failures.append(msg)

    def tmux(self, *args, check=True):
        return subprocess.run(["tmux", "-L", self.sock] + list(args), check=check,
                              capture_output=True, text=True)

    def start(self, command):
        """Runs a shell command line in a new 80x25 session (a server that
        was just stopped may still be going away: a few tries)."""
        for _ in range(20):
            r = self.tmux("new-session", "-d", "-s", "t", "-x", "80", "-y", "25", command,
                          check=False)
            if r.returncode == 0:
                return
            time.sleep(0.2)
        raise RuntimeError("tmux: no session: " + r.stderr)

    def stop(self):
        self.tmux("kill-server", check=False)

    def screen(self):
        return self.tmux("capture-pane", "-p", "-t", "t", check=False).stdout

    def keys(self, *ks):
        """Sends keys by their tmux names ("Enter", "M-g", "x")."""
        for k in ks:
            self.tmux("send-keys", "-t", "t", k, check=False)
            time.sleep(0.15)

    def text(self, s):
        """Types text literally."""
        self.tmux("send-keys", "-t", "t", "-l", s, check=False)
        time.sleep(0.2)

    def wait_for(self, txt, what, timeout=8.0):
        """The screen once it shows txt; a failure when it never does."""
        end = time.time() + timeout
        while time.time() < end:
            s = self.screen()
            if txt in s:
                return s
            time.sleep(0.1)
        self.fail("%s: %r not on the screen:\n%s" % (what, txt, self.screen()))
        return ""

    def title(self):
        s = self.screen()
        return s.splitlines()[0].strip() if s else ""

    def expect_title(self, txt, what, timeout=8.0):
        """Waits until the title row (row 1) reads txt."""
        end = time.time() + timeout
        while time.time() < end:
            if self.title() == txt:
                return
            time.sleep(0.1)
        self.fail("%s: title %r, wanted %r\n%s" % (what, self.title(), txt, self.screen()))
