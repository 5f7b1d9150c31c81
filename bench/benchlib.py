"""What the bench scripts share: running a command quietly, timing it, making inputs once and
running several commands in turns. The scripts import it from their own folder."""

import os
import subprocess
import sys
import tempfile
import time
import types


def fail(arguments, returncode, errors):
    sys.exit(f"failed ({returncode}): {' '.join(arguments)}\n"
             + errors.decode(errors="replace")[-2000:])


def run_quietly(arguments, cwd=None, stdout=subprocess.DEVNULL, stdin=subprocess.DEVNULL):
    """Runs a command to its end, its standard error kept for the message when it fails."""
    result = subprocess.run(arguments, cwd=cwd, stdin=stdin, stdout=stdout,
                            stderr=subprocess.PIPE)
    if result.returncode != 0:
        fail(arguments, result.returncode, result.stderr)
    return result


def run_timed(arguments, cwd=None):
    """Runs a command quietly; returns its wall-clock seconds and its CPU seconds (user + system,
    its children included, as wait4 reports them)."""
    with tempfile.TemporaryFile() as errors:
        started = time.perf_counter()
        process = subprocess.Popen(arguments, cwd=cwd, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=errors)
        _, status, usage = os.wait4(process.pid, 0)
        wall = time.perf_counter() - started
        process.returncode = os.waitstatus_to_exitcode(status)
        if process.returncode != 0:
            errors.seek(0)
            fail(arguments, process.returncode, errors.read())
    return wall, usage.ru_utime + usage.ru_stime


def timed(action):
    """The wall-clock seconds `action` takes."""
    started = time.perf_counter()
    action()
    return time.perf_counter() - started


def remove(path):
    if os.path.isdir(path) and not os.path.islink(path):
        subprocess.run(["rm", "-rf", "--", path], check=True)
    elif os.path.lexists(path):
        os.remove(path)


def made_once(path, make):
    """Makes `path` with make(path) unless an earlier run finished it, which a hidden
    ".NAME.complete" marker beside it records: a run stopped half-way leaves no marker."""
    marker = os.path.join(os.path.dirname(path), "." + os.path.basename(path) + ".complete")
    if os.path.exists(marker) and os.path.exists(path):
        return path
    remove(path)
    print(f"making {path} …", file=sys.stderr, flush=True)
    make(path)
    open(marker, "w").close()
    return path


def rounds(actions, count, clean=lambda: None):
    """Runs every action once untimed (to fill the page cache), then `count` rounds in which they
    take turns, the order rotating each round, with clean() after every run. Returns what each
    action returned in the rounds, one list per action."""
    for action in actions:
        action()
        clean()
    results = [[] for _ in actions]
    for index in range(count):
        shift = index % len(actions)
        for which in [*range(shift, len(actions)), *range(shift)]:
            results[which].append(actions[which]())
            clean()
    return results


def load_script(name):
    """Another bench script (its name has no .py) as a module, without running its main()."""
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), name)
    module = types.ModuleType(name.replace("-", "_"))
    module.__file__ = path
    with open(path, encoding="utf-8") as source:
        exec(compile(source.read(), path, "exec"), module.__dict__)
    return module
