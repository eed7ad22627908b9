"""gridsnip: exact float64 ArcGIS ASCII grids and windows as numpy arrays.

Read a whole grid (``read``) or the window between two corners
(``read_window``, the same cells as the ``gridsnip`` command) from a path or a
binary file object; values come straight from the file's text into the array,
exactly (every value is the double its text names). ``write`` writes a grid
back, every number by the exact rule (the fewest of 15, 16 or 17 significant
digits that read back as the same double), replacing the file whole.
``crop`` is the command itself, file to file.

Errors: the format's and the corners' errors raise ``GridError`` (a
``ValueError``) whose ``str()`` is exactly the library's message; a file that
cannot be opened, read or written raises the matching ``OSError`` subclass
(``FileNotFoundError``, ``PermissionError``, ...) with ``errno`` set where the
system gave one and the command's message as ``strerror``.
"""

from __future__ import annotations

import operator
import os
from typing import IO, Any, Tuple, Union

import numpy as np

from . import _gridsnip
from ._gridsnip import GridError

__all__ = ["Grid", "GridError", "read", "read_window", "write", "crop", "__version__"]

__version__: str = _gridsnip.__version__

PathLike = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]
Source = Union[PathLike, IO[bytes]]

# The largest ncols or nrows the reader takes (an edge axis holds one point
# more, and its size is a 32-bit number).
_MOST_CELLS = 2**31 - 2


class Grid:
    """A grid of float64 values placed in space as an ArcGIS ASCII grid places it.

    ``values[row, column]``: row 0 is the northernmost row, column 0 the
    westernmost. ``xllcorner`` and ``yllcorner`` are the western and southern
    edges, ``cellsize`` the width and height of a cell, ``nodata`` the value
    that marks a cell without data (by equality).
    """

    __slots__ = ("_values", "_xllcorner", "_yllcorner", "_cellsize", "_nodata")

    def __init__(
        self,
        values: Any,
        xllcorner: float,
        yllcorner: float,
        cellsize: float,
        nodata: float = -9999.0,
    ) -> None:
        """Makes a grid of any 2-D array of numbers (converted to C-contiguous
        float64 where it is not already; an array that is, is kept, not copied).

        Raises ValueError when the values are not 2-D, hold no cell, have more
        than 2**31 - 2 rows or columns, when cellsize is not a positive finite
        number, or when a corner is not finite (the format reads no other grid
        back).
        """
        array = np.asarray(values, dtype=np.float64)
        if array.ndim != 2:
            raise ValueError(
                f"Grid values must be a 2-D array (rows, columns), not {array.ndim}-D"
            )
        rows, columns = array.shape
        if rows == 0 or columns == 0:
            raise ValueError(
                f"Grid values must hold at least one row and one column, not {rows} x {columns}"
            )
        if rows > _MOST_CELLS or columns > _MOST_CELLS:
            raise ValueError(f"Grid values may have at most {_MOST_CELLS} rows and columns")
        cellsize = float(cellsize)
        if not (np.isfinite(cellsize) and cellsize > 0):
            raise ValueError(f"Grid cellsize must be a positive finite number, not {cellsize!r}")
        xllcorner, yllcorner = float(xllcorner), float(yllcorner)
        if not (np.isfinite(xllcorner) and np.isfinite(yllcorner)):
            raise ValueError(
                f"Grid corners must be finite numbers, not {xllcorner!r}, {yllcorner!r}"
            )
        self._values = np.ascontiguousarray(array)
        self._xllcorner = xllcorner
        self._yllcorner = yllcorner
        self._cellsize = cellsize
        self._nodata = float(nodata)

    @property
    def values(self) -> np.ndarray:
        """The cells: float64, shape (nrows, ncols), C-contiguous; row 0 is the northernmost."""
        return self._values

    @property
    def xllcorner(self) -> float:
        """X (longitude) of the western edge, as the header gives it."""
        return self._xllcorner

    @property
    def yllcorner(self) -> float:
        """Y (latitude) of the southern edge, as the header gives it."""
        return self._yllcorner

    @property
    def cellsize(self) -> float:
        """Width and height of a cell."""
        return self._cellsize

    @property
    def nodata(self) -> float:
        """The value that marks a cell without data."""
        return self._nodata

    @property
    def nrows(self) -> int:
        """Number of rows."""
        return int(self._values.shape[0])

    @property
    def ncols(self) -> int:
        """Number of columns."""
        return int(self._values.shape[1])

    @property
    def bounds(self) -> Tuple[float, float, float, float]:
        """(west, south, east, north): the outer edges as the reader forms them,
        each edge the one before plus cellsize, rounded to double at every step."""
        east = _gridsnip.edge(self._xllcorner, self._cellsize, self.ncols)
        north = _gridsnip.edge(self._yllcorner, self._cellsize, self.nrows)
        return (self._xllcorner, self._yllcorner, east, north)

    @property
    def geotransform(self) -> Tuple[float, float, float, float, float, float]:
        """(west, cellsize, 0.0, north, 0.0, -cellsize), in GDAL's order."""
        west, _, _, north = self.bounds
        return (west, self._cellsize, 0.0, north, 0.0, -self._cellsize)

    def masked(self) -> np.ma.MaskedArray:
        """The values with every cell equal to nodata masked (a view, not a copy)."""
        return np.ma.MaskedArray(self._values, mask=self._values == self._nodata)

    def __repr__(self) -> str:
        return (
            f"Grid(nrows={self.nrows}, ncols={self.ncols}, xllcorner={self._xllcorner!r}, "
            f"yllcorner={self._yllcorner!r}, cellsize={self._cellsize!r}, nodata={self._nodata!r})"
        )


