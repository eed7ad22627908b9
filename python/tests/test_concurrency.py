"""The GIL released while reading, threads reading at once, and Ctrl-C during a long read."""

import io
import json
import os
import signal
import subprocess
import sys
import threading

import numpy as np
import pytest

import gridsnip
from conftest import inner_corners, parse_grid, random_grid_text, run_command, same_bits


# The kernel's flag of a task on its way out (PF_EXITING in /proc/.../stat).
_EXITING = 0x4


def _task(task):
    """(name, state, flags) of one of this process's threads, or None once it is gone."""
    try:
        with open(f"/proc/self/task/{task}/stat") as stat:
            text = stat.read()
    except OSError:
        return None
    name = text[text.index("(") + 1 : text.rindex(")")]
    fields = text[text.rindex(")") + 2 :].split()
    return name, fields[0], int(fields[6])


def os_threads():
    """The ids of this process's threads that are not ending, as the system lists
    them. A thread that was joined can still be listed for a moment, until the
    kernel has finished its exit (pthread_join returns once the thread has left
    its code, not once the system has removed it): such a thread is marked as
    exiting and does not count. (A Python thread that was joined may still be
    ending too, so only threads that appear count.)"""
    tasks = set()
    for task in os.listdir("/proc/self/task"):
        info = _task(task)
        if info is not None and not info[2] & _EXITING:
            tasks.add(int(task))
    return tasks


def describe(tasks):
    """Each thread's id, name and state, to name a thread that was left running."""
    return ", ".join(f"{task} {_task(task)}" for task in sorted(tasks)) or "none"


def feed(path, data, stop=None):
    """Writes `data` into the FIFO `path`, then, when `stop` is given, valid values
    without end until it is set."""
    try:
        with open(path, "wb") as fifo:
            fifo.write(data)
            fifo.flush()
            while stop is not None and not stop.is_set():
                fifo.write(b"1.5 2 3e-3 " * 512)
    except BrokenPipeError:
        pass  # the reader stopped


def test_the_gil_is_released_while_reading(tmp_path):
    """A FIFO's grid comes from a second Python thread: it can only write while the
    read waits without the GIL (held, the read would wait for ever)."""
    data = random_grid_text(5, rows=200, columns=200)
    fifo = tmp_path / "grid.fifo"
    os.mkfifo(fifo)
    writer = threading.Thread(target=feed, args=(fifo, data))
    writer.start()
    grid = gridsnip.read(fifo)
    writer.join()
    assert same_bits(grid.values, parse_grid(data)["values"])


def test_threads_reading_at_once(tmp_path):
    grids = []
    for seed in range(6):
        data = random_grid_text(200 + seed, rows=150, columns=120)
        path = tmp_path / f"grid{seed}.asc"
        path.write_bytes(data)
        grids.append((path, data, parse_grid(data)["values"]))
    failures = []
    barrier = threading.Barrier(len(grids))

    def work(path, data, expected):
        barrier.wait()
        for _ in range(5):
            whole = gridsnip.read(path)
            streamed = gridsnip.read(io.BytesIO(data))
            window = gridsnip.read_window(path, *inner_corners(whole))
            if not (same_bits(whole.values, expected) and same_bits(streamed.values, expected)
                    and same_bits(window.values, expected)):
                failures.append(path.name)

    threads = [threading.Thread(target=work, args=grid) for grid in grids]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert failures == []


