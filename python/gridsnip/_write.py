"""Writing a grid, whole or band by band (a Dask array), with its projection beside it."""

import os
import sys
from typing import Any, Iterator, Optional, Tuple

import numpy as np

from . import _common, _grid, _gridsnip


def write(path: bytes, data: Any, placement: dict) -> None:
    """Writes a Grid, an xarray.DataArray, a Dask array or any 2-D array of numbers
    (see gridsnip.write)."""
    given = {name: value for name, value in placement.items() if value is not None}
    if isinstance(data, _grid.Grid):
        if given:
            raise TypeError(
                "write takes the placement of a Grid from the Grid itself: "
                f"{', '.join(sorted(given))} may not be given"
            )
        grid = data
    elif _is_lazy(data):
        _write_bands(path, *_lazy(data, given))
        return
    else:
        grid = _grid.Grid(data, **placement)
    _gridsnip.write(
        path,
        grid.values,
        grid.xllcorner,
        grid.yllcorner,
        grid.cellsize,
        grid.nodata,
        _companion(path, grid.crs),
    )


def _companion(path: bytes, crs: Optional[str]) -> Optional[Tuple[bytes, bytes]]:
    """(name, text) of the .prj beside the grid, put in place just before the grid's
    rename; None for a grid without a projection. A grid named as its own .prj
    would be overwritten by it: refused."""
    if crs is None:
        return None
    companion = _common.prj_path(path)
    if companion == path:
        raise ValueError(
            f"{os.fsdecode(path)} is the grid's own .prj: a grid with a projection "
            "needs another name"
        )
    return (companion, _common.crs_bytes(crs))


def _write_bands(
    path: bytes,
    shape: Tuple[int, int],
    header: Tuple[float, float, float, float],
    crs: Optional[str],
    bands: Iterator[np.ndarray],
) -> None:
    """The header, then every band of rows in order; the projection, then the grid, put in
    place by the last band's call. An error (or Ctrl-C between two bands) leaves the
    target and its .prj as they were."""
    nrows, ncols = shape
    writer = _gridsnip.RowWriter(path, ncols, nrows, *header, _companion(path, crs))
    try:
        band = next(bands)
        for following in bands:
            writer.write(band)
            band = following
        writer.write(band, last=True)
    finally:
        writer.abort()  # nothing left to do after the last band


def _is_lazy(data: Any) -> bool:
    """A Dask array, or a DataArray that holds one."""
    dask_array = sys.modules.get("dask.array")
    if dask_array is None:
        return False
    return isinstance(getattr(data, "data", None), dask_array.Array) or isinstance(
        data, dask_array.Array
    )


def _lazy(data: Any, given: dict) -> Tuple[Any, ...]:
    """(shape, header, crs, bands) of a Dask array or a Dask-backed DataArray."""
    holes = None  # the value NaN cells are written as (a DataArray's no-data value)
    if _grid._is_dataarray(data):
        from . import _xarray

        where = _xarray.placement(data, given.get("nodata"))
        where.update(given)
        array = _xarray.oriented(data, where).data
        holes = where["nodata"]
        crs = where["crs"]
        header = tuple(where[name] for name in ("xllcorner", "yllcorner", "cellsize", "nodata"))
    else:
        missing = {"xllcorner", "yllcorner", "cellsize"} - set(given)
        if missing:
            raise TypeError(
                f"write needs {', '.join(sorted(missing))} for a Dask array (or give a DataArray "
                "that places it)"
            )
        array = data
        crs = given.get("crs")
        header = (
            given["xllcorner"], given["yllcorner"], given["cellsize"], given.get("nodata"),
        )
    west, south, cellsize, nodata = header
    nodata = -9999.0 if nodata is None else float(nodata)
    _grid.check_placement(array.shape if array.ndim == 2 else None, array.ndim, cellsize)
    if any(np.isnan(size) for size in array.shape):
        raise ValueError("a Dask array of unknown size cannot be written: compute its chunks first")
    west, south = float(west), float(south)
    if not (np.isfinite(west) and np.isfinite(south)):
        raise ValueError(f"Grid corners must be finite numbers, not {west!r}, {south!r}")
    if crs is not None and not isinstance(crs, str):
        raise TypeError(f"crs is the projection's text (str) or None, not {type(crs).__name__}")
    return (
        tuple(int(size) for size in array.shape),
        (west, south, float(cellsize), nodata),
        crs,
        _bands(array, holes),
    )


def _bands(array: Any, nodata: Optional[float]) -> Iterator[np.ndarray]:
    """The array's bands of whole rows, one row of chunks each, computed one at a time, in
    order (on the Dask client in use, if any); NaN cells set to `nodata` when given."""
    start = 0
    for rows in array.chunks[0]:
        band = np.asarray(array[start : start + rows].compute(), dtype=np.float64)
        start += rows
        if nodata is not None:
            from ._xarray import filled

            band = filled(band, nodata)
        yield band
