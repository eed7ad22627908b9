"""An opened grid file as a Dask array and as a lazy xarray DataArray, and the xarray backend:
each equal to gridsnip.read, with the reader's cell centres, dims and no-data value."""

import importlib.metadata
import pickle
from pathlib import Path

import numpy as np
import pytest

import gridsnip
from conftest import ROOT, random_grid_text, same_bits

dask_array = pytest.importorskip("dask.array", reason="Debian's python3-dask")
xarray = pytest.importorskip("xarray", reason="Debian's python3-xarray")
import dask  # noqa: E402
from dask.base import tokenize  # noqa: E402

from gridsnip._xarray import GridsnipBackend  # noqa: E402

WKT = 'PROJCS["NAD83 / UTM zone 10N",GEOGCS["NAD83",DATUM["North_American_Datum_1983"]]]'


@pytest.fixture
def grid_path(tmp_path):
    path = tmp_path / "dem.asc"
    path.write_bytes(random_grid_text(31, rows=37, columns=23))
    return path


@pytest.mark.parametrize("scheduler", ["threads", "processes"])
def test_to_dask_and_from_array_equal_read(grid_path, scheduler):
    whole = gridsnip.read(grid_path).values
    with gridsnip.open(grid_path) as f:
        arrays = [f.to_dask(), f.to_dask(chunks=(10, 7)), dask_array.from_array(f, chunks=(8, 23))]
        for array in arrays:
            assert array.dtype == np.float64 and array.shape == whole.shape
            with dask.config.set(scheduler=scheduler, num_workers=2):
                assert same_bits(array.compute(), whole)
                assert same_bits(array[5:30:4, ::-3].compute(), whole[5:30:4, ::-3])
                assert same_bits(array[[30, 2, 2]][:, [4, 0]].compute(), whole[[30, 2, 2]][:, [4, 0]])
    assert arrays[0].chunks == ((37,), (23,))  # bands of whole rows


def test_a_masked_dask_array_has_nan_for_no_data(grid_path):
    # The mean of the cells with data, as a user writes it: NaN for no-data
    # set by the reader, on every path a chunk may take (a rectangle, a
    # stepped key, scattered rows, one cell); every other value exact.
    grid = gridsnip.read(grid_path)
    whole = np.where(grid.values == grid.nodata, np.nan, grid.values)
    assert np.isnan(whole).any() and not np.isnan(whole).all()
    with gridsnip.open(grid_path) as f, dask.config.set(scheduler="threads", num_workers=2):
        array = f.to_dask(chunks=(10, 7), masked=True)
        assert array.name != f.to_dask(chunks=(10, 7)).name
        assert same_bits(array.compute(), whole)
        assert same_bits(array[5:30:4, ::-3].compute(), whole[5:30:4, ::-3])
        assert same_bits(array[[30, 2, 2]][:, [4, 0]].compute(), whole[[30, 2, 2]][:, [4, 0]])
        at = np.argwhere(np.isnan(whole))[0]
        assert np.isnan(array[at[0], at[1]].compute())
        assert same_bits(f.to_dask(chunks=(10, 7)).compute(), grid.values)  # unmasked as it was


def test_a_closed_file_makes_no_array(grid_path):
    f = gridsnip.open(grid_path)
    f.close()
    for make in (f.to_dask, f.to_xarray):
        with pytest.raises(ValueError, match="I/O operation on closed file"):
            make()


def test_dask_names_are_the_files(grid_path, tmp_path):
    with gridsnip.open(grid_path) as f, gridsnip.open(grid_path) as again:
        assert f.to_dask(chunks=10).name == again.to_dask(chunks=10).name
        assert f.to_dask(chunks=10).name.startswith("gridsnip-")
        assert f.to_dask(chunks=10).name != f.to_dask(chunks=11).name
        assert tokenize(f) == tokenize(pickle.loads(pickle.dumps(f)))
        other = tmp_path / "other.asc"
        other.write_bytes(grid_path.read_bytes())
        with gridsnip.open(other) as copy:
            assert tokenize(copy) != tokenize(f)


def check_data_array(array, whole, path, masked):
    assert array.name == "cells" and array.dims == ("y", "x")
    grid = gridsnip.read(path)
    x_edges = [grid.xllcorner]
    for _ in range(grid.ncols):
        x_edges.append(x_edges[-1] + grid.cellsize)
    y_edges = [grid.yllcorner]
    for _ in range(grid.nrows):
        y_edges.append(y_edges[-1] + grid.cellsize)
    y_edges.reverse()
    # The centres as the reader places cells: midway between successive edges.
    assert array.x.values.tolist() == [a + (b - a) * 0.5 for a, b in zip(x_edges, x_edges[1:])]
    assert array.y.values.tolist() == [a + (b - a) * 0.5 for a, b in zip(y_edges, y_edges[1:])]
    assert array.attrs["cellsize"] == grid.cellsize
    assert [float(v) for v in array.attrs["GeoTransform"].split()] == list(grid.geotransform)
    if masked:
        assert array.encoding["_FillValue"] == grid.nodata and "_FillValue" not in array.attrs
        whole = np.where(whole == grid.nodata, np.nan, whole)
    else:
        assert array.attrs["_FillValue"] == grid.nodata
    assert same_bits(array.values, whole)
    assert same_bits(array[3:9, 2:20:5].values, whole[3:9, 2:20:5])


