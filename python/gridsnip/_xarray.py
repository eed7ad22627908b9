"""xarray for gridsnip: an opened grid file as a lazy DataArray, the backend that xarray's
open_dataset finds by the engine name "gridsnip", and a DataArray's placement read back."""

import os
from typing import Any, Iterable, Optional, Tuple

import numpy as np
import xarray
from xarray.backends import BackendArray, BackendEntrypoint
from xarray.core import indexing

from . import _common

# The name of the grid's data variable in a Dataset (and of the DataArray).
VARIABLE = "cells"

# The rows of one preferred chunk hold about this many bytes (whole rows:
# the file is read a row at a time, so a band of rows costs the least).
_BAND_BYTES = 64 << 20


class GridBackendArray(BackendArray):
    """The cells of an opened grid file, read when xarray indexes them: a slice reads
    only its cells. With `mask`, cells equal to the no-data value come back as NaN."""

    def __init__(self, file: Any, mask: bool, threads: int) -> None:
        self.file = file
        self.shape = file.shape
        self.dtype = np.dtype(np.float64)
        self.mask = mask
        self.threads = threads

    def __getitem__(self, key: Any) -> np.ndarray:
        return indexing.explicit_indexing_adapter(
            key, self.shape, indexing.IndexingSupport.BASIC, self._read
        )

    def _read(self, key: Tuple[Any, ...]) -> np.ndarray:
        # The reader sets NaN as it reads: no mask array, no pass of numpy's.
        return self.file._read(key, self.threads, self.mask)


