"""gridsnip: exact float64 ArcGIS ASCII grids and windows as numpy arrays.

Read a whole grid (``read``) or the window between two corners
(``read_window``, the same cells as the ``gridsnip`` command) from a path or a
binary file object; values come straight from the file's text into the array,
exactly (every value is the double its text names). ``write`` writes a grid
back, every number by the exact rule (the fewest of 15, 16 or 17 significant
digits that read back as the same double), replacing the file whole.
``crop`` is the command itself, file to file. ``open`` opens a grid file
once and reads any part of it at that part's cost, also as a Dask array or a
lazy xarray DataArray (``GridFile``). A ``.prj`` file beside a grid is its
projection, kept as text (``crs``).

Errors: the format's and the corners' errors raise ``GridError`` (a
``ValueError``) whose ``str()`` is exactly the library's message; a file that
cannot be opened, read or written raises the matching ``OSError`` subclass
(``FileNotFoundError``, ``PermissionError``, ...) with ``errno`` set where the
system gave one and the command's message as ``strerror``.
"""

import os as _os
from typing import IO as _IO
from typing import Any as _Any
from typing import Optional as _Optional
from typing import Union as _Union

from . import _common, _grid, _gridsnip, _write
from ._grid import Grid
from ._gridfile import GridFile
from ._gridfile import open  # noqa: A001 (gridsnip.open, kept out of __all__)
from ._gridsnip import GridError

__all__ = ["Grid", "GridError", "GridFile", "read", "read_window", "write", "crop", "__version__"]

__version__: str = _gridsnip.__version__

_Source = _Union[_common.PathLike, _IO[bytes]]


def _source(source: _Source) -> _Any:
    """A path as the system's bytes, or the file object itself."""
    if isinstance(source, (str, bytes, _os.PathLike)):
        return _common.path(source)
    if hasattr(source, "readinto") or hasattr(source, "read"):
        return source
    raise TypeError(
        f"a grid source is a path or a binary file object, not {type(source).__name__}"
    )


def _crs(source: _Any) -> _Optional[str]:
    """The projection beside a grid named by its path; a file object has none."""
    return _common.read_crs(source) if isinstance(source, bytes) else None


def read(source: _Source, *, threads: int = 0) -> Grid:
    """Reads the whole grid from a path or a binary file object.

    A regular file is checked and parsed on every processor (``threads``: how
    many; 0 for all); any other source (a pipe, ``gzip.open(...)``) is read
    once, in order. A grid named by its path gets the text of the .prj file
    beside it as ``crs``. Raises GridError with the library's message for a
    grid that breaks the format, OSError for a file that cannot be opened or
    read; an exception of a file object's own passes through unchanged.
    """
    source = _source(source)
    parts = _gridsnip.read(source, _common.threads(threads))
    return _grid.make(parts, _crs(source))


def read_window(
    source: _Source,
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
    source = _source(source)
    parts = _gridsnip.read_window(
        source,
        float(nw_lon),
        float(nw_lat),
        float(se_lon),
        float(se_lat),
        _common.threads(threads),
    )
    return _grid.make(parts, _crs(source))


def write(
    path: _common.PathLike,
    grid: _Any,
    *,
    xllcorner: _Optional[float] = None,
    yllcorner: _Optional[float] = None,
    cellsize: _Optional[float] = None,
    nodata: _Optional[float] = None,
    crs: _Optional[str] = None,
) -> None:
    """Writes the grid as an ArcGIS ASCII grid, every number by the exact rule.

    ``grid`` is a Grid; an ``xarray.DataArray`` (placed as ``Grid`` places
    one); a Dask array or Dask-backed DataArray, written in bands of whole
    rows, one row of its chunks at a time, in order, never held whole; or any
    2-D array of numbers. The keywords place what does not place itself (a
    Dask or numpy array), or take precedence over what a DataArray says; a
    Grid takes none.

    The file is replaced whole, as the command replaces its output: the text
    goes to a temporary file in the same folder, renamed over the target once
    complete; on any error the target keeps its old content. A grid with a
    projection (``crs``) gets it in the .prj file beside the target, replaced
    whole the same way just before the grid's own rename; a grid without one
    leaves a .prj that is there as it is.
    """
    _write.write(
        _common.path(path),
        grid,
        {
            "xllcorner": xllcorner,
            "yllcorner": yllcorner,
            "cellsize": cellsize,
            "nodata": nodata,
            "crs": crs,
        },
    )


def crop(
    nw_lon: float,
    nw_lat: float,
    se_lon: float,
    se_lat: float,
    input: _common.PathLike,
    output: _common.PathLike,
) -> None:
    """The gridsnip command, file to file: the window between the corners of the
    grid in ``input`` written to ``output`` (replaced whole), with the command's
    messages and its exact numbers."""
    _gridsnip.crop(
        float(nw_lon),
        float(nw_lat),
        float(se_lon),
        float(se_lat),
        _common.path(input),
        _common.path(output),
    )
