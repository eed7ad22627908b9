"""Type stubs of gridsnip's compiled core; the package's own functions wrap these."""

from typing import Any, Tuple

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
) -> None:
    """Writes the grid to the file named `path`, replaced whole."""

def crop(x1: float, y1: float, x2: float, y2: float, input: bytes, output: bytes) -> None:
    """The gridsnip command, file to file."""

def edge(start: float, step: float, segments: int) -> float:
    """The last edge formed from `start` by `segments` successive additions of `step`."""