class Endless(io.RawIOBase):
    """A grid whose header claims a billion cells, then valid values without end; after
    its first read it sends this process SIGINT, as Ctrl-C would."""

    def __init__(self):
        self._header = b"ncols 100000\nnrows 10000\nxllcorner 0\nyllcorner 0\ncellsize 1\nNODATA_value -9999\n"
        self._reads = 0

    def readable(self):
        return True

    def readinto(self, buffer):
        self._reads += 1
        if self._reads == 2:
            os.kill(os.getpid(), signal.SIGINT)
        chunk = self._header if self._reads == 1 else b"12.5 " * (len(buffer) // 5)
        buffer[: len(chunk)] = chunk
        return len(chunk)


@pytest.mark.parametrize("window", [False, True])
def test_ctrl_c_stops_a_long_read_of_a_stream(window):
    before = os_threads()
    source = Endless()
    with pytest.raises(KeyboardInterrupt):
        if window:
            gridsnip.read_window(source, 1, 9999, 2, 9998)
        else:
            gridsnip.read(source)
    assert source._reads >= 2
    left = os_threads() - before
    assert left == set(), f"threads left running: {describe(left)}"  # every one joined


def test_ctrl_c_stops_a_crop_and_leaves_no_file(tmp_path):
    """The command from a FIFO that never ends: SIGINT stops it; no output and no
    temporary file are left."""
    fifo = tmp_path / "grid.fifo"
    os.mkfifo(fifo)
    header = b"ncols 100000\nnrows 10000\nxllcorner 0\nyllcorner 0\ncellsize 1\nNODATA_value -9999\n"
    stop = threading.Event()
    before = os_threads()
    writer = threading.Thread(target=feed, args=(fifo, header, stop))
    writer.start()
    timer = threading.Timer(0.3, os.kill, args=(os.getpid(), signal.SIGINT))
    try:
        # The timer starts within pytest.raises, so that on a slow machine the
        # interrupt cannot come before it and end the whole session.
        with pytest.raises(KeyboardInterrupt):
            timer.start()
            gridsnip.crop(1, 9999, 2, 9998, fifo, tmp_path / "window.asc")
    finally:
        stop.set()
        # Had the interrupt come before the crop opened the FIFO, the writer
        # would wait in open() for a reader for ever: this one lets it go. It
        # also reads what the writer still sends, so that a write into a full
        # FIFO cannot wait for ever on a reader that reads nothing.
        release = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
        try:
            timer.join()
            while writer.is_alive():
                try:
                    os.read(release, 1 << 16)
                except BlockingIOError:
                    pass
                writer.join(0.01)
        finally:
            os.close(release)
    # Every thread the crop started was joined (the test's own may still be ending).
    left = os_threads() - before - {writer.native_id, timer.native_id}
    assert left == set(), f"threads left running: {describe(left)}"
    assert sorted(p.name for p in tmp_path.iterdir()) == ["grid.fifo"]


def test_signals_are_handled_during_a_read_and_a_quiet_handler_lets_it_go_on():
    """The stream's first read raises SIGUSR1 and waits until the handler has run: it
    runs while the read goes on (the caller looks for signals), and does not stop it."""
    data = random_grid_text(11, rows=50, columns=50)
    handled = threading.Event()

    class Signalling(io.RawIOBase):
        def __init__(self):
            self._data = io.BytesIO(data)

        def readable(self):
            return True

        def readinto(self, buffer):
            if not handled.is_set():
                os.kill(os.getpid(), signal.SIGUSR1)
                assert handled.wait(60), "the handler did not run during the read"
            return self._data.readinto(buffer)

    previous = signal.signal(signal.SIGUSR1, lambda number, frame: handled.set())
    try:
        grid = gridsnip.read(Signalling())
    finally:
        signal.signal(signal.SIGUSR1, previous)
    assert same_bits(grid.values, parse_grid(data)["values"])


def test_writing_leaves_pythons_signal_handlers_alone(tmp_path):
    # Guards the command's output file: it must not put its own handlers in
    # place of Python's, or Ctrl-C would end the interpreter after a write.
    source = tmp_path / "grid.asc"
    gridsnip.write(source, gridsnip.Grid([[1.0, 2.0], [3.0, 4.0]], 0, 0, 1))
    gridsnip.crop(0.5, 1.5, 1.5, 0.5, source, tmp_path / "window.asc")
    with pytest.raises(KeyboardInterrupt):
        os.kill(os.getpid(), signal.SIGINT)
        for _ in range(1000):  # the handler runs between two statements
            pass


# Run in a child with the fault shim preloaded: crops `in` to `out` with a SIGINT
# handler that notes what `out` held when it ran, and prints that and whether
# the crop was interrupted.
_CROP_UNDER_SIGINT = """
import json, signal, sys
import gridsnip
source, target = sys.argv[1], sys.argv[2]
seen = []
def note(number, frame):
    with open(target, "rb") as held:
        seen.append(held.read().decode())
    raise KeyboardInterrupt
signal.signal(signal.SIGINT, note)
try:
    gridsnip.crop(0.5, 2.5, 2.5, 0.5, source, target)
    interrupted = False
except KeyboardInterrupt:
    interrupted = True
print(json.dumps({"interrupted": interrupted, "seen": seen}))
"""


@pytest.mark.parametrize("call, replaced", [("fsync", False), ("rename", True)])
def test_ctrl_c_at_the_end_of_a_crop_never_follows_a_replaced_output(tmp_path, call, replaced):
    """Guards the end of a crop: a SIGINT inside the temporary file's flush (before
    the rename) keeps the old output and removes the temporary file; one inside the
    rename comes once the crop is over, with the new file in place. Either way the
    interrupt is seen with the output as it stays. The shim raises the signal, so
    no timing decides."""
    shim = os.environ.get("GRIDSNIP_FAULT_SHIM", "")
    if not shim:
        pytest.fail("GRIDSNIP_FAULT_SHIM is not set: run these tests through ctest")
    source, target = tmp_path / "in.asc", tmp_path / "out.asc"
    gridsnip.write(source, gridsnip.Grid(np.arange(9.0).reshape(3, 3), 0, 0, 1))
    target.write_text("precious\n")
    expected = run_command(0.5, 2.5, 2.5, 0.5, source)[1].decode()
    environment = dict(os.environ, LD_PRELOAD=shim, GRIDSNIP_SHIM_SIGNAL_IN=call,
                       GRIDSNIP_SHIM_SIGNAL=str(int(signal.SIGINT)))
    done = subprocess.run([sys.executable, "-c", _CROP_UNDER_SIGINT, str(source), str(target)],
                          capture_output=True, env=environment, check=False)
    assert done.returncode == 0, done.stderr.decode()
    result = json.loads(done.stdout)
    final = target.read_text()
    assert result["interrupted"]
    assert final == (expected if replaced else "precious\n")
    assert result["seen"] == [final]  # never interrupted before the output it leaves
    assert sorted(p.name for p in tmp_path.iterdir()) == ["in.asc", "out.asc"]
