"""The projection: the .prj beside a grid read as text into crs, written back beside the file."""

import io
import os
import subprocess
import sys

import numpy as np
import pytest

import gridsnip

WKT = 'GEOGCS["GCS_WGS_1984",DATUM["D_WGS_1984",SPHEROID["WGS_1984",6378137.0,298.257223563]],PRIMEM["Greenwich",0.0],UNIT["Degree",0.0174532925199433]]'
# The older ArcInfo form, with CRLF line ends and a byte that is not UTF-8:
# given back byte for byte.
ARCINFO = b"Projection    GEOGRAPHIC\r\nDatum         WGS84\r\nUnits         DD\r\nSpheroid      WGS84\r\nParameters    \xb0\r\n"

GRID = b"ncols 3\nnrows 2\nxllcorner 2\nyllcorner 4\ncellsize 0.5\nNODATA_value -9999\n1 2 3\n4 -9999 6\n"


@pytest.mark.parametrize("prj", [WKT.encode(), ARCINFO, b""])
def test_read_gives_the_prj_text_and_write_puts_it_back(tmp_path, prj):
    (tmp_path / "dem.asc").write_bytes(GRID)
    (tmp_path / "dem.prj").write_bytes(prj)
    grid = gridsnip.read(tmp_path / "dem.asc")
    assert grid.crs.encode("utf-8", "surrogateescape") == prj
    assert gridsnip.read(str(tmp_path / "dem.asc")).crs == grid.crs
    assert gridsnip.read_window(tmp_path / "dem.asc", 2.6, 4.9, 3.2, 4.1).crs == grid.crs
    gridsnip.write(tmp_path / "out.asc", grid)
    assert (tmp_path / "out.prj").read_bytes() == prj
    assert gridsnip.read(tmp_path / "out.asc").crs == grid.crs


def test_no_prj_no_crs(tmp_path):
    (tmp_path / "dem.asc").write_bytes(GRID)
    assert gridsnip.read(tmp_path / "dem.asc").crs is None
    # A file object has no name to look beside.
    (tmp_path / "dem.prj").write_text(WKT)
    assert gridsnip.read(io.BytesIO(GRID)).crs is None
    assert gridsnip.Grid([[1.0]], 0, 0, 1).crs is None


def test_a_grid_without_crs_leaves_the_prj_there(tmp_path):
    (tmp_path / "out.prj").write_text(WKT)
    gridsnip.write(tmp_path / "out.asc", gridsnip.Grid([[1.0, 2.0]], 0, 0, 1))
    assert (tmp_path / "out.prj").read_text() == WKT
    assert sorted(p.name for p in tmp_path.iterdir()) == ["out.asc", "out.prj"]


def test_a_grid_with_crs_replaces_the_prj_whole(tmp_path):
    (tmp_path / "out.prj").write_text("old projection, longer than the new one " * 10)
    os.chmod(tmp_path / "out.prj", 0o640)
    gridsnip.write(tmp_path / "out.asc", gridsnip.Grid([[1.0]], 0, 0, 1, crs="new"))
    assert (tmp_path / "out.prj").read_text() == "new"
    assert os.stat(tmp_path / "out.prj").st_mode & 0o777 == 0o640
    assert sorted(p.name for p in tmp_path.iterdir()) == ["out.asc", "out.prj"]


def test_the_prj_goes_in_place_before_the_grid(tmp_path):
    # Guards the order: when the .prj cannot be put in place (here a folder
    # bears its name), the grid keeps its old content too, and no temporary
    # file is left.
    (tmp_path / "out.asc").write_text("old")
    (tmp_path / "out.prj").mkdir()
    with pytest.raises(IsADirectoryError) as raised:
        gridsnip.write(tmp_path / "out.asc", gridsnip.Grid([[1.0]], 0, 0, 1, crs=WKT))
    assert raised.value.strerror == f"Unable to open file {tmp_path / 'out.prj'}"
    assert (tmp_path / "out.asc").read_text() == "old"
    assert sorted(p.name for p in tmp_path.iterdir()) == ["out.asc", "out.prj"]


def test_a_failed_grid_write_keeps_the_old_prj(tmp_path):
    # The grid fails past a file-size limit: the .prj it would have replaced stays.
    (tmp_path / "out.asc").write_text("old")
    (tmp_path / "out.prj").write_text("old projection")
    script = (
        "import resource, sys, numpy, gridsnip\n"
        "resource.setrlimit(resource.RLIMIT_FSIZE, (100000, 100000))\n"
        "try:\n"
        "    gridsnip.write(sys.argv[1], gridsnip.Grid(numpy.full((300, 300), 0.1), 0, 0, 1, crs='new'))\n"
        "except OSError as error:\n"
        "    print(type(error).__name__, error.strerror)\n"
    )
    done = subprocess.run(
        [sys.executable, "-c", script, str(tmp_path / "out.asc")],
        capture_output=True, text=True, check=True,
    )
    assert done.stdout == f"OSError Unable to write file {tmp_path / 'out.asc'}\n"
    assert (tmp_path / "out.asc").read_text() == "old"
    assert (tmp_path / "out.prj").read_text() == "old projection"
    assert sorted(p.name for p in tmp_path.iterdir()) == ["out.asc", "out.prj"]


