"""_gridsnip.GridFile, the binding the package's opened files stand on: every read
against _gridsnip.read and read_window, bit for bit; read_into's refusals; states;
close while another thread reads."""

import os
import pickle
import threading

import numpy as np
import pytest

from gridsnip import GridError, _gridsnip
from conftest import random_grid_text, same_bits


def write(tmp_path, text, name="grid.asc"):
    path = tmp_path / name
    path.write_bytes(text.encode() if isinstance(text, str) else text)
    return os.fsencode(path)


@pytest.mark.parametrize("seed", range(12))
@pytest.mark.parametrize("threads", [1, 2, 4])
def test_reads_equal_the_one_shot_reads(tmp_path, seed, threads):
    path = write(tmp_path, random_grid_text(seed))
    whole = _gridsnip.read(path, 1)
    f = _gridsnip.GridFile(path, threads)
    ncols, nrows = f.header[:2]
    assert f.header == (ncols, nrows) + tuple(whole[1:])
    got = f.read(threads)
    assert same_bits(got[0], whole[0]) and got[1:] == whole[1:]
    rng = np.random.default_rng(seed)
    west, south, size = whole[1], whole[2], whole[3]
    for _ in range(5):
        xs = np.sort(rng.uniform(west, west + ncols * size, 2))
        ys = np.sort(rng.uniform(south, south + nrows * size, 2))
        window = _gridsnip.read_window(path, xs[0], ys[1], xs[1], ys[0], 1)
        mine = f.read_window(xs[0], ys[1], xs[1], ys[0], threads)
        assert same_bits(mine[0], window[0]) and mine[1:] == window[1:]
        c0, r0 = int(rng.integers(0, ncols)), int(rng.integers(0, nrows))
        nc, nr = int(rng.integers(1, ncols - c0 + 1)), int(rng.integers(1, nrows - r0 + 1))
        out = np.full((nr, nc), 7.0)
        f.read_into(c0, r0, nc, nr, out, threads)
        assert same_bits(out, whole[0][r0 : r0 + nr, c0 : c0 + nc])


def test_errors_are_those_of_read(tmp_path):
    missing = os.fsencode(tmp_path / "missing.asc")
    with pytest.raises(FileNotFoundError) as raised:
        _gridsnip.GridFile(missing, 0)
    assert str(raised.value.args[1]) == "Unable to open file " + os.fsdecode(missing)
    broken = write(tmp_path, "ncols 2 nrows 2 xllcorner 0 yllcorner 0 cellsize 1 NODATA_value 0 1 2 x 4")
    with pytest.raises(GridError) as one:
        _gridsnip.read(broken, 0)
    with pytest.raises(GridError) as other:
        _gridsnip.GridFile(broken, 0)
    assert str(one.value) == str(other.value)
    fifo = tmp_path / "fifo"
    os.mkfifo(fifo)
    with pytest.raises(OSError, match="not a regular file"):
        _gridsnip.GridFile(os.fsencode(fifo), 0)


def test_read_into_refuses_before_reading(tmp_path):
    f = _gridsnip.GridFile(write(tmp_path, random_grid_text(3, rows=4, columns=5)), 0)
    for out, kind in [
        ([0.0] * 4, TypeError),
        (np.zeros(4, dtype=np.float32), TypeError),
        (np.zeros((4, 2))[:, :1].copy()[::2], ValueError),
        (np.zeros((2, 4)).T, ValueError),
        (np.zeros(5), ValueError),
    ]:
        with pytest.raises(kind):
            f.read_into(0, 0, 2, 2, out, 0)
    readonly = np.zeros(4)
    readonly.flags.writeable = False
    with pytest.raises(ValueError):
        f.read_into(0, 0, 2, 2, readonly, 0)
    out = np.full(4, 7.0)
    with pytest.raises(GridError, match="Cells are out of range"):
        f.read_into(4, 0, 2, 2, out, 0)
    assert (out == 7.0).all()


def test_state_round_trip_in_this_process(tmp_path):
    path = write(tmp_path, random_grid_text(5))
    f = _gridsnip.GridFile(path, 0)
    state = f.state()
    assert isinstance(state, bytes)
    g = _gridsnip.GridFile.from_state(state)
    assert g.header == f.header
    assert g.state() == state  # not yet opened: the state as given
    assert same_bits(g.read(0)[0], f.read(0)[0])
    assert pickle.loads(pickle.dumps(state)) == state
    for bad in [b"", b"gridsnip", state[:-1], state + b"x", b"X" + state[1:]]:
        with pytest.raises(ValueError):
            _gridsnip.GridFile.from_state(bad)


def test_changed_file_is_refused_after_a_state(tmp_path):
    path = write(tmp_path, random_grid_text(6, rows=5, columns=5))
    state = _gridsnip.GridFile(path, 0).state()
    before = os.stat(path)
    text = open(path, "rb").read()
    while os.stat(path).st_mtime_ns == before.st_mtime_ns:
        with open(path, "wb") as out:
            out.write(text)
    g = _gridsnip.GridFile.from_state(state)
    with pytest.raises(OSError, match="Unable to read file"):
        g.read(0)


def test_closed_file_refuses_reads_and_a_read_under_way_ends(tmp_path):
    text = random_grid_text(8, rows=300, columns=300)
    f = _gridsnip.GridFile(write(tmp_path, text), 2)
    whole = f.read(0)[0]
    results = []

    def reader():
        try:
            for _ in range(20):
                results.append(same_bits(f.read(2)[0], whole))
        except ValueError as error:
            results.append(str(error))

    threads = [threading.Thread(target=reader) for _ in range(3)]
    for t in threads:
        t.start()
    f.close()
    for t in threads:
        t.join()
    assert all(r is True or r == "I/O operation on closed file" for r in results)
    for call in (lambda: f.read(0), lambda: f.state(), lambda: f.read_window(0, 0, 0, 0, 0)):
        with pytest.raises(ValueError, match="I/O operation on closed file"):
            call()