def _source(source: Source) -> Any:
    """A path as the system's bytes, or the file object itself."""
    if isinstance(source, (str, bytes, os.PathLike)):
        return _path(source)
    if hasattr(source, "readinto") or hasattr(source, "read"):
        return source
    raise TypeError(
        f"a grid source is a path or a binary file object, not {type(source).__name__}"
    )


def _path(path: PathLike) -> bytes:
    if not isinstance(path, (str, bytes, os.PathLike)):
        raise TypeError(f"a file name is a str or os.PathLike, not {type(path).__name__}")
    name = os.fsencode(path)
    # The system's calls end a name at its first NUL: such a name would
    # reach another file, so it is refused, as open() refuses it.
    if b"\0" in name:
        raise ValueError("embedded null byte")
    return name


# The most threads a read may be asked for (the module takes a C int).
_MOST_THREADS = 2**31 - 1


def _threads(threads: int) -> int:
    # An integer as such (operator.index): 1.5 and "2" are no count, and a bool
    # is no count even though it is an int.
    if isinstance(threads, bool):
        raise TypeError("threads must be an integer, not bool")
    try:
        threads = operator.index(threads)
    except TypeError:
        raise TypeError(f"threads must be an integer, not {type(threads).__name__}") from None
    if threads < 0:
        raise ValueError(f"threads must be 0 (every processor) or more, not {threads}")
    if threads > _MOST_THREADS:
        raise ValueError(f"threads must be at most {_MOST_THREADS}, not {threads}")
    return threads


def _grid(parts: Tuple[np.ndarray, float, float, float, float]) -> Grid:
    values, xllcorner, yllcorner, cellsize, nodata = parts
    grid = Grid.__new__(Grid)
    grid._values = values
    grid._xllcorner = xllcorner
    grid._yllcorner = yllcorner
    grid._cellsize = cellsize
    grid._nodata = nodata
    return grid


def read(source: Source, *, threads: int = 0) -> Grid:
    """Reads the whole grid from a path or a binary file object.

    A regular file is checked and parsed on every processor (``threads``: how
    many; 0 for all); any other source (a pipe, ``gzip.open(...)``) is read
    once, in order. Raises GridError with the library's message for a grid
    that breaks the format, OSError for a file that cannot be opened or read;
    an exception of a file object's own passes through unchanged.
    """
    return _grid(_gridsnip.read(_source(source), _threads(threads)))


def read_window(
    source: Source,
    nw_lon: float,
    nw_lat: float,
    se_lon: float,
    se_lat: float,
    *,
    threads: int = 0,
) -> Grid:
    """Reads the window between two corners, in the command's order: the same
    cells as ``gridsnip NW-Longitude NW-Latitude SE-Longitude SE-Latitude``.

    The corners may come in any order. xllcorner and yllcorner are the
    window's edges as the command writes them, cellsize and nodata the
    source's. Memory: the window and a few MiB, whatever the grid's size. A
    corner outside the grid raises GridError("Ordinate is out of range in
    TAxis::GetIndex"), once the grid has been checked.
    """
    return _grid(
        _gridsnip.read_window(
            _source(source),
            float(nw_lon),
            float(nw_lat),
            float(se_lon),
            float(se_lat),
            _threads(threads),
        )
    )


def write(path: PathLike, grid: Grid) -> None:
    """Writes the grid as an ArcGIS ASCII grid, every number by the exact rule.

    The file is replaced whole, as the command replaces its output: the text
    goes to a temporary file in the same folder, renamed over the target once
    complete; on any error the target keeps its old content.
    """
    if not isinstance(grid, Grid):
        raise TypeError(f"write takes a gridsnip.Grid, not {type(grid).__name__}")
    _gridsnip.write(
        _path(path), grid.values, grid.xllcorner, grid.yllcorner, grid.cellsize, grid.nodata
    )


def crop(
    nw_lon: float,
    nw_lat: float,
    se_lon: float,
    se_lat: float,
    input: PathLike,
    output: PathLike,
) -> None:
    """The gridsnip command, file to file: the window between the corners of the
    grid in ``input`` written to ``output`` (replaced whole), with the command's
    messages and its exact numbers."""
    _gridsnip.crop(
        float(nw_lon), float(nw_lat), float(se_lon), float(se_lat), _path(input), _path(output)
    )