@pytest.mark.parametrize("chunks", [None, {}, {"y": 5, "x": 10}])
def test_to_xarray_and_the_backend_equal_read(grid_path, chunks):
    whole = gridsnip.read(grid_path).values
    with gridsnip.open(grid_path) as f:
        array = f.to_xarray(chunks=chunks)
        assert (array.chunks is None) == (chunks is None)
        check_data_array(array, whole, grid_path, masked=False)
    for masked in (True, False):
        with xarray.open_dataarray(grid_path, engine=GridsnipBackend, chunks=chunks,
                                   mask_and_scale=masked) as array:
            check_data_array(array, whole, grid_path, masked)
            if chunks == {}:  # the preferred chunks: bands of whole rows
                assert array.chunks == ((37,), (23,))
    with xarray.open_dataset(grid_path, engine=GridsnipBackend, chunks=chunks) as dataset:
        assert list(dataset.data_vars) == ["cells"]
        check_data_array(dataset["cells"], whole, grid_path, masked=True)


def test_xarray_reads_only_the_cells_a_slice_needs(grid_path, monkeypatch):
    from gridsnip import _gridfile

    keys = []
    read = _gridfile.GridFile._read
    monkeypatch.setattr(_gridfile.GridFile, "_read",
                        lambda self, key, *rest: keys.append(key) or read(self, key, *rest))
    with xarray.open_dataarray(grid_path, engine=GridsnipBackend, mask_and_scale=False) as array:
        assert keys == []
        part = array.isel(y=slice(4, 6), x=3).values
    assert keys == [(slice(4, 6, 1), 3)]
    assert same_bits(part, gridsnip.read(grid_path).values[4:6, 3])


def test_drop_variables_and_the_projection(grid_path):
    with xarray.open_dataset(grid_path, engine=GridsnipBackend, drop_variables=["cells"]) as data:
        assert list(data.data_vars) == [] and set(data.coords) == {"x", "y"}
    grid_path.with_suffix(".prj").write_text(WKT)
    with xarray.open_dataarray(grid_path, engine=GridsnipBackend) as array:
        reference = array.coords["spatial_ref"]
        assert reference.attrs["crs_wkt"] == WKT == reference.attrs["spatial_ref"]
        assert reference.attrs["GeoTransform"] == array.attrs["GeoTransform"]
        assert array.attrs["grid_mapping"] == "spatial_ref"
        # Back to a grid: the placement, no-data value and projection come along.
        grid = gridsnip.Grid(array)
        original = gridsnip.read(grid_path)
        assert (grid.xllcorner, grid.yllcorner, grid.cellsize, grid.nodata, grid.crs) == (
            original.xllcorner, original.yllcorner, original.cellsize, original.nodata, WKT)
        nan_data = np.isnan(original.values)  # NaN cells of the file come back as no-data
        assert same_bits(grid.values, np.where(nan_data, original.nodata, original.values))
    grid_path.with_suffix(".prj").write_text("Projection GEOGRAPHIC\n")
    with gridsnip.open(grid_path) as f:
        array = f.to_xarray()
        assert "spatial_ref" not in array.coords
        assert array.attrs["prj"] == "Projection GEOGRAPHIC\n"


def test_a_written_data_array_reads_back_as_the_file(grid_path, tmp_path):
    # The file through xarray, lazily and in Dask chunks, written again: the same grid.
    with xarray.open_dataarray(grid_path, engine=GridsnipBackend, chunks={"y": 4}) as array:
        gridsnip.write(tmp_path / "again.asc", array)
    original, again = gridsnip.read(grid_path), gridsnip.read(tmp_path / "again.asc")
    assert (again.xllcorner, again.yllcorner, again.cellsize, again.nodata) == (
        original.xllcorner, original.yllcorner, original.cellsize, original.nodata)
    nan_data = np.isnan(original.values)
    assert same_bits(again.values, np.where(nan_data, original.nodata, original.values))


def test_the_backend_is_registered():
    text = (ROOT / "pyproject.toml").read_text()
    assert '[project.entry-points."xarray.backends"]\ngridsnip = "gridsnip._xarray:GridsnipBackend"' in text
    assert GridsnipBackend().guess_can_open("dem.asc")
    assert not GridsnipBackend().guess_can_open("dem.nc")
    try:
        installed = importlib.metadata.distribution("gridsnip")
    except importlib.metadata.PackageNotFoundError:
        return  # run from the build tree: no metadata to find it by
    if Path(installed.locate_file("gridsnip")).resolve() != Path(gridsnip.__file__).parent.resolve():
        return  # another copy is installed; this one runs from the build tree
    assert "gridsnip" in xarray.backends.list_engines()
    assert isinstance(xarray.backends.list_engines()["gridsnip"], GridsnipBackend)
