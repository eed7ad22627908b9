"""gridsnip.open: every read of an opened grid file equals gridsnip.read's, bit for bit; a file
changed after it was opened gives an error or the old cells, never the new; pickles; threads."""

import os
import pickle
import subprocess
import sys
import threading
import time

import numpy as np
import pytest

import gridsnip
from conftest import inner_corners, random_grid_text, same_bits
from test_errors import BAD_GRIDS


def seeded(tmp_path, seed, rows=None, columns=None):
    path = tmp_path / f"grid{seed}.asc"
    path.write_bytes(random_grid_text(seed, rows, columns))
    return path


# Keys and what they select, as numpy selects it from the whole grid.
KEYS = [
    (slice(None), slice(None)),
    (slice(2, 9), slice(1, 4)),
    (slice(-5, None), slice(None, -2)),
    (slice(None, None, 3), slice(1, None, 2)),
    (slice(None, None, -1), slice(None, None, -2)),
    (slice(8, 1, -3), slice(None)),
    (0, slice(None)),
    (-1, -1),
    (slice(None), 3),
    (Ellipsis, 2),
    (4, Ellipsis),
    Ellipsis,
    5,
    (slice(3, 3), slice(None)),
    ([0, 7, 7, 2, -1], slice(1, 5)),
    (slice(None), np.array([3, 0, 2])),
    (np.arange(12) % 3 == 0, slice(None)),
    (np.int64(2), np.uint8(1)),
]


@pytest.mark.parametrize("seed", range(5))
def test_every_read_equals_gridsnips_read(tmp_path, seed):
    path = seeded(tmp_path, 500 + seed, rows=12, columns=9 + 2 * seed)
    whole = gridsnip.read(path)
    rng = np.random.default_rng(seed)
    for threads in (1, 2, 3, 4):
        with gridsnip.open(path, threads=threads) as f:
            assert f.shape == whole.values.shape and (f.nrows, f.ncols) == f.shape
            assert (f.ndim, f.dtype, f.size, len(f)) == (2, np.float64, whole.values.size, f.nrows)
            for name in ("xllcorner", "yllcorner", "cellsize", "nodata", "bounds", "geotransform", "crs"):
                assert getattr(f, name) == getattr(whole, name), name
            assert same_bits(f.read().values, whole.values)
            assert same_bits(f.read(threads=1).values, whole.values)
            for key in KEYS:
                assert same_bits(f[key], whole.values[key]), key
            assert same_bits(np.asarray(f), whole.values)
            for corners in [inner_corners(whole)] + [inner_corners(whole, rng) for _ in range(3)]:
                window = f.read_window(*corners)
                expected = gridsnip.read_window(path, *corners)
                assert same_bits(window.values, expected.values)
                assert (window.xllcorner, window.yllcorner, window.cellsize, window.nodata) == (
                    expected.xllcorner, expected.yllcorner, expected.cellsize, expected.nodata)
    # Every rectangle of a small grid, by its four bounds.
    with gridsnip.open(path) as f:
        for r0 in range(f.nrows):
            for c0 in range(0, f.ncols, 3):
                r1, c1 = r0 + int(rng.integers(1, f.nrows - r0 + 1)), f.ncols - c0 % 4
                assert same_bits(f[r0:r1, c0:c1], whole.values[r0:r1, c0:c1])


def test_a_stepped_key_holds_only_its_rows(tmp_path, monkeypatch):
    path = seeded(tmp_path, 7, rows=40, columns=6)
    from gridsnip import _gridfile

    # Buffers of one row at most: each read is a single row, and only rows the
    # key selects are read.
    monkeypatch.setattr(_gridfile, "_BUFFER_BYTES", 8)
    reads = []
    with gridsnip.open(path) as f:
        core = f._core

        class Recording:
            header = core.header

            def read_into(self, *arguments):
                reads.append(arguments[:4])
                return core.read_into(*arguments)

            def close(self):
                core.close()

        f._core = Recording()
        values = f[1:30:7, ::-2]
    assert same_bits(values, gridsnip.read(path).values[1:30:7, ::-2])
    assert reads == [(1, row, 5, 1) for row in (1, 8, 15, 22, 29)]


