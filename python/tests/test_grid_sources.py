"""What a Grid is made of and write takes: masked arrays, xarray DataArrays, Dask arrays;
the package's namespace."""

import subprocess
import sys

import numpy as np
import pytest

import gridsnip
from conftest import random_grid_text, same_bits

xarray = pytest.importorskip("xarray", reason="Debian's python3-xarray")
dask_array = pytest.importorskip("dask.array", reason="Debian's python3-dask")
import dask  # noqa: E402


def test_the_namespace_holds_only_public_names():
    public = {name for name in dir(gridsnip) if not name.startswith("_")}
    assert public == {"Grid", "GridError", "GridFile", "crop", "open", "read", "read_window", "write"}
    assert set(gridsnip.__all__) == public - {"open"} | {"__version__"}
    # A star import must not hide the built-in open.
    scope = {}
    exec("from gridsnip import *", scope)
    assert "open" not in scope and "np" not in scope


def test_a_masked_array_writes_its_masked_cells_as_nodata(tmp_path):
    data = np.ma.MaskedArray([[1.0, 2.0], [3.0, 4.0]], mask=[[False, True], [True, False]])
    for nodata in (-9999.0, -32768.0):
        grid = gridsnip.Grid(data, 0, 0, 1, nodata=nodata)
        gridsnip.write(tmp_path / "out.asc", grid)
        back = gridsnip.read(tmp_path / "out.asc")
        assert back.values.tolist() == [[1.0, nodata], [nodata, 4.0]]
        assert back.masked().mask.tolist() == data.mask.tolist()
    assert data.data.tolist() == [[1.0, 2.0], [3.0, 4.0]]  # the caller's array as it was


def data_array(values, x, y, attrs=None, encoding=None):
    array = xarray.DataArray(values, dims=("y", "x"), coords={"y": y, "x": x}, attrs=attrs or {})
    array.encoding.update(encoding or {})
    return array


VALUES = np.array([[1.0, np.nan, 3.0], [4.0, 5.0, -1.5]])
X = np.array([2.25, 2.75, 3.25])
Y = np.array([4.75, 4.25])
EXPECTED = {"xllcorner": 2.0, "yllcorner": 4.0, "cellsize": 0.5}

# DataArrays and the Grid each gives: (case, array, values, nodata).
DATA_ARRAYS = [
    ("coordinates", data_array(VALUES, X, Y), VALUES, -9999.0),
    ("y rising", data_array(VALUES[::-1], X, Y[::-1]), VALUES, -9999.0),
    ("x, y dims", data_array(VALUES, X, Y).transpose("x", "y"), VALUES, -9999.0),
    ("_FillValue in attrs", data_array(VALUES, X, Y, {"_FillValue": -7.0}),
     np.where(np.isnan(VALUES), -7.0, VALUES), -7.0),
    ("_FillValue in encoding", data_array(VALUES, X, Y, encoding={"_FillValue": -7.0}),
     np.where(np.isnan(VALUES), -7.0, VALUES), -7.0),
    ("GeoTransform", xarray.DataArray(VALUES, dims=("y", "x"), attrs={"GeoTransform": "2.0 0.5 0.0 5.0 0.0 -0.5"}),
     VALUES, -9999.0),
    ("GeoTransform of a grid mapping",
     data_array(VALUES, X, Y, {"grid_mapping": "spatial_ref"}).assign_coords(
         spatial_ref=xarray.Variable((), 0, {"GeoTransform": "2 0.5 0 5 0 -0.5", "crs_wkt": "GEOGCS[]"})),
     VALUES, -9999.0),
]


@pytest.mark.parametrize("case,array,values,nodata", DATA_ARRAYS, ids=[c[0] for c in DATA_ARRAYS])
def test_a_grid_from_a_data_array(tmp_path, case, array, values, nodata):
    before = array.copy(deep=True)
    grid = gridsnip.Grid(array)
    assert same_bits(grid.values, values)
    assert {name: getattr(grid, name) for name in EXPECTED} == EXPECTED
    assert grid.nodata == nodata
    assert grid.crs == ("GEOGCS[]" if "mapping" in case else None)
    assert array.identical(before)
    # write takes the DataArray as it is, numpy- or Dask-backed.
    gridsnip.write(tmp_path / "grid.asc", grid)
    for given in (array, array.chunk({array.dims[0]: 1})):
        gridsnip.write(tmp_path / "array.asc", given)
        assert (tmp_path / "array.asc").read_bytes() == (tmp_path / "grid.asc").read_bytes()


