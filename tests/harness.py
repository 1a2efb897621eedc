"""What the scripts that drive the programs as processes share (tests/failure_cases.py,
tests/labgen_failures.py, tests/wine_cases.py): a case's failure and a group that cannot run
here, a program started with pipes or on a pseudo-terminal and watched until it ends, and the
run of a group's table of cases with its report.
"""

import os
import pty
import resource
import select
import selectors
import signal
import subprocess
import threading
import time



def _deadline():
    """Seconds for one run, past which it has hung: a minute on an idle machine, stretched by
    LAB_TEST_TIME_SCALE (the sanitizer presets set it, their programs run several times slower)
    and by the load per processor when the machine is busier than it has processors."""
    scale = float(os.environ.get("LAB_TEST_TIME_SCALE", "1") or 1)
    try:
        load = os.getloadavg()[0] / (os.cpu_count() or 1)
    except OSError:
        load = 0.0
    return 60.0 * max(scale, 1.0) * max(load, 1.0)


DEADLINE = _deadline()
SKIP = 77  # the exit status of a group that cannot run on this host


class CaseFailed(Exception):
    pass


class GroupSkipped(Exception):
    """The group cannot run on this host; the message says why."""


def check(condition, message):
    if not condition:
        raise CaseFailed(message)


def base_env(extra=None):
    """The environment of the tests without the variable "87", with TZ and the locale pinned."""
    env = {k: v for k, v in os.environ.items() if k != "87"}
    env.update(TZ="UTC", LC_ALL="C.UTF-8")
    env.update(extra or {})
    return env


def file_size_limit_of(limit):
    """A preexec_fn: a file-size limit of `limit` bytes, with SIGXFSZ at its default action as
    a shell leaves it (Python ignores it for itself): a program that does not ignore it would
    die by it at the limit."""
    def preexec():
        signal.signal(signal.SIGXFSZ, signal.SIG_DFL)
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
    return preexec


class Process:
    """The program started with pipes (or a terminal) and watched until it ends."""

    def __init__(self, argv, cwd, env=None, preexec_fn=None, restore_signals=True, **popen):
        self.proc = subprocess.Popen(
            argv, cwd=cwd, env=base_env(env), stdin=subprocess.PIPE, stdout=subprocess.PIPE,
            stderr=subprocess.PIPE, preexec_fn=preexec_fn, restore_signals=restore_signals,
            **popen)
        self.pid = self.proc.pid
        self.out = b""
        self.err = b""
        self.writer = None

    def _read_some(self, timeout):
        sel = selectors.DefaultSelector()
        for stream in (self.proc.stdout, self.proc.stderr):
            if not stream.closed:
                sel.register(stream, selectors.EVENT_READ)
        if not sel.get_map():
            time.sleep(timeout)
            return False
        progress = False
        for key, _ in sel.select(timeout):
            data = os.read(key.fileobj.fileno(), 1 << 16)
            progress = True
            if not data:
                key.fileobj.close()
            elif key.fileobj is self.proc.stdout:
                self.out += data
            else:
                self.err += data
        sel.close()
        return progress

    def wait_for_output(self, wanted):
        """Reads standard output until it ends with `wanted` (the program is then waiting)."""
        deadline = time.monotonic() + DEADLINE
        while not self.out.endswith(wanted):
            check(time.monotonic() < deadline, f"no {wanted!r} on standard output: {self.out!r}")
            self._read_some(0.2)
            check(not (self.proc.stdout.closed and not self.out.endswith(wanted)),
                  f"standard output ended before {wanted!r}: {self.out!r}")

    def send(self, data, close=True):
        """Writes `data` from a thread (it may be large), ignoring a reader that went away."""
        def write():
            try:
                self.proc.stdin.write(data)
                self.proc.stdin.flush()
                if close:
                    self.proc.stdin.close()
            except (BrokenPipeError, ValueError):
                pass
        self.writer = threading.Thread(target=write)
        self.writer.start()

    def kill(self, why):
        self.proc.kill()
        self.proc.wait()
        raise CaseFailed(f"{why}; output so far {self.out!r}")

    def finish(self, timeout=DEADLINE):
        """Reads everything and waits for the end; returns the exit status (-N for signal N)."""
        deadline = time.monotonic() + timeout
        while not (self.proc.stdout.closed and self.proc.stderr.closed):
            if time.monotonic() > deadline:
                self.kill("the program hung")
            self._read_some(0.2)
        try:
            status = self.proc.wait(max(deadline - time.monotonic(), 0.1))
        except subprocess.TimeoutExpired:
            self.kill("the program closed its output but did not end")
        if self.writer is not None:
            try:
                self.proc.stdin.close()
            except BrokenPipeError:
                pass
            self.writer.join()
        return status


class PseudoTerminal:
    """A command on a fresh pseudo-terminal, its controlling terminal. `modes(fd)` sets the
    terminal's modes in the child, before the command starts; `self.out` is all it wrote."""

    def __init__(self, argv, cwd, env, modes):
        self.out = b""
        self.status = None
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            try:
                modes(0)
                os.chdir(cwd)
                os.execvpe(argv[0], argv, env)
            finally:
                os._exit(127)

    def read(self, timeout):
        """Adds what arrives within `timeout` seconds to `self.out`; False once the terminal has
        closed (EIO: the command has ended and the terminal has no other user)."""
        ready, _, _ = select.select([self.fd], [], [], timeout)
        if not ready:
            return True
        try:
            data = os.read(self.fd, 4096)
        except OSError:
            return False
        self.out += data
        return bool(data)

    def type(self, keys):
        os.write(self.fd, keys)

    def poll(self):
        """The exit status once the command has ended (-N for signal N), else None."""
        if self.status is None:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid == self.pid:
                self.status = os.waitstatus_to_exitcode(status)
        return self.status

    def end(self):
        """Kills the command if it still runs."""
        if self.poll() is None:
            os.kill(self.pid, signal.SIGKILL)
            os.waitpid(self.pid, 0)
            self.status = -signal.SIGKILL

    def close(self):
        self.end()
        os.close(self.fd)


def run_cases(group, cases, new_case):
    """Runs each (name, body) that `cases` yields on a fresh case, `new_case(name)`, and prints
    a line a case and the group's total. Returns the exit status: 0 all passed, 1 a case
    failed (or none ran), SKIP the group cannot run here."""
    failed = passed = 0
    try:
        for name, body in cases:
            case = new_case(name)
            try:
                body(case)
                passed += 1
                print(f"ok    {name}", flush=True)
            except CaseFailed as error:
                failed += 1
                print(f"FAIL  {name}: {error}", flush=True)
            finally:
                case.close()
    except GroupSkipped as reason:
        print(f"SKIP  {group}: {reason}")
        return SKIP
    print(f"{group}: {passed} passed, {failed} failed")
    return 1 if failed or not passed else 0
