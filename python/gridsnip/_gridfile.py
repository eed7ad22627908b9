"""GridFile: a grid file opened once, read in any part at that part's cost, picklable."""

import collections
import hashlib
import operator
import os
import threading
from typing import Any, Optional, Tuple

import numpy as np

from . import _common, _grid, _gridsnip

# A buffer of at most this many bytes holds the rows of a stepped or
# scattered read before they are picked into the result.
_BUFFER_BYTES = 4 << 20

# Files opened from pickles, one per path and identity (the state's digest),
# shared by every copy unpickled in this process; the least recently used
# beyond the first few is let go (closed once no copy uses it).
_SHARED_MOST = 16
_shared: "collections.OrderedDict[bytes, Any]" = collections.OrderedDict()
_shared_lock = threading.Lock()

_KEY_KINDS = "integers, slices, Ellipsis and one 1-D array of integers (or booleans)"


class GridFile:
    """A grid file opened once: its header and the index of its body are kept, so each
    later read costs the cells it returns, and any number of threads may read it at once.

    Made by ``gridsnip.open(path)``. Behaves as a read-only 2-D float64 array
    of shape (nrows, ncols): ``f[r0:r1, c0:c1]`` (numpy's basic indexing)
    reads those cells. Also a context manager; ``close()`` ends it, and a read
    after it raises ValueError. A file changed since it was opened raises
    OSError("Unable to read file NAME") and never gives a value of the new
    content. Pickled, it carries its path, the file's identity and the body's
    index: unpickled elsewhere it opens the file on first use and reads
    without checking the body again.
    """

    __slots__ = ("_core", "_name", "_crs", "_header", "_threads", "_closed", "_owner", "_state")

    def __init__(self, path: _common.PathLike, *, threads: int = 0) -> None:
        """Opens the grid file and checks it whole (see gridsnip.open)."""
        name = _common.path(path)
        threads = _common.threads(threads)
        core = _gridsnip.GridFile(name, threads)
        try:
            crs = _common.read_crs(name)
        except BaseException:
            core.close()
            raise
        self._start(core, name, crs, threads, True)

    def _start(self, core: Any, name: bytes, crs: Optional[str], threads: int, owner: bool) -> None:
        self._core = core
        self._name = name
        self._crs = crs
        self._threads = threads
        self._header = tuple(core.header)
        self._closed = False
        self._owner = owner  # False: shared with other copies unpickled here
        self._state: Optional[bytes] = None

    # The header, as Grid has it.

    @property
    def name(self) -> str:
        """The path the file was opened by."""
        return os.fsdecode(self._name)

    @property
    def ncols(self) -> int:
        """Number of columns."""
        return int(self._header[0])

    @property
    def nrows(self) -> int:
        """Number of rows."""
        return int(self._header[1])

    @property
    def xllcorner(self) -> float:
        """X (longitude) of the western edge, as the header gives it."""
        return float(self._header[2])

    @property
    def yllcorner(self) -> float:
        """Y (latitude) of the southern edge, as the header gives it."""
        return float(self._header[3])

    @property
    def cellsize(self) -> float:
        """Width and height of a cell."""
        return float(self._header[4])

    @property
    def nodata(self) -> float:
        """The value that marks a cell without data."""
        return float(self._header[5])

    @property
    def crs(self) -> Optional[str]:
        """The text of the .prj file beside the grid when it was opened; None where there is none."""
        return self._crs

    @property
    def bounds(self) -> Tuple[float, float, float, float]:
        """(west, south, east, north): the outer edges as the reader forms them."""
        return _grid.bounds(self)

    @property
    def geotransform(self) -> Tuple[float, float, float, float, float, float]:
        """(west, cellsize, 0.0, north, 0.0, -cellsize), in GDAL's order."""
        return _grid.geotransform(self)

    @property
    def shape(self) -> Tuple[int, int]:
        """(nrows, ncols)."""
        return (self.nrows, self.ncols)

    @property
    def ndim(self) -> int:
        """2."""
        return 2

    @property
    def dtype(self) -> np.dtype:
        """float64: every value is the double its text names."""
        return np.dtype(np.float64)

    @property
    def size(self) -> int:
        """nrows * ncols."""
        return self.nrows * self.ncols

    @property
    def closed(self) -> bool:
        """True once close() was called."""
        return self._closed

    def __len__(self) -> int:
        return self.nrows

    # Reads.

    def read(self, *, threads: Optional[int] = None) -> _grid.Grid:
        """The whole grid, equal to gridsnip.read(path) (``threads``: the reader's threads,
        by default those given to open)."""
        core = self._live()
        return _grid.make(core.read(self._threads_for(threads)), self._crs)

    def read_window(
        self,
        nw_lon: float,
        nw_lat: float,
        se_lon: float,
        se_lat: float,
        *,
        threads: Optional[int] = None,
    ) -> _grid.Grid:
        """The window between two corners, equal to gridsnip.read_window(path, ...): the
        command's cells, corners and messages."""
        core = self._live()
        parts = core.read_window(
            float(nw_lon),
            float(nw_lat),
            float(se_lon),
            float(se_lat),
            self._threads_for(threads),
        )
        return _grid.make(parts, self._crs)

    def __getitem__(self, key: Any) -> Any:
        """The cells numpy's indexing selects, as a new float64 array (a float for two integers).

        Takes integers (negative from the end), slices (with steps, negative
        too), Ellipsis, and on one axis a 1-D array of integers or booleans.
        Only the rows selected are read: a stepped key never holds the rows it
        skips. IndexError for an index out of range or a key of another kind.
        """
        return self._read(key, self._threads)

    def _read(self, key: Any, threads: int, masked: bool = False) -> Any:
        """The cells `key` selects; with `masked`, those equal to the no-data value as NaN."""
        core = self._live()
        rows, columns, drop = _selection(key, self.shape)
        out = np.empty((len(rows), len(columns)), dtype=np.float64)
        if out.size:
            _fill(core, out, rows, columns, threads, masked)
        if drop == (True, True):
            return out[0, 0]
        if drop[0]:
            return out[0]
        if drop[1]:
            return out[:, 0]
        return out

    def __array__(self, dtype: Any = None, copy: Any = None) -> np.ndarray:
        """The whole grid (numpy.asarray(f)): always a new array."""
        values = self._read(Ellipsis, self._threads)
        return values if dtype is None else values.astype(dtype)

    # Dask and xarray.

    def to_dask(self, chunks: Any = "auto", *, masked: bool = False) -> Any:
        """A dask.array.Array of the grid's cells whose chunks are range reads, each on one
        thread (Dask gives the parallelism). ``chunks`` as Dask takes them; "auto" makes
        bands of whole rows. With ``masked``, cells equal to the no-data value read as NaN
        (set as each chunk is read, no extra pass), so that NaN-skipping reductions such as
        ``dask.array.nanmean`` take the cells with data; every other value is the file's.
        Its name is the same for the same file, identity, chunks and masking, so graphs of
        one file share their tasks. Needs Dask (Debian's python3-dask)."""
        _common.need("to_dask", "dask.array", "python3-dask")
        from . import _dask

        self._live()
        return _dask.to_dask(self, chunks, bool(masked))

    def to_xarray(self, chunks: Any = None) -> Any:
        """An xarray.DataArray named "cells" with dims ("y", "x"), the cell centres as
        coordinates (x rising, y falling, as the reader places cells), the values as the
        file has them and the no-data value as attrs["_FillValue"]; attrs "cellsize" and
        "GeoTransform" (every number exact), and the projection (a "spatial_ref" coordinate
        for WKT, else attrs["prj"]). Lazy: a slice reads only its cells; with ``chunks``
        (as xarray takes them; {} for bands of whole rows) Dask-backed. Needs xarray
        (Debian's python3-xarray)."""
        _common.need("to_xarray", "xarray", "python3-xarray")
        from . import _xarray

        self._live()
        return _xarray.to_xarray(self, chunks)

    def __dask_tokenize__(self) -> Any:
        return ("gridsnip.GridFile", hashlib.sha256(self._state_bytes()).hexdigest())

    # Pickling.

    def _state_bytes(self) -> bytes:
        if self._state is None:
            self._state = bytes(self._live().state())
        return self._state

    def __reduce__(self) -> Any:
        return (_unpickle, (self._state_bytes(), self._name, self._crs, self._threads))

    # Closing.

    def close(self) -> None:
        """Ends the use of the file; reads after it raise ValueError. A read that another
        thread has begun finishes or raises."""
        if self._closed:
            return
        self._closed = True
        if self._owner:
            self._core.close()

    def __enter__(self) -> "GridFile":
        return self

    def __exit__(self, *exc: Any) -> None:
        self.close()

    def __repr__(self) -> str:
        state = "closed " if self._closed else ""
        return (
            f"<{state}gridsnip.GridFile {self.name!r} nrows={self.nrows} ncols={self.ncols} "
            f"xllcorner={self.xllcorner!r} yllcorner={self.yllcorner!r} "
            f"cellsize={self.cellsize!r} nodata={self.nodata!r}>"
        )

    def _live(self) -> Any:
        if self._closed:
            raise ValueError("I/O operation on closed file")
        return self._core

    def _threads_for(self, threads: Optional[int]) -> int:
        return self._threads if threads is None else _common.threads(threads)


