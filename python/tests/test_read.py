"""read, read_window and crop against the gridsnip command: the same cells, bits and messages."""

import gzip
import io

import numpy as np
import pytest

import gridsnip
from conftest import (
    EXAMPLES,
    ROOT,
    corner_text,
    inner_corners,
    parse_grid,
    random_grid_text,
    run_command,
    same_bits,
)


class ReadOnly:
    """A binary file object with read alone (no readinto), giving few bytes at a time,
    as bytes or as another bytes-like type."""

    def __init__(self, data, most=7, kind=bytes):
        self._data = io.BytesIO(data)
        self._most = most
        self._kind = kind

    def read(self, size=-1):
        return self._kind(self._data.read(min(size, self._most)))


# Each way a grid reaches read: a path (str or os.PathLike), a file object with
# readinto, one with read alone, and a gzip stream.
SOURCES = {
    "path": lambda path, data: str(path),
    "pathlike": lambda path, data: path,
    "readinto": lambda path, data: io.BytesIO(data),
    "read": lambda path, data: ReadOnly(data),
    "read-bytearray": lambda path, data: ReadOnly(data, 4096, bytearray),
    "gzip": lambda path, data: gzip.GzipFile(fileobj=io.BytesIO(gzip.compress(data))),
}


def test_tiny_grid_values_and_placement(tmp_path):
    path = tmp_path / "tiny.asc"
    path.write_bytes(
        b"ncols 3\nnrows 2\nxllcorner 2\nyllcorner 4\ncellsize 0.5\nNODATA_value -9999\n"
        b"1 2 3\n4 -9999 6\n"
    )
    grid = gridsnip.read(path)
    assert (grid.nrows, grid.ncols) == (2, 3)
    assert grid.values.dtype == np.float64
    assert grid.values.flags.c_contiguous and grid.values.flags.writeable
    assert grid.values.tolist() == [[1, 2, 3], [4, -9999, 6]]  # row 0 is the northernmost
    assert (grid.xllcorner, grid.yllcorner, grid.cellsize, grid.nodata) == (2, 4, 0.5, -9999)
    assert grid.bounds == (2.0, 4.0, 3.5, 5.0)
    assert grid.geotransform == (2.0, 0.5, 0.0, 5.0, 0.0, -0.5)
    masked = grid.masked()
    assert masked.mask.tolist() == [[False] * 3, [False, True, False]]
    assert masked.sum() == 16
    window = gridsnip.read_window(path, 2.6, 4.9, 3.2, 4.1)
    assert window.values.tolist() == [[2, 3], [-9999, 6]]
    assert (window.xllcorner, window.yllcorner) == (2.5, 4.0)


def test_bounds_follow_the_readers_successive_additions():
    # The sample's northern edge, 150 additions of 1/120 to 37, is not 38.25.
    grid = gridsnip.read(EXAMPLES / "sample.asc")
    west, south, east, north = grid.bounds
    assert (west, south) == (-121.0, 37.0)
    assert north == 38.24999999999993
    edge = 37.0
    for _ in range(grid.nrows):
        edge += grid.cellsize
    assert north == edge


@pytest.mark.parametrize("seed", range(6))
@pytest.mark.parametrize("kind", SOURCES)
def test_random_grids_equal_the_commands_output(tmp_path, seed, kind):
    data = random_grid_text(seed)
    path = tmp_path / "grid.asc"
    path.write_bytes(data)
    whole = gridsnip.read(SOURCES[kind](path, data))
    reference = parse_grid(data)
    assert same_bits(whole.values, reference["values"])
    assert (whole.xllcorner, whole.yllcorner) == (reference["xllcorner"], reference["yllcorner"])
    assert (whole.cellsize, whole.nodata) == (reference["cellsize"], reference["nodata"])

    rng = np.random.default_rng(seed)
    for corners in [inner_corners(whole)] + [inner_corners(whole, rng) for _ in range(4)]:
        status, out, err = run_command(*map(corner_text, corners), path)
        assert status == 0, err
        expected = parse_grid(out)
        window = gridsnip.read_window(SOURCES[kind](path, data), *corners)
        assert same_bits(window.values, expected["values"])
        for name in ("xllcorner", "yllcorner", "cellsize", "nodata"):
            assert getattr(window, name) == expected[name], name