def test_crop_writes_one_file(tmp_path):
    (tmp_path / "dem.asc").write_bytes(GRID)
    (tmp_path / "dem.prj").write_text(WKT)
    gridsnip.crop(2.6, 4.9, 3.2, 4.1, tmp_path / "dem.asc", tmp_path / "window.asc")
    assert sorted(p.name for p in tmp_path.iterdir()) == ["dem.asc", "dem.prj", "window.asc"]


def test_a_grid_named_as_its_own_prj_is_refused(tmp_path):
    # A grid with a projection written to NAME.prj would be overwritten by its
    # own projection text, and the call said success.
    (tmp_path / "out.prj").write_text("old")
    grid = gridsnip.Grid(np.ones((2, 3)), 0, 0, 1, crs="new")
    with pytest.raises(ValueError, match=r"out\.prj is the grid's own \.prj"):
        gridsnip.write(tmp_path / "out.prj", grid)
    assert (tmp_path / "out.prj").read_text() == "old"


def test_a_prj_that_is_not_a_projection(tmp_path):
    (tmp_path / "dem.asc").write_bytes(GRID)
    with open(tmp_path / "dem.prj", "wb") as huge:
        huge.truncate((1 << 20) + 1)
    with pytest.raises(ValueError, match=r"dem\.prj holds more than 1048576 bytes"):
        gridsnip.read(tmp_path / "dem.asc")
    os.remove(tmp_path / "dem.prj")
    (tmp_path / "dem.prj").mkdir()
    with pytest.raises(IsADirectoryError):
        gridsnip.read(tmp_path / "dem.asc")
    # A FIFO of that name is refused at once: waiting for a writer would hold
    # every read of the grid.
    os.rmdir(tmp_path / "dem.prj")
    os.mkfifo(tmp_path / "dem.prj")
    with pytest.raises(OSError, match="not a regular file"):
        gridsnip.read(tmp_path / "dem.asc")
    with pytest.raises(OSError, match="not a regular file"):
        gridsnip.open(tmp_path / "dem.asc")
    with pytest.raises(TypeError, match="crs is the projection's text"):
        gridsnip.Grid(np.ones((1, 1)), 0, 0, 1, crs=b"bytes")


# Run in a child with the fault shim preloaded: writes a grid with a projection
# to argv[1], whole or as a Dask array of two bands (argv[2]), and prints the
# OSError's strerror, or "written".
_WRITE_WITH_A_FAILING_FLUSH = """
import sys, numpy, gridsnip
values = numpy.full((4, 3), 0.5)
try:
    if sys.argv[2] == "dask":
        import dask.array
        gridsnip.write(sys.argv[1], dask.array.from_array(values, chunks=(2, 3)),
                       xllcorner=0, yllcorner=0, cellsize=1, crs="new")
    else:
        gridsnip.write(sys.argv[1], gridsnip.Grid(values, 0, 0, 1, crs="new"))
    print("written")
except OSError as error:
    print(error.strerror)
"""


@pytest.mark.parametrize("form", ["whole", "dask"])
@pytest.mark.parametrize("failing, fails", [(1, "out.asc"), (2, "out.prj"), (3, None)])
def test_the_grid_is_on_the_disk_before_its_prj_goes_in_place(tmp_path, form, failing, fails):
    # Guards the order of a write with a projection: the grid's text is flushed
    # first (the first fsync), then the .prj is put in place (the second), then
    # the grid is renamed. A grid whose flush fails leaves the old .prj, not
    # the new one beside the old grid.
    if form == "dask":
        pytest.importorskip("dask.array")
    shim = os.environ.get("GRIDSNIP_FAULT_SHIM", "")
    if not shim:
        pytest.fail("GRIDSNIP_FAULT_SHIM is not set: run these tests through ctest")
    target = tmp_path / "out.asc"
    target.write_text("old")
    (tmp_path / "out.prj").write_text("old projection")
    environment = dict(os.environ, LD_PRELOAD=shim, GRIDSNIP_SHIM_FILE_SYNC_FAIL=str(failing))
    done = subprocess.run(
        [sys.executable, "-c", _WRITE_WITH_A_FAILING_FLUSH, str(target), form],
        capture_output=True, text=True, env=environment, check=False,
    )
    assert done.returncode == 0, done.stderr
    if fails is None:
        assert done.stdout == "written\n"
        assert gridsnip.read(target).values.tolist() == [[0.5] * 3] * 4
        assert gridsnip.read(target).crs == "new"
    else:
        assert done.stdout == f"Unable to write file {tmp_path / fails}\n"
        assert target.read_text() == "old"
        assert (tmp_path / "out.prj").read_text() == "old projection"
    assert sorted(p.name for p in tmp_path.iterdir()) == ["out.asc", "out.prj"]