def open(path: _common.PathLike, *, threads: int = 0) -> GridFile:  # noqa: A001
    """Opens a grid file: reads its header and checks its whole body on every
    processor (``threads``: how many; 0 for all), with exactly the messages of
    gridsnip.read(path), and keeps it open with an index of the body. A pipe or
    FIFO cannot be opened this way (read it with gridsnip.read)."""
    return GridFile(path, threads=threads)


def _unpickle(state: bytes, name: bytes, crs: Optional[str], threads: int) -> GridFile:
    """A copy of a pickled GridFile, on the one open file this process keeps for its path
    and identity (opened on first use, the identity checked then and at every read)."""
    digest = hashlib.sha256(state).digest()
    with _shared_lock:
        core = _shared.get(digest)
        if core is not None:
            _shared.move_to_end(digest)
    if core is None:
        made = _gridsnip.GridFile.from_state(state)
        with _shared_lock:
            core = _shared.setdefault(digest, made)
            _shared.move_to_end(digest)
            while len(_shared) > _SHARED_MOST:
                _shared.popitem(last=False)
    file = GridFile.__new__(GridFile)
    file._start(core, name, crs, threads, False)
    file._state = state
    return file


def _selection(key: Any, shape: Tuple[int, int]) -> Tuple[np.ndarray, np.ndarray, Tuple[bool, bool]]:
    """The rows and columns a key selects, in the result's order, and which axes an
    integer drops."""
    parts = list(key) if isinstance(key, tuple) else [key]
    ellipses = sum(part is Ellipsis for part in parts)
    if ellipses > 1:
        raise IndexError("an index can only have a single ellipsis ('...')")
    if ellipses:
        at = next(i for i, part in enumerate(parts) if part is Ellipsis)
        parts[at : at + 1] = [slice(None)] * (2 - len(parts) + 1)
    if len(parts) > 2:
        raise IndexError(f"too many indices for a grid file: it is 2-D, but {len(parts)} were given")
    parts += [slice(None)] * (2 - len(parts))
    picked = []
    arrays = 0
    for axis, (part, size) in enumerate(zip(parts, shape)):
        if isinstance(part, slice):
            picked.append((np.arange(*part.indices(size), dtype=np.int64), False))
            continue
        if isinstance(part, (bool, np.bool_)) or part is None:
            raise IndexError(f"a grid file takes {_KEY_KINDS}, not {part!r}")
        if isinstance(part, list) or (isinstance(part, np.ndarray) and part.ndim > 0):
            arrays += 1
            picked.append((_index_array(part, axis, size), False))
            continue
        try:
            index = operator.index(part)
        except TypeError:
            raise IndexError(
                f"a grid file takes {_KEY_KINDS}, not {type(part).__name__}"
            ) from None
        if not -size <= index < size:
            raise IndexError(f"index {index} is out of bounds for axis {axis} with size {size}")
        picked.append((np.array([index % size], dtype=np.int64), True))
    if arrays > 1:
        raise IndexError(f"a grid file takes {_KEY_KINDS}: an array on one axis only")
    (rows, drop_rows), (columns, drop_columns) = picked
    return rows, columns, (drop_rows, drop_columns)