@pytest.mark.parametrize("threads", [1, 3])
def test_thread_counts_give_the_same_cells(tmp_path, threads):
    data = random_grid_text(99, rows=300, columns=211)
    path = tmp_path / "grid.asc"
    path.write_bytes(data)
    reference = parse_grid(data)["values"]
    assert same_bits(gridsnip.read(path, threads=threads).values, reference)
    window = gridsnip.read_window(path, *inner_corners(gridsnip.read(path)), threads=threads)
    assert same_bits(window.values, reference)


def end_to_end_cases():
    cases = sorted((EXAMPLES / "variants").glob("*.asc"))
    cases += sorted((ROOT / "fuzz" / "corpus" / "reader").glob("*.asc"))
    return [EXAMPLES / "sample.asc"] + cases


@pytest.mark.parametrize("path", end_to_end_cases(), ids=lambda p: f"{p.parent.name}/{p.name}")
def test_project_cases_read_as_the_command_reads_them(path):
    """Every grid of the project's cases: the command's window of the whole grid, or
    its message, for every kind of source."""
    data = path.read_bytes()
    try:
        grid = gridsnip.read(path)
    except gridsnip.GridError as error:
        status, out, err = run_command(0, 0, 0, 0, path)
        assert (status, out) == (1, b"")
        assert err == str(error) + "\n"
        for kind in ("readinto", "gzip"):
            with pytest.raises(gridsnip.GridError) as raised:
                gridsnip.read(SOURCES[kind](path, data))
            assert str(raised.value) == str(error)
            with pytest.raises(gridsnip.GridError) as raised:
                gridsnip.read_window(SOURCES[kind](path, data), 0, 0, 0, 0)
            assert str(raised.value) == str(error)
        return
    corners = inner_corners(grid)
    status, out, err = run_command(*map(corner_text, corners), path)
    assert status == 0, err
    expected = parse_grid(out)
    assert same_bits(grid.values, expected["values"])
    for kind in ("path", "read"):
        window = gridsnip.read_window(SOURCES[kind](path, data), *corners)
        assert same_bits(window.values, expected["values"])
        assert (window.xllcorner, window.yllcorner) == (
            expected["xllcorner"],
            expected["yllcorner"],
        )


@pytest.mark.parametrize("seed", range(4))
def test_crop_writes_what_the_command_writes(tmp_path, seed):
    data = random_grid_text(100 + seed)
    source = tmp_path / "grid.asc"
    source.write_bytes(data)
    rng = np.random.default_rng(seed)
    corners = inner_corners(gridsnip.read(source), rng)
    status, out, err = run_command(*map(corner_text, corners), source)
    assert status == 0, err
    gridsnip.crop(*corners, source, tmp_path / "window.asc")
    assert (tmp_path / "window.asc").read_bytes() == out



@pytest.mark.parametrize("source", sorted(SOURCES))
def test_values_too_small_for_a_double_read_as_strtod_reads_them(tmp_path, source):
    # Regression: "2e-324", "1e-400" and 400 zeros after the point were refused
    # as not numbers; they are zero with their sign, or the nearest subnormal,
    # as Python's float (correctly rounded, as strtod) reads them.
    tiny = ["2e-324", "-2e-324", "1e-400", "-1e-400", "3e-324", "0." + "0" * 400 + "123",
            "-0." + "0" * 400 + "123", "2.4703282292062328e-324", "-2.4703282292062327e-324"]
    tokens = [tiny[k % len(tiny)] if k % 3 == 0 else str(k) for k in range(12 * 9)]
    text = ("ncols 12\nnrows 9\nxllcorner 0\nyllcorner 0\ncellsize 1\nNODATA_value -1e-400\n"
            + "\n".join(" ".join(tokens[r * 12:(r + 1) * 12]) for r in range(9)) + "\n").encode()
    expected = np.array([float(t) for t in tokens]).reshape(9, 12)
    path = tmp_path / "tiny.asc"
    path.write_bytes(text)
    grid = gridsnip.read(SOURCES[source](path, text))
    assert same_bits(grid.values, expected)
    assert np.signbit(grid.nodata) and grid.nodata == 0
    window = gridsnip.read_window(SOURCES[source](path, text), 2.5, 7.5, 10.5, 1.5)
    assert same_bits(window.values, expected[1:8, 2:11])
    if source == "path":
        gridsnip.crop(2.5, 7.5, 10.5, 1.5, path, tmp_path / "window.asc")
        written = parse_grid((tmp_path / "window.asc").read_bytes())
        assert same_bits(written["values"], expected[1:8, 2:11])