def test_placement_from_coordinates_is_the_commands_for_a_window(tmp_path):
    # The coordinates of a window as the reader places cells give back the
    # corners the command writes for that window.
    data = random_grid_text(41, rows=40, columns=30)
    (tmp_path / "grid.asc").write_bytes(data)
    whole = gridsnip.read(tmp_path / "grid.asc")
    from gridsnip import _common

    x, y = _common.centres(whole)
    window = gridsnip.read_window(tmp_path / "grid.asc", x[3], y[5], x[20], y[31])
    array = data_array(whole.values[5:32, 3:21], x[3:21], y[5:32], {"cellsize": whole.cellsize})
    grid = gridsnip.Grid(array)
    assert grid.nodata == whole.nodata
    assert same_bits(grid.values, window.values)
    assert (grid.xllcorner, grid.cellsize) == (window.xllcorner, window.cellsize)
    assert abs(grid.yllcorner - window.yllcorner) <= 1e-12 * abs(window.yllcorner)


def test_a_geotransform_the_coordinates_contradict_gives_way():
    # An array sliced after its GeoTransform was set: the coordinates place it.
    array = data_array(VALUES, X, Y, {"GeoTransform": "2.0 0.5 0.0 5.0 0.0 -0.5"})
    grid = gridsnip.Grid(array.isel(x=slice(1, None)))
    assert (grid.xllcorner, grid.yllcorner) == (2.5, 4.0)


BAD_ARRAYS = [
    (xarray.DataArray(np.ones(3), dims=("x",)), "2-D array"),
    (xarray.DataArray(np.ones((2, 2)), dims=("y", "x")), "not placed|no cell size"),
    (data_array(np.ones((2, 3)), [0.5, 1.5, 2.6], [1.5, 0.5]), "x coordinates are not regular"),
    (data_array(np.ones((2, 3)), [2.5, 1.5, 0.5], [1.5, 0.5]), "x coordinates are not regular"),
    (data_array(np.ones((2, 3)), [0.5, 1.5, 2.5], [1.5, 0.5],
                {"GeoTransform": "0 1 0.1 2 0 -1"}), "not a north-up grid"),
    (data_array(np.ones((1, 1)), [0.5], [0.5]), "no cell size"),
]


@pytest.mark.parametrize("array,message", BAD_ARRAYS)
def test_data_arrays_the_format_cannot_place(array, message):
    with pytest.raises(ValueError, match=message):
        gridsnip.Grid(array)


def test_a_plain_array_needs_its_placement():
    with pytest.raises(TypeError, match="Grid needs xllcorner, yllcorner and cellsize"):
        gridsnip.Grid(np.ones((2, 2)))
    with pytest.raises(TypeError, match="write needs cellsize, xllcorner, yllcorner"):
        gridsnip.write("never.asc", dask_array.ones((2, 2)))
    with pytest.raises(TypeError, match="may not be given"):
        gridsnip.write("never.asc", gridsnip.Grid([[1.0]], 0, 0, 1), nodata=1.0)


class Log:
    """Records which rows each computed block holds (Dask's synchronous scheduler)."""

    def __init__(self):
        self.blocks = []

    def block(self, values, block_info=None):
        (rows, _), (columns, _) = block_info[0]["array-location"]
        self.blocks.append((rows, columns))
        return values


@pytest.mark.parametrize("chunks", [(7, 5), (1, 64), (64, 64), ((3, 30, 8), (10, 1, 2))])
def test_a_dask_array_written_band_by_band(tmp_path, chunks):
    values = gridsnip.read(_seeded(tmp_path)).values[:41, :13]
    log = Log()
    lazy = dask_array.from_array(values, chunks=chunks).map_blocks(log.block, dtype=np.float64)
    with dask.config.set(scheduler="synchronous"):
        gridsnip.write(tmp_path / "lazy.asc", lazy, xllcorner=3, yllcorner=-2.5, cellsize=0.25,
                       nodata=-1)
    gridsnip.write(tmp_path / "whole.asc", gridsnip.Grid(values, 3, -2.5, 0.25, nodata=-1))
    assert (tmp_path / "lazy.asc").read_bytes() == (tmp_path / "whole.asc").read_bytes()
    # Each block computed once, a row of chunks at a time, top to bottom: never
    # the whole grid at once.
    assert sorted(log.blocks) == log.blocks
    assert len(log.blocks) == len(lazy.chunks[0]) * len(lazy.chunks[1])


