"""What the discview end-to-end tests set up around a run: the variables the
test runner passes, a copy of a sample disc and a private home directory in
the test's scratch directory, the shell command line that runs a program
and leaves its exit status in a file, and the wait for that status."""

import os
import shlex
import shutil
import sys
import time


def require(*names, tmux=False):
    """The values of the environment variables names; the test ends with a
    message when one is unset.  With tmux, a machine without tmux skips the
    test (status 0)."""
    values = [os.environ.get(n) for n in names]
    if not all(values):
        listed = ", ".join(names[:-1]) + " and " + names[-1] if len(names) > 1 else names[0]
        sys.exit("%s must be set" % listed)
    if tmux and not shutil.which("tmux"):
        print("tmux missing: skipped")
        sys.exit(0)
    return values if len(values) > 1 else values[0]


def copy_disc(dest, name="sample-disc"):
    """A copy of the source tree's sample disc name at dest; dest."""
    shutil.copytree(os.path.join(os.environ["SOURCE_DIR"], name), dest, symlinks=True)
    return dest


def make_home(parent):
    """A private home directory (the programs' drive C:) in parent; its path."""
    home = os.path.join(parent, "home")
    os.makedirs(home)
    return home


def command(program, *args, cwd, env=(), status_file, stderr=None, after=None):
    """The shell command line that runs program with args in cwd, with the
    variables env (name, value pairs) set and DOS_DRIVES unset unless env
    sets it, standard error into the file stderr if given; then runs the
    shell command after, if given, writes the program's exit status to
    status_file and keeps the window open, so that the screen the program
    left can still be read."""
    q = shlex.quote
    names = [n for n, _ in env]
    line = "cd %s && env" % q(cwd)
    if "DOS_DRIVES" not in names:
        line += " -u DOS_DRIVES"
    for n, v in env:
        line += " %s=%s" % (n, q(v))
    line += " " + " ".join(q(a) for a in (program,) + args)
    if stderr:
        line += " 2>" + q(stderr)
    line += "; s=$?; "
    if after:
        line += after + "; "
    return line + "echo $s > %s; sleep 60" % q(status_file)


def exit_status(status_file, timeout=5.0):
    """The exit status a command line of command() wrote to status_file, once
    it is written; None when nothing is written in time."""
    end = time.time() + timeout
    while True:
        try:
            with open(status_file) as f:
                text = f.read()
        except FileNotFoundError:
            text = ""
        if text.endswith("\n"):
            return text.strip()
        if time.time() >= end:
            return None
        time.sleep(0.1)


def zq32_on_path(zq32):
    """PATH with the directory of the built zq32 first (sample discs name
    it as the unpacker of .lzh archives)."""
    return os.path.dirname(os.path.abspath(zq32)) + ":" + os.environ.get("PATH", "/usr/bin:/bin")