def _index_array(part: Any, axis: int, size: int) -> np.ndarray:
    array = np.asarray(part)
    if array.ndim != 1:
        raise IndexError(f"a grid file takes {_KEY_KINDS}, not a {array.ndim}-D array")
    if array.dtype.kind == "b":
        if len(array) != size:
            raise IndexError(
                f"boolean index did not match axis {axis} of size {size} ({len(array)} given)"
            )
        return np.flatnonzero(array).astype(np.int64)
    if array.size == 0:
        return np.zeros(0, dtype=np.int64)
    if array.dtype.kind not in "iu":
        raise IndexError(f"a grid file takes {_KEY_KINDS}, not an array of {array.dtype}")
    array = array.astype(np.int64)
    wrong = (array < -size) | (array >= size)
    if wrong.any():
        raise IndexError(
            f"index {int(array[wrong][0])} is out of bounds for axis {axis} with size {size}"
        )
    return array % size


def _fill(
    core: Any, out: np.ndarray, rows: np.ndarray, columns: np.ndarray, threads: int, masked: bool
) -> None:
    """Reads the selected cells into `out`, in bands of rows that hold no row the
    selection skips; with `masked`, no-data cells as NaN."""
    first, last = int(columns.min()), int(columns.max()) + 1
    span = last - first
    runs_of_rows = len(rows) == 1 or bool(np.all(np.diff(rows) == 1))
    if runs_of_rows and len(columns) == span and bool(np.all(np.diff(columns) == 1)):
        # One rectangle in order: read straight into the result.
        core.read_into(first, int(rows[0]), span, len(rows), out, threads, masked)
        return
    pick = columns - first
    order = np.argsort(rows, kind="stable")
    ordered = rows[order]
    band_most = max(1, _BUFFER_BYTES // (8 * span))
    buffer = np.empty(min(band_most, len(rows)) * span, dtype=np.float64)
    # Runs of rows next to each other (or repeated), read in bands of band_most.
    breaks = np.flatnonzero(np.diff(ordered) > 1) + 1
    for run in np.split(np.arange(len(ordered)), breaks):
        low, high = int(ordered[run[0]]), int(ordered[run[-1]]) + 1
        for start in range(low, high, band_most):
            stop = min(start + band_most, high)
            block = buffer[: (stop - start) * span].reshape(stop - start, span)
            core.read_into(first, start, span, stop - start, block, threads, masked)
            a, b = np.searchsorted(ordered, [start, stop])
            out[order[a:b]] = block[ordered[a:b] - start][:, pick]
