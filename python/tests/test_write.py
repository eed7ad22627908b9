"""write then read gives back every value and number bit for bit; the file is replaced whole."""

import errno
import os
import stat
import subprocess
import sys

import numpy as np
import pytest

import gridsnip
from conftest import same_bits

# Values whose text needs 16 or 17 significant digits, signed zeros, NaN, the
# infinities, subnormals and the extremes of the double range.
HARD_VALUES = [
    1721.0031195746528,
    0.1 + 0.2,
    2.0 / 3.0,
    -0.0,
    0.0,
    float("nan"),
    float("inf"),
    float("-inf"),
    5e-324,
    2.225073858507201e-308,
    2.2250738585072014e-308,
    1.7976931348623157e308,
    -9999.0,
    123456789012345678.0,
    9007199254740993.0,
]


def test_hard_values_round_trip_exactly(tmp_path):
    rng = np.random.default_rng(7)
    random = rng.normal(0, 1e3, 40) * 10.0 ** rng.integers(-300, 300, 40)
    values = np.concatenate([HARD_VALUES, random, [0.0] * 5]).reshape(6, 10)
    grid = gridsnip.Grid(values, -120.4999999999996, 37.00000000000001, 1 / 120, nodata=-32768.0)
    path = tmp_path / "out.asc"
    gridsnip.write(path, grid)
    back = gridsnip.read(path)
    assert same_bits(back.values, values)
    assert (back.xllcorner, back.yllcorner, back.cellsize, back.nodata) == (
        grid.xllcorner,
        grid.yllcorner,
        grid.cellsize,
        grid.nodata,
    )
    assert back.bounds == grid.bounds
    text = path.read_text().splitlines()
    assert text[:6] == [
        "ncols 10",
        "nrows 6",
        "xllcorner -120.4999999999996",
        "yllcorner 37.00000000000001",
        "cellsize 0.008333333333333333",
        "NODATA_value -32768",
    ]
    # Every number by the exact rule: the shortest of 15, 16 or 17 digits.
    assert text[6].split()[:3] == ["1721.0031195746528", "0.30000000000000004", "0.6666666666666666"]


def _exact(value):
    """The exact rule in Python: the fewest of 15, 16 or 17 significant digits that
    read back as the same double, as "%.{that}g" writes them."""
    for digits in (15, 16, 17):
        text = "%.*g" % (digits, value)
        if float(text) == value:
            return text
    return text


def test_a_grid_of_many_bands_is_written_row_by_row_in_order(tmp_path):
    # The text is made on every processor in bands that cut rows: the file is
    # still the one-thread text, row by row.
    rng = np.random.default_rng(30)
    values = rng.normal(0, 1e3, (173, 701)) * 10.0 ** rng.integers(-300, 300, (173, 701))
    hard = rng.integers(0, len(HARD_VALUES), values.shape)
    values = np.where(rng.random(values.shape) < 0.2, np.array(HARD_VALUES)[hard], values)
    path = tmp_path / "out.asc"
    gridsnip.write(path, gridsnip.Grid(values, 0, 0, 1))
    body = path.read_text().split("\n")[6:]
    assert body == ["".join(_exact(v) + " " for v in row) for row in values.tolist()] + [""]


def test_a_read_window_written_is_the_commands_window(tmp_path):
    source = tmp_path / "grid.asc"
    source.write_bytes(
        b"ncols 4 nrows 3 xllcorner 2 yllcorner 4 cellsize 0.5 NODATA_value -32768\n"
        b"1.5 -32768 3e-5 4\n5 6.25 7 8\n9 10 11 12\n"
    )
    window = gridsnip.read_window(source, 2.6, 4.9, 3.2, 4.1)
    gridsnip.write(tmp_path / "mine.asc", window)
    gridsnip.crop(2.6, 4.9, 3.2, 4.1, source, tmp_path / "command.asc")
    assert (tmp_path / "mine.asc").read_bytes() == (tmp_path / "command.asc").read_bytes()


def test_replaces_the_file_whole_keeping_its_mode(tmp_path):
    path = tmp_path / "out.asc"
    path.write_text("old")
    os.chmod(path, 0o640)
    gridsnip.write(path, gridsnip.Grid([[1.0, 2.0]], 0, 0, 1))
    assert gridsnip.read(path).values.tolist() == [[1.0, 2.0]]
    assert stat.S_IMODE(os.stat(path).st_mode) == 0o640
    assert [p.name for p in tmp_path.iterdir()] == ["out.asc"]  # no temporary file left


def test_a_failed_write_keeps_the_old_file(tmp_path):
    # Guards the temporary file: a write that fails midway (here past a file-size
    # limit) leaves the target as it was and no temporary file behind.
    path = tmp_path / "out.asc"
    path.write_text("old")
    script = (
        "import resource, sys, numpy, gridsnip\n"
        "resource.setrlimit(resource.RLIMIT_FSIZE, (100000, 100000))\n"
        "try:\n"
        "    gridsnip.write(sys.argv[1], gridsnip.Grid(numpy.full((300, 300), 0.1), 0, 0, 1))\n"
        "except OSError as error:\n"
        "    print(type(error).__name__, error.errno, error.strerror)\n"
    )
    done = subprocess.run(
        [sys.executable, "-c", script, str(path)], capture_output=True, text=True, check=True
    )
    assert done.stdout == f"OSError {errno.EFBIG} Unable to write file {path}\n"
    assert path.read_text() == "old"
    assert [p.name for p in tmp_path.iterdir()] == ["out.asc"]
    with pytest.raises(FileNotFoundError) as raised:
        gridsnip.write(tmp_path / "missing" / "out.asc", gridsnip.Grid([[1.0]], 0, 0, 1))
    assert raised.value.strerror == f"Unable to open file {tmp_path / 'missing' / 'out.asc'}"
    assert raised.value.errno == errno.ENOENT


def test_a_full_disk_is_an_oserror_with_its_errno():
    if not os.path.exists("/dev/full"):
        pytest.skip("[no-dev-full] no /dev/full on this system")
    with pytest.raises(OSError) as raised:
        gridsnip.write("/dev/full", gridsnip.Grid(np.zeros((300, 300)), 0, 0, 1))
    assert raised.value.errno == errno.ENOSPC
    assert raised.value.strerror == "Unable to write file /dev/full"