def test_a_failing_dask_write_keeps_the_old_files(tmp_path):
    (tmp_path / "out.asc").write_text("old")
    (tmp_path / "out.prj").write_text("old projection")

    def fail_late(values, block_info=None):
        if block_info[0]["chunk-location"][0] == 2:
            raise RuntimeError("the third band fails")
        return values

    lazy = dask_array.ones((10, 4), chunks=(3, 4)).map_blocks(fail_late, dtype=np.float64)
    with pytest.raises(RuntimeError, match="the third band fails"):
        gridsnip.write(tmp_path / "out.asc", lazy, xllcorner=0, yllcorner=0, cellsize=1, crs="new")
    assert (tmp_path / "out.asc").read_text() == "old"
    assert (tmp_path / "out.prj").read_text() == "old projection"
    assert sorted(p.name for p in tmp_path.iterdir()) == ["out.asc", "out.prj"]


def test_the_row_writer_refuses_bands_that_do_not_make_the_grid(tmp_path):
    # The writer under write's Dask bands: each refusal leaves the old file, and
    # none leaves a temporary file.
    from gridsnip import _gridsnip

    target = tmp_path / "out.asc"
    target.write_text("old")
    path = bytes(target)
    refusals = [
        (lambda w: w.write(np.zeros((1, 2))), ValueError, "a band of rows must be 2-D with 3 columns"),
        (lambda w: w.write(np.zeros(3)), ValueError, "a band of rows must be 2-D with 3 columns"),
        (lambda w: w.write(np.zeros((3, 3))), gridsnip.GridError,
         "Rows past the grid's end in TGridFileWriter::WriteRows"),
        (lambda w: w.write(np.zeros((1, 3)), last=True), gridsnip.GridError,
         "Rows missing before the grid's end in TGridFileWriter::Finish"),
    ]
    for call, kind, message in refusals:
        writer = _gridsnip.RowWriter(path, 3, 2, 0.0, 0.0, 1.0, -9999.0)
        with pytest.raises(kind) as raised:
            call(writer)
        assert str(raised.value) == message
        with pytest.raises(ValueError, match="^I/O operation on closed grid writer$"):
            writer.write(np.zeros((2, 3)), last=True)
        assert target.read_text() == "old"
        assert sorted(p.name for p in tmp_path.iterdir()) == ["out.asc"]
    with pytest.raises(gridsnip.GridError) as raised:
        _gridsnip.RowWriter(path, 0, 2, 0.0, 0.0, 1.0, -9999.0)
    assert str(raised.value) == "Grid size is out of range in TGridFileWriter::TGridFileWriter"
    writer = _gridsnip.RowWriter(path, 3, 2, 0.0, 0.0, 1.0, -9999.0)
    writer.write(np.zeros((1, 3)))
    writer.write(np.ones((1, 3)), last=True)
    writer.abort()  # nothing left to give up
    assert gridsnip.read(target).values.tolist() == [[0, 0, 0], [1, 1, 1]]


def test_without_dask_and_xarray_the_rest_works(tmp_path):
    script = (
        "import sys\n"
        "class Refuse:\n"
        "    def find_spec(self, name, path=None, target=None):\n"
        "        if name.split('.')[0] in ('dask', 'xarray', 'distributed'):\n"
        "            raise ImportError('no ' + name)\n"
        "sys.meta_path.insert(0, Refuse())\n"
        "import gridsnip\n"
        "gridsnip.write(sys.argv[1], gridsnip.Grid([[1.0, 2.0]], 0, 0, 1))\n"
        "print(gridsnip.read(sys.argv[1]).values.tolist())\n"
        "with gridsnip.open(sys.argv[1]) as f:\n"
        "    print(f[0, 1])\n"
        "    for method in (f.to_dask, f.to_xarray):\n"
        "        try:\n"
        "            method()\n"
        "        except ImportError as error:\n"
        "            print(error)\n"
        "print(sorted(m for m in sys.modules if m.split('.')[0] in ('dask', 'xarray')))\n"
    )
    done = subprocess.run(
        [sys.executable, "-c", script, str(tmp_path / "g.asc")],
        capture_output=True, text=True, check=True,
    )
    assert done.stdout.splitlines() == [
        "[[1.0, 2.0]]",
        "2.0",
        "to_dask needs dask: install Debian's python3-dask (or pip install dask)",
        "to_xarray needs xarray: install Debian's python3-xarray (or pip install xarray)",
        "[]",
    ]


def _seeded(tmp_path):
    path = tmp_path / "seeded.asc"
    path.write_bytes(random_grid_text(77, rows=50, columns=20))
    return path
