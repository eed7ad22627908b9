"""Type stubs of gridsnip's compiled core; the package's own functions wrap these."""

from typing import Any, Optional, Tuple

import numpy as np

__version__: str

class GridError(ValueError):
    """A grid that breaks the format's rules, or a corner outside the grid:
    str() is exactly the message of the gridsnip library and command."""

_Parts = Tuple[np.ndarray, float, float, float, float]

def read(source: Any, threads: int = ...) -> _Parts:
    """(values, xllcorner, yllcorner, cellsize, nodata) of the whole grid."""

def read_window(
    source: Any, x1: float, y1: float, x2: float, y2: float, threads: int = ...
) -> _Parts:
    """(values, xllcorner, yllcorner, cellsize, nodata) of the window between two corners."""

def write(
    path: bytes,
    values: np.ndarray,
    xllcorner: float,
    yllcorner: float,
    cellsize: float,
    nodata: float,
    companion: Optional[Tuple[bytes, bytes]] = ...,
) -> None:
    """Writes the grid to the file named `path`, replaced whole; a companion (path, text)
    is put in place just before the grid."""

def crop(x1: float, y1: float, x2: float, y2: float, input: bytes, output: bytes) -> None:
    """The gridsnip command, file to file."""

def edge(start: float, step: float, segments: int) -> float:
    """The last edge formed from `start` by `segments` successive additions of `step`."""

class RowWriter:
    """A grid written band by band through a temporary file, renamed over the target
    once the last row is written; a companion file (the projection) is put in place
    once the grid's text is on the disk, just before the grid's rename."""

    def __init__(
        self,
        path: bytes,
        ncols: int,
        nrows: int,
        xllcorner: float,
        yllcorner: float,
        cellsize: float,
        nodata: float,
        companion: Optional[Tuple[bytes, bytes]] = ...,
    ) -> None: ...
    def write(self, values: np.ndarray, last: bool = ...) -> None:
        """Writes the next rows; with last, puts the companion, then the grid, in place."""
    def abort(self) -> None:
        """Gives up: the target keeps its old content."""

class GridFile:
    """A grid file opened and checked once (its header, the notes of its body, its
    identity), then read by window from any thread, each read costing its cells."""

    def __init__(self, path: bytes, threads: int = ...) -> None:
        """Opens the file named `path` and checks it; raises as read does. A FIFO or
        any other file that is not a regular file is refused (OSError)."""
    @staticmethod
    def from_state(state: bytes) -> "GridFile":
        """A GridFile from state(): opens the file on first use, checking that it is
        the file saved (OSError otherwise); ValueError for a malformed state."""
    @property
    def header(self) -> Tuple[int, int, float, float, float, float]:
        """(ncols, nrows, xllcorner, yllcorner, cellsize, nodata)"""
    def read(self, threads: int = ...) -> _Parts:
        """(values, xllcorner, yllcorner, cellsize, nodata) of the whole grid."""
    def read_window(
        self, nw_lon: float, nw_lat: float, se_lon: float, se_lat: float, threads: int = ...
    ) -> _Parts:
        """(values, xllcorner, yllcorner, cellsize, nodata) of the window between two
        corners."""
    def read_into(
        self,
        first_col: int,
        first_row: int,
        ncols: int,
        nrows: int,
        out: np.ndarray,
        threads: int = ...,
        nodata_as_nan: bool = ...,
    ) -> None:
        """The cells of a range into `out`, a writable C-contiguous float64 array of
        exactly nrows * ncols elements; checked before anything is read. With
        `nodata_as_nan`, cells equal to the no-data value come back as NaN."""
    def state(self) -> bytes:
        """An opaque, versioned serialisation for from_state."""
    def close(self) -> None:
        """Lets the file go once the reads under way end; later reads raise ValueError."""
