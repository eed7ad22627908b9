"""Shared helpers of the gridsnip package's tests: the command as yardstick, grids made from seeds."""

import os
import re
import shutil
import subprocess
from pathlib import Path

import numpy as np
import pytest

# The command, the yardstick of the tests that run it: the one GRIDSNIP_EXE
# names (CTest passes the one built beside the module), else the one on the
# PATH. Without it those tests skip, except under CTest, which sets
# GRIDSNIP_UNDER_CTEST: there a missing command is a failure.
EXE = os.environ.get("GRIDSNIP_EXE") or shutil.which("gridsnip") or ""
UNDER_CTEST = bool(os.environ.get("GRIDSNIP_UNDER_CTEST"))
NO_COMMAND = "the gridsnip command is not found: set GRIDSNIP_EXE to it or put it on the PATH"
EXAMPLES = Path(os.environ.get("GRIDSNIP_EXAMPLES_DIR", Path(__file__).parents[2] / "examples"))
ROOT = Path(__file__).parents[2]


# Skips: a test that cannot show anything here skips with a key in brackets,
# pytest.skip("[no-dev-full] ..."). Where GRIDSNIP_ALLOWED_SKIPS is set (the
# CMake presets set it), it lists the keys a run allows, separated by commas;
# a skip for any other key then fails the test, as in the C++ tests.
@pytest.hookimpl(hookwrapper=True)
def pytest_runtest_makereport(item, call):
    report = (yield).get_result()
    allowed = os.environ.get("GRIDSNIP_ALLOWED_SKIPS")
    if allowed is None or not report.skipped or hasattr(report, "wasxfail"):
        return
    reason = report.longrepr[2] if isinstance(report.longrepr, tuple) else str(report.longrepr)
    key = re.match(r"(?:Skipped: )?\[([^\]]*)\]", reason)
    if key is None or key.group(1) not in allowed.split(","):
        report.outcome = "failed"
        report.longrepr = (
            f"this test skips for a reason the run does not allow: {reason} "
            f"(GRIDSNIP_ALLOWED_SKIPS={allowed})"
        )


def run_command(*arguments):
    """Runs the gridsnip command; returns (status, stdout bytes, stderr text)."""
    if not EXE:
        if UNDER_CTEST:
            pytest.fail(NO_COMMAND)
        pytest.skip(NO_COMMAND)
    done = subprocess.run([EXE, *map(str, arguments)], capture_output=True, check=False)
    return done.returncode, done.stdout, done.stderr.decode()


def corner_text(value):
    """A coordinate as the command's argument: repr reads back (atof) as the same double."""
    return repr(float(value))


def parse_grid(text):
    """The six header numbers and the values of a grid's text, each parsed by Python's
    float (correctly rounded, as the library's reader)."""
    tokens = text.split()
    header = {tokens[i].decode().lower(): tokens[i + 1] for i in range(0, 12, 2)}
    ncols, nrows = int(header["ncols"]), int(header["nrows"])
    values = np.array([float(t) for t in tokens[12 : 12 + ncols * nrows]], dtype=np.float64)
    return {
        "ncols": ncols,
        "nrows": nrows,
        "xllcorner": float(header["xllcorner"]),
        "yllcorner": float(header["yllcorner"]),
        "cellsize": float(header["cellsize"]),
        "nodata": float(header["nodata_value"]),
        "values": values.reshape(nrows, ncols),
    }


def same_bits(a, b):
    """True when two float64 arrays hold the same bits, cell for cell (so -0.0 differs
    from 0.0, and NaN equals NaN)."""
    a = np.ascontiguousarray(a, dtype=np.float64)
    b = np.ascontiguousarray(b, dtype=np.float64)
    return a.shape == b.shape and np.array_equal(a.view(np.int64), b.view(np.int64))


# Value texts a grid may hold: shortest and longer forms, signs, exponents, the
# extremes of the double range, and the special values the reader accepts.
SPECIAL_TEXTS = [
    "-0",
    "-0.0",
    "5e-324",
    "2.2250738585072014e-308",
    "4.9406564584124654e-324",
    "1.7976931348623157e+308",
    "1721.0031195746528283",
    "0.30000000000000004",
    "+5",
    "1E3",
    ".5",
    "nan",
    "inf",
    "-inf",
    "-9999",
]


def random_grid_text(seed, rows=None, columns=None, nodata="-9999"):
    """A grid's text from a seed: random 15- to 17-digit values, integers, no-data
    cells and the special texts above, spread over lines and blanks at random."""
    rng = np.random.default_rng(seed)
    rows = rows or int(rng.integers(1, 30))
    columns = columns or int(rng.integers(1, 30))
    cellsize = repr(float(rng.choice([0.5, 0.1, 0.008333333333333333, 30.0, 1e-3])))
    xll = repr(float(rng.uniform(-180, 180)))
    yll = repr(float(rng.uniform(-90, 90)))
    texts = []
    for _ in range(rows * columns):
        kind = rng.integers(0, 6)
        if kind == 0:
            texts.append(repr(float(rng.normal(0, 1000))))
        elif kind == 1:
            texts.append(f"{rng.normal(0, 1e6):.17g}")
        elif kind == 2:
            texts.append(str(int(rng.integers(-5000, 5000))))
        elif kind == 3:
            texts.append(nodata)
        elif kind == 4:
            texts.append(str(rng.choice(SPECIAL_TEXTS)))
        else:
            texts.append(f"{rng.uniform(-1, 1):.6e}")
    body = []
    for index, text in enumerate(texts):
        body.append(text)
        body.append("\n" if (index + 1) % columns == 0 or rng.random() < 0.05 else " ")
    header = (
        f"ncols {columns}\nnrows {rows}\nxllcorner {xll}\nyllcorner {yll}\n"
        f"cellsize {cellsize}\nNODATA_value {nodata}\n"
    )
    return (header + "".join(body)).encode()


def inner_corners(grid, rng=None):
    """Corners a fraction of a cell inside a grid's outer edges (the whole grid), or
    with `rng` two random points inside it (some window)."""
    west, south, east, north = grid.bounds
    inset = grid.cellsize * 0.25
    if rng is None:
        return (west + inset, north - inset, east - inset, south + inset)
    xs = rng.uniform(west + inset, east - inset, 2)
    ys = rng.uniform(south + inset, north - inset, 2)
    return (xs[0], ys[0], xs[1], ys[1])