def dataset(file: Any, mask_and_scale: bool, drop_variables: Iterable[str], threads: int) -> Any:
    """The grid of an opened file as a Dataset: the data variable VARIABLE over dims
    ("y", "x"), the cell centres as coordinates, the placement in attributes, the
    projection where xarray's GIS extensions look for it."""
    x, y = _common.centres(file)
    transform = _common.geotransform_text(file.geotransform)
    attrs = {"cellsize": file.cellsize, "GeoTransform": transform}
    encoding = {
        "dtype": np.dtype(np.float64),
        "source": file.name,
        "preferred_chunks": {"y": max(1, _BAND_BYTES // (8 * file.ncols)), "x": file.ncols},
    }
    if mask_and_scale:
        encoding["_FillValue"] = file.nodata
    else:
        attrs["_FillValue"] = file.nodata
    coords = {"y": ("y", y), "x": ("x", x)}
    crs = file.crs
    if crs is not None and _common.is_wkt(crs):
        coords["spatial_ref"] = xarray.Variable(
            (), 0, {"crs_wkt": crs, "spatial_ref": crs, "GeoTransform": transform}
        )
        attrs["grid_mapping"] = "spatial_ref"
    elif crs is not None:
        attrs["prj"] = crs
    drop = set(drop_variables or ())
    data_vars = {}
    if VARIABLE not in drop:
        data = indexing.LazilyIndexedArray(GridBackendArray(file, mask_and_scale, threads))
        data_vars[VARIABLE] = xarray.Variable(("y", "x"), data, attrs, encoding)
    coords = {name: value for name, value in coords.items() if name not in drop}
    return xarray.Dataset(data_vars, coords)


class GridsnipBackend(BackendEntrypoint):
    """xarray's engine "gridsnip": ArcGIS ASCII grids, opened once and read lazily.

    ``xarray.open_dataset(path, engine="gridsnip")`` gives a Dataset whose data
    variable "cells" (dims "y", "x") holds the grid's float64 values; with
    ``mask_and_scale`` (the default) no-data cells read as NaN and the no-data
    value is ``encoding["_FillValue"]``, without it they keep their value and
    ``attrs["_FillValue"]`` names it. ``threads``: the reader's threads per read
    (0: every processor). The path may also be an opened ``gridsnip.GridFile``,
    which then stays open when the Dataset is closed.
    """

    description = "ArcGIS ASCII grids, exact float64, read lazily (gridsnip)"
    url = "https://github.com/gridsnip/gridsnip/blob/main/docs/python.md"
    open_dataset_parameters = ("filename_or_obj", "mask_and_scale", "drop_variables", "threads")

    def open_dataset(  # type: ignore[override]
        self,
        filename_or_obj: Any,
        *,
        mask_and_scale: bool = True,
        drop_variables: Optional[Iterable[str]] = None,
        threads: int = 0,
    ) -> Any:
        from ._gridfile import GridFile

        if isinstance(filename_or_obj, GridFile):
            return dataset(filename_or_obj, mask_and_scale, drop_variables or (), threads)
        file = GridFile(filename_or_obj, threads=threads)
        try:
            result = dataset(file, mask_and_scale, drop_variables or (), threads)
        except BaseException:
            file.close()
            raise
        result.set_close(file.close)
        return result

    def guess_can_open(self, filename_or_obj: Any) -> bool:
        try:
            extension = os.path.splitext(os.fsdecode(filename_or_obj))[1]
        except TypeError:
            return False
        return extension.lower() == ".asc"


def to_xarray(file: Any, chunks: Any) -> Any:
    """The opened file as a DataArray, its values as the file has them (see GridFile.to_xarray)."""
    if chunks is not None:
        _common.need("to_xarray(chunks=...)", "dask.array", "python3-dask")
    return xarray.open_dataarray(
        file, engine=GridsnipBackend, chunks=chunks, mask_and_scale=False, cache=False
    )


def _number(value: Any) -> Optional[float]:
    if value is None:
        return None
    return float(np.asarray(value).reshape(-1)[0])


def placement(array: Any, nodata: Optional[float]) -> dict:
    """Where a 2-D DataArray lies, in the format's terms: its row and column dims, whether
    its rows run from south to north, the corners, cell size, no-data value and
    projection. Raises ValueError for an array the format cannot place."""
    if array.ndim != 2:
        raise ValueError(f"Grid values must be a 2-D array (rows, columns), not {array.ndim}-D")
    rows, columns = array.dims
    if (rows, columns) == ("x", "y"):
        rows, columns = columns, rows
    nrows, ncols = array.sizes[rows], array.sizes[columns]
    if nrows == 0 or ncols == 0:
        raise ValueError(
            f"Grid values must hold at least one row and one column, not {nrows} x {ncols}"
        )
    mapping = array.coords.get(array.attrs.get("grid_mapping", "spatial_ref"))
    mapping_attrs = mapping.attrs if mapping is not None else {}
    if nodata is None:
        nodata = _number(array.attrs.get("_FillValue", array.encoding.get("_FillValue")))
    crs = array.attrs.get("prj", mapping_attrs.get("crs_wkt", mapping_attrs.get("spatial_ref")))
    transform = array.attrs.get("GeoTransform", mapping_attrs.get("GeoTransform"))
    cellsize = _number(array.attrs.get("cellsize"))
    from_transform = None
    if transform is not None:
        numbers = [float(text) for text in str(transform).split()]
        if (
            len(numbers) != 6
            or numbers[2] != 0
            or numbers[4] != 0
            or not numbers[1] > 0
            or numbers[5] != -numbers[1]
        ):
            raise ValueError(
                f"the DataArray's GeoTransform {transform!r} is not a north-up grid of square "
                "cells (west, size, 0, north, 0, -size)"
            )
        from_transform = (numbers[0], numbers[3], numbers[1])
        cellsize = numbers[1]
    x = _axis(array, columns, "x", cellsize)
    y = _axis(array, rows, "y", cellsize)
    flip = y is not None and len(y) > 1 and y[-1] > y[0]
    if cellsize is None:
        cellsize = _spacing(x) or _spacing(y)
    if cellsize is None:
        raise ValueError(
            "the DataArray gives no cell size: no GeoTransform, no cellsize attribute, and "
            "fewer than two x or y coordinates"
        )
    west = north = None
    if x is not None and y is not None:
        west = x[0] - cellsize * 0.5
        north = (y[-1] if flip else y[0]) + cellsize * 0.5
    if from_transform is not None:
        # The transform's exact numbers, unless the coordinates place the cells
        # elsewhere (an array sliced after the transform was set).
        near = 1e-9 * cellsize
        if west is None or (abs(west - from_transform[0]) <= near
                            and abs(north - from_transform[1]) <= near):
            west, north = from_transform[0], from_transform[1]
    if west is None:
        raise ValueError(
            "the DataArray is not placed: it has neither a GeoTransform attribute nor x and y "
            "coordinates"
        )
    return {
        "rows": rows,
        "columns": columns,
        "flip": flip,
        "xllcorner": west,
        "yllcorner": _common.south_from_north(north, cellsize, nrows),
        "cellsize": cellsize,
        "nodata": nodata,
        "crs": crs,
    }


def _axis(array: Any, dim: str, name: str, cellsize: Optional[float]) -> Optional[np.ndarray]:
    """The dim's coordinates, checked to be regular within 1e-9 of a cell."""
    if dim not in array.coords:
        return None
    values = np.asarray(array.coords[dim].values, dtype=np.float64)
    step = _spacing(values)
    if step is None:
        return values
    steps = np.abs(np.diff(values))
    size = cellsize if cellsize is not None else step
    rising = values[-1] > values[0]
    ordered = np.all(np.diff(values) > 0) if rising else np.all(np.diff(values) < 0)
    if not ordered or np.max(np.abs(steps - size)) > 1e-9 * size or (name == "x" and not rising):
        raise ValueError(
            f"the DataArray's {name} coordinates are not regular (every step the cell size "
            f"{size!r}, within 1e-9 of a cell{', rising' if name == 'x' else ''})"
        )
    return values


def _spacing(values: Optional[np.ndarray]) -> Optional[float]:
    if values is None or len(values) < 2:
        return None
    return float(abs(values[-1] - values[0]) / (len(values) - 1))


def oriented(array: Any, where: dict) -> Any:
    """The DataArray with its rows first and the northernmost row on top."""
    array = array.transpose(where["rows"], where["columns"])
    if where["flip"]:
        array = array.isel({where["rows"]: slice(None, None, -1)})
    return array


def filled(values: np.ndarray, nodata: Optional[float]) -> np.ndarray:
    """float64 values with NaN cells set to the no-data value (a copy where any is)."""
    values = np.asarray(values, dtype=np.float64)
    if nodata is not None and not np.isnan(nodata):
        holes = np.isnan(values)
        if holes.any():
            values = np.where(holes, nodata, values)
    return values


def grid_parts(array: Any, nodata: Optional[float]) -> Tuple[np.ndarray, Any, Any, Any, Any, Any]:
    """(values, xllcorner, yllcorner, cellsize, nodata, crs) of a DataArray held in memory."""
    where = placement(array, nodata)
    values = filled(oriented(array, where).values, where["nodata"])
    return (
        values,
        where["xllcorner"],
        where["yllcorner"],
        where["cellsize"],
        where["nodata"],
        where["crs"],
    )