BAD_KEYS = [
    ((slice(None),) * 3, IndexError, "too many indices for a grid file"),
    ((Ellipsis, Ellipsis), IndexError, "single ellipsis"),
    (12, IndexError, "index 12 is out of bounds for axis 0 with size 12"),
    ((0, -10), IndexError, "index -10 is out of bounds for axis 1 with size 9"),
    ((slice(None), [1, 9]), IndexError, "index 9 is out of bounds for axis 1"),
    (1.5, IndexError, "a grid file takes integers, slices.*not float"),
    ("a", IndexError, "not str"),
    (None, IndexError, "not None"),
    (True, IndexError, "not True"),
    (([0], [1]), IndexError, "an array on one axis only"),
    (np.zeros((2, 2), dtype=int), IndexError, "not a 2-D array"),
    (np.array([0.5]), IndexError, "not an array of float64"),
    (np.array([True, False]), IndexError, "boolean index did not match axis 0 of size 12"),
    (slice(None, None, 0), ValueError, "slice step cannot be zero"),
]


@pytest.mark.parametrize("key,error,message", BAD_KEYS)
def test_keys_it_cannot_take(tmp_path, key, error, message):
    with gridsnip.open(seeded(tmp_path, 8, rows=12, columns=9)) as f:
        with pytest.raises(error, match=message):
            f[key]


@pytest.mark.parametrize("text,message", BAD_GRIDS)
def test_broken_grids_are_refused_at_open_with_reads_message(tmp_path, text, message):
    path = tmp_path / "bad.asc"
    path.write_text(text)
    with pytest.raises(gridsnip.GridError) as expected:
        gridsnip.read(path)
    with pytest.raises(gridsnip.GridError) as raised:
        gridsnip.open(path)
    assert str(raised.value) == str(expected.value)


def test_open_errors(tmp_path):
    with pytest.raises(FileNotFoundError) as raised:
        gridsnip.open(tmp_path / "missing.asc")
    assert raised.value.strerror == f"Unable to open file {tmp_path / 'missing.asc'}"
    fifo = tmp_path / "grid.fifo"
    os.mkfifo(fifo)
    with pytest.raises(OSError):
        gridsnip.open(fifo)  # a pipe is read once, with gridsnip.read
    with pytest.raises(ValueError, match="embedded null byte"):
        gridsnip.open("a\0b")


def test_close_and_the_context_manager(tmp_path):
    path = seeded(tmp_path, 9, rows=5, columns=5)
    with gridsnip.open(path) as f:
        assert not f.closed and "nrows=5" in repr(f)
    assert f.closed and repr(f).startswith("<closed gridsnip.GridFile")
    for read in (f.read, lambda: f[0, 0], lambda: f.read_window(*inner_corners(gridsnip.read(path))),
                 lambda: pickle.dumps(f)):
        with pytest.raises(ValueError, match="I/O operation on closed file"):
            read()
    f.close()  # again: nothing happens
    assert f.shape == (5, 5)  # the header stays known


OLD = b"ncols 4\nnrows 3\nxllcorner 0\nyllcorner 0\ncellsize 1\nNODATA_value -9999\n" + b"1.5 " * 12


def change(path, how):
    """Changes the grid after the clock has ticked, so that its times differ; every new
    value differs from every old one."""
    before = os.stat(path)
    while time.time_ns() <= before.st_mtime_ns + 10_000_000:
        time.sleep(0.01)
    new = OLD.replace(b"1.5", b"2.5")
    if how == "same size":
        with open(path, "r+b") as file:
            file.write(new)
    elif how == "longer":
        with open(path, "ab") as file:
            file.write(b"2.5 " * 100)
    elif how == "shorter":
        os.truncate(path, len(OLD) - 8)
    elif how == "renamed over":
        path.with_suffix(".new").write_bytes(new)
        os.replace(path.with_suffix(".new"), path)
    elif how == "removed":
        os.remove(path)


CHANGES = ["same size", "longer", "shorter", "renamed over", "removed"]


