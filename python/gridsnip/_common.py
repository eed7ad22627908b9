"""Helpers the package's modules share: names, thread counts, the projection beside a grid,
the reader's cell placement, and the optional packages."""

import errno
import importlib
import operator
import os
import re
import stat
from typing import Any, Optional, Tuple, Union

import numpy as np

from . import _gridsnip

PathLike = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]

# The largest ncols or nrows the reader takes (an edge axis holds one point
# more, and its size is a 32-bit number).
MOST_CELLS = 2**31 - 2

# A projection file is a line or two of text; a larger one is not read, so
# that a stray file beside a grid cannot make a read allocate without bound.
MOST_PRJ_BYTES = 1 << 20

# WKT (1 and 2) opens with an upper-case keyword and a bracket: GEOGCS[,
# PROJCS[, PROJCRS[, ...; the older ArcInfo text ("Projection GEOGRAPHIC")
# does not.
_WKT = re.compile(r"\s*[A-Z][A-Z0-9_]*\s*[\[(]")


def path(name: PathLike) -> bytes:
    """A path as the system's bytes."""
    if not isinstance(name, (str, bytes, os.PathLike)):
        raise TypeError(f"a file name is a str or os.PathLike, not {type(name).__name__}")
    encoded = os.fsencode(name)
    # The system's calls end a name at its first NUL: such a name would
    # reach another file, so it is refused, as open() refuses it.
    if b"\0" in encoded:
        raise ValueError("embedded null byte")
    return encoded


# The most threads a read may be asked for (the module takes a C int).
MOST_THREADS = 2**31 - 1


def threads(count: int) -> int:
    # An integer as such (operator.index): 1.5 and "2" are no count, and a bool
    # is no count even though it is an int.
    if isinstance(count, bool):
        raise TypeError("threads must be an integer, not bool")
    try:
        count = operator.index(count)
    except TypeError:
        raise TypeError(f"threads must be an integer, not {type(count).__name__}") from None
    if count < 0:
        raise ValueError(f"threads must be 0 (every processor) or more, not {count}")
    if count > MOST_THREADS:
        raise ValueError(f"threads must be at most {MOST_THREADS}, not {count}")
    return count


def prj_path(grid_path: bytes) -> bytes:
    """The projection file beside a grid: the same name with the extension .prj."""
    return os.path.splitext(grid_path)[0] + b".prj"


def read_crs(grid_path: bytes) -> Optional[str]:
    """The text of the .prj file beside the grid, or None where there is none.

    Decoded as UTF-8, bytes that are not kept as surrogate escapes, so that
    writing it back gives the same bytes. A .prj that is there but cannot be
    read, or is not a regular file, raises OSError; one larger than MOST_PRJ_BYTES
    raises ValueError.
    """
    name = prj_path(grid_path)
    try:
        # Opened without waiting: a FIFO of that name must not hold the read.
        descriptor = os.open(name, os.O_RDONLY | getattr(os, "O_NONBLOCK", 0))
    except FileNotFoundError:
        return None
    with os.fdopen(descriptor, "rb") as prj:
        mode = os.fstat(descriptor).st_mode
        if stat.S_ISDIR(mode):
            raise IsADirectoryError(errno.EISDIR, os.strerror(errno.EISDIR), os.fsdecode(name))
        if not stat.S_ISREG(mode):
            raise OSError(errno.EINVAL, "not a regular file", os.fsdecode(name))
        text = prj.read(MOST_PRJ_BYTES + 1)
    if len(text) > MOST_PRJ_BYTES:
        raise ValueError(
            f"{os.fsdecode(prj_path(grid_path))} holds more than {MOST_PRJ_BYTES} bytes: "
            "not a projection"
        )
    return text.decode("utf-8", "surrogateescape")


def crs_bytes(crs: Optional[str]) -> Optional[bytes]:
    return None if crs is None else crs.encode("utf-8", "surrogateescape")


def is_wkt(crs: str) -> bool:
    return _WKT.match(crs) is not None


def geotransform_text(geotransform: Tuple[float, ...]) -> str:
    """GDAL's GeoTransform attribute: six numbers, each written exactly (repr reads back
    as the same double)."""
    return " ".join(repr(float(value)) for value in geotransform)


def edges(start: float, step: float, count: int) -> np.ndarray:
    """count + 1 edges from start, each the one before plus step, rounded to double at
    every step (np.cumsum adds in order), as the reader forms them."""
    steps = np.full(count + 1, step, dtype=np.float64)
    steps[0] = start
    return np.cumsum(steps)


def centres(grid: Any) -> Tuple[np.ndarray, np.ndarray]:
    """(x, y): the cell centres as the reader places cells, x rising from west to east,
    y falling from north to south (row 0 the northernmost)."""
    x_edges = edges(grid.xllcorner, grid.cellsize, grid.ncols)
    y_edges = edges(grid.yllcorner, grid.cellsize, grid.nrows)[::-1]  # north first
    a, b = x_edges[:-1], x_edges[1:]
    x = np.where(b > a, a + (b - a) * 0.5, a + (a - b) * 0.5)
    a, b = y_edges[:-1], y_edges[1:]
    y = np.where(a > b, a + (b - a) * 0.5, a + (a - b) * 0.5)
    return x, y


def _ordered(value: float) -> int:
    """The double's place in the order of doubles, as an integer (for bisection)."""
    bits = int(np.float64(value).view(np.int64))
    return bits if bits >= 0 else -(bits & 0x7FFFFFFFFFFFFFFF)


def _from_ordered(place: int) -> float:
    bits = place if place >= 0 else (-place) | -0x8000000000000000
    return float(np.int64(bits).view(np.float64))


def south_from_north(north: float, cellsize: float, nrows: int) -> float:
    """The yllcorner whose northern edge, formed as the reader forms it (nrows successive
    additions of cellsize), is `north`; where none is, the one whose edge comes nearest.

    The edge grows with the corner (each rounded addition keeps the order), so the
    smallest corner whose edge reaches `north` is found by bisection over the doubles.
    """
    guess = north - nrows * cellsize
    if not (np.isfinite(guess) and np.isfinite(north)):
        return guess

    def edge(place: int) -> float:
        return _gridsnip.edge(_from_ordered(place), cellsize, nrows)

    middle = _ordered(guess)
    if edge(middle) == north:
        return guess
    # Bracketed within 2**40 doubles of the guess (far beyond any rounding the
    # additions make); an edge that never reaches `north` gives the guess.
    reach = 1
    while edge(middle - reach) >= north:
        reach *= 2
        if reach > 2**40:
            return guess
    low = middle - reach
    reach = 1
    while edge(middle + reach) < north:
        reach *= 2
        if reach > 2**40:
            return guess
    high = middle + reach
    while high - low > 1:  # edge(low) < north <= edge(high)
        half = (low + high) // 2
        if edge(half) < north:
            low = half
        else:
            high = half
    if edge(high) - north <= north - edge(low):
        return _from_ordered(high)
    return _from_ordered(low)


def need(what: str, module: str, debian: str) -> Any:
    """Imports an optional package, or raises ImportError naming what to install."""
    try:
        return importlib.import_module(module)
    except ImportError as error:
        package = module.split(".")[0]
        raise ImportError(
            f"{what} needs {package}: install Debian's {debian} (or pip install {package})"
        ) from error
