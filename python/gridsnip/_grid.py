"""Grid: a grid's values in memory, placed in space as an ArcGIS ASCII grid places them."""

import sys
from typing import Any, Optional, Tuple

import numpy as np

from . import _common, _gridsnip

_DEFAULT_NODATA = -9999.0


class Grid:
    """A grid of float64 values placed in space as an ArcGIS ASCII grid places it.

    ``values[row, column]``: row 0 is the northernmost row, column 0 the
    westernmost. ``xllcorner`` and ``yllcorner`` are the western and southern
    edges, ``cellsize`` the width and height of a cell, ``nodata`` the value
    that marks a cell without data (by equality), ``crs`` the text of the
    projection file beside the grid (None where there is none).
    """

    __slots__ = ("_values", "_xllcorner", "_yllcorner", "_cellsize", "_nodata", "_crs")

    def __init__(
        self,
        values: Any,
        xllcorner: Optional[float] = None,
        yllcorner: Optional[float] = None,
        cellsize: Optional[float] = None,
        nodata: Optional[float] = None,
        *,
        crs: Optional[str] = None,
    ) -> None:
        """Makes a grid of any 2-D array of numbers (converted to C-contiguous
        float64 where it is not already; an array that is, is kept, not copied).

        ``nodata`` is -9999.0 unless given. A masked array has its masked
        cells set to ``nodata`` (in a copy). An ``xarray.DataArray`` brings its
        own placement, no-data value and projection (see docs/python.md:
        corners from its GeoTransform attribute, else from its x and y
        coordinates; NaN cells become its _FillValue); the arguments given
        here take precedence. Any other array needs xllcorner, yllcorner and
        cellsize.

        Raises ValueError when the values are not 2-D, hold no cell, have more
        than 2**31 - 2 rows or columns, when cellsize is not a positive finite
        number, or when a corner is not finite (the format reads no other grid
        back); TypeError when the placement is missing or crs is not a str.
        """
        if _is_dataarray(values):
            from . import _xarray

            array, *placement = _xarray.grid_parts(values, nodata)
            given = (xllcorner, yllcorner, cellsize, nodata, crs)
            xllcorner, yllcorner, cellsize, nodata, crs = (
                mine if mine is not None else theirs for mine, theirs in zip(given, placement)
            )
            if nodata is None:
                nodata = _DEFAULT_NODATA
        else:
            if xllcorner is None or yllcorner is None or cellsize is None:
                raise TypeError(
                    "Grid needs xllcorner, yllcorner and cellsize, unless its values are an "
                    "xarray.DataArray that places them"
                )
            if nodata is None:
                nodata = _DEFAULT_NODATA
            if np.ma.isMaskedArray(values):
                array = np.ma.asarray(values, dtype=np.float64).filled(float(nodata))
            else:
                array = np.asarray(values, dtype=np.float64)
        check_placement(array.shape if array.ndim == 2 else None, array.ndim, cellsize)
        xllcorner, yllcorner = float(xllcorner), float(yllcorner)
        if not (np.isfinite(xllcorner) and np.isfinite(yllcorner)):
            raise ValueError(
                f"Grid corners must be finite numbers, not {xllcorner!r}, {yllcorner!r}"
            )
        if crs is not None and not isinstance(crs, str):
            raise TypeError(f"crs is the projection's text (str) or None, not {type(crs).__name__}")
        self._values = np.ascontiguousarray(array)
        self._xllcorner = xllcorner
        self._yllcorner = yllcorner
        self._cellsize = float(cellsize)
        self._nodata = float(nodata)
        self._crs = crs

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
    def crs(self) -> Optional[str]:
        """The projection: the text of the .prj file beside the grid, as it is (never parsed);
        None where there is none."""
        return self._crs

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
        return bounds(self)

    @property
    def geotransform(self) -> Tuple[float, float, float, float, float, float]:
        """(west, cellsize, 0.0, north, 0.0, -cellsize), in GDAL's order."""
        return geotransform(self)

    def masked(self) -> np.ma.MaskedArray:
        """The values with every cell equal to nodata masked (a view, not a copy)."""
        return np.ma.MaskedArray(self._values, mask=self._values == self._nodata)

    def __repr__(self) -> str:
        return (
            f"Grid(nrows={self.nrows}, ncols={self.ncols}, xllcorner={self._xllcorner!r}, "
            f"yllcorner={self._yllcorner!r}, cellsize={self._cellsize!r}, nodata={self._nodata!r})"
        )


def check_placement(shape: Optional[Tuple[int, int]], ndim: int, cellsize: float) -> None:
    """Raises ValueError for a shape or cell size no file of the format can hold."""
    if shape is None:
        raise ValueError(f"Grid values must be a 2-D array (rows, columns), not {ndim}-D")
    rows, columns = shape
    if rows == 0 or columns == 0:
        raise ValueError(
            f"Grid values must hold at least one row and one column, not {rows} x {columns}"
        )
    if rows > _common.MOST_CELLS or columns > _common.MOST_CELLS:
        raise ValueError(f"Grid values may have at most {_common.MOST_CELLS} rows and columns")
    cellsize = float(cellsize)
    if not (np.isfinite(cellsize) and cellsize > 0):
        raise ValueError(f"Grid cellsize must be a positive finite number, not {cellsize!r}")


def bounds(header: Any) -> Tuple[float, float, float, float]:
    """(west, south, east, north) of anything with the header's properties."""
    east = _gridsnip.edge(header.xllcorner, header.cellsize, header.ncols)
    north = _gridsnip.edge(header.yllcorner, header.cellsize, header.nrows)
    return (header.xllcorner, header.yllcorner, east, north)


def geotransform(header: Any) -> Tuple[float, float, float, float, float, float]:
    west, _, _, north = bounds(header)
    return (west, header.cellsize, 0.0, north, 0.0, -header.cellsize)


def make(parts: Tuple[np.ndarray, float, float, float, float], crs: Optional[str]) -> Grid:
    """A Grid of the reader's parts (values, xllcorner, yllcorner, cellsize, nodata), as they are."""
    values, xllcorner, yllcorner, cellsize, nodata = parts
    grid = Grid.__new__(Grid)
    grid._values = values
    grid._xllcorner = xllcorner
    grid._yllcorner = yllcorner
    grid._cellsize = cellsize
    grid._nodata = nodata
    grid._crs = crs
    return grid


def _is_dataarray(values: Any) -> bool:
    # Only where xarray is already imported: a DataArray cannot exist otherwise,
    # and the package never imports xarray for a plain array.
    xarray = sys.modules.get("xarray")
    return xarray is not None and isinstance(values, xarray.DataArray)