def old_or_error(read, name, how):
    """'old' when the read gave the old cells, 'error' when it raised OSError with the
    read message (or, for a file removed before a copy opened it, the open message);
    anything else fails the test."""
    try:
        values = read()
    except OSError as error:
        messages = [f"Unable to read file {name}"]
        if how == "removed":
            messages.append(f"Unable to open file {name}")
        assert any(str(error).endswith(message) for message in messages), str(error)
        return "error"
    assert np.all(np.asarray(values) == 1.5), values
    return "old"


@pytest.mark.parametrize("how", CHANGES)
def test_a_file_changed_after_open_never_gives_new_cells(tmp_path, how):
    path = tmp_path / "grid.asc"
    path.write_bytes(OLD)
    with gridsnip.open(path) as f:
        pickled = pickle.dumps(f)
        assert f[0, 0] == 1.5
        change(path, how)
        outcomes = {
            old_or_error(read, path, how)
            for read in (
                lambda: f.read().values,
                lambda: f[1:, 2:],
                lambda: f.read_window(0.5, 2.5, 3.5, 0.5).values,
                lambda: pickle.loads(pickled)[:, :],
            )
        }
    if how != "removed":
        assert outcomes == {"error"}
    # Unpickled in another process, after the change: the same.
    script = (
        "import pickle, sys\n"
        "import gridsnip\n"
        "f = pickle.loads(sys.stdin.buffer.read())\n"
        "try:\n"
        "    print(f[:, :].tolist())\n"
        "except OSError as error:\n"
        "    print(error)\n"
    )
    done = subprocess.run([sys.executable, "-c", script], input=pickled, capture_output=True,
                          check=True)
    assert done.stdout.decode().strip() in (
        f"Unable to read file {path}",
        f"[Errno 2] Unable to open file {path}",
        str([[1.5] * 4] * 3),
    )


def test_pickles_share_one_open_file_and_carry_the_projection(tmp_path):
    path = seeded(tmp_path, 10, rows=30, columns=20)
    path.with_suffix(".prj").write_text('PROJCS["x"]')
    whole = gridsnip.read(path)
    with gridsnip.open(path) as f:
        data = pickle.dumps(f)
        copies = [pickle.loads(data) for _ in range(3)]
    # The original is closed: the copies read on their own open file, one for all.
    assert len({id(copy._core) for copy in copies}) == 1
    for copy in copies:
        assert copy.crs == 'PROJCS["x"]' and copy.name == str(path)
        assert same_bits(copy[3:7, ::2], whole.values[3:7, ::2])
    copies[0].close()
    assert same_bits(copies[1].read().values, whole.values)  # the shared file stays open
    with pytest.raises(ValueError):
        copies[0][0, 0]


def test_threads_read_one_file_at_once(tmp_path):
    path = seeded(tmp_path, 11, rows=200, columns=50)
    whole = gridsnip.read(path).values
    failures = []
    with gridsnip.open(path, threads=2) as f:
        barrier = threading.Barrier(6)

        def work(seed):
            rng = np.random.default_rng(seed)
            barrier.wait()
            for _ in range(40):
                r0, c0 = int(rng.integers(0, 199)), int(rng.integers(0, 49))
                r1, c1 = int(rng.integers(r0 + 1, 201)), int(rng.integers(c0 + 1, 51))
                if not same_bits(f[r0:r1, c0:c1], whole[r0:r1, c0:c1]):
                    failures.append((r0, r1, c0, c1))
            if not same_bits(f.read().values, whole):
                failures.append("whole")

        threads = [threading.Thread(target=work, args=(seed,)) for seed in range(6)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
    assert failures == []


def test_close_while_another_thread_reads(tmp_path):
    path = seeded(tmp_path, 12, rows=400, columns=300)
    whole = gridsnip.read(path).values
    outcomes = []
    f = gridsnip.open(path)
    started = threading.Event()

    def work():
        while True:
            started.set()
            try:
                values = f.read().values
            except ValueError as error:
                outcomes.append(str(error))
                return
            outcomes.append(same_bits(values, whole))

    reader = threading.Thread(target=work)
    reader.start()
    started.wait()
    f.close()
    reader.join()
    assert outcomes[-1] == "I/O operation on closed file"
    assert all(outcome is True for outcome in outcomes[:-1])
