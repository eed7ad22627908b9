"""Errors: GridError with the command's message, OSError subclasses with errno, Grid's checks."""

import errno
import io

import numpy as np
import pytest

import gridsnip
from conftest import run_command

GOOD_HEADER = "ncols 3\nnrows 2\nxllcorner 2\nyllcorner 4\ncellsize 0.5\nNODATA_value -9999\n"

# Grids the format refuses, each with the message the command gives for it.
BAD_GRIDS = [
    ("", "File format error: expected to find ncols tag"),
    ("NCOLS 3", "File format error: expected to find ncols tag"),
    ("ncols 3 cellsize 2", "File format error: expectd to find nrows tag"),
    ("ncols 3 nrows 2 xllcenter 2", "File format error: expected to find xllcorner tag"),
    (GOOD_HEADER.replace("NODATA_value -9999\n", "") + "1 2 3 4 5 6",
     "File format error: expected to find NODATA_value tag"),
    (GOOD_HEADER + "1 2 3 4 5", "Unexpected end of file found in TARCGISFileTools::LoadARCGISFile"),
    (GOOD_HEADER + "1 2 x3 4 5 6", None),  # the bad value's message, as the command words it
    (GOOD_HEADER.replace("ncols 3", "ncols 0") + "1", None),
    (GOOD_HEADER.replace("cellsize 0.5", "cellsize -1") + "1 2 3 4 5 6", None),
]


@pytest.mark.parametrize("text,message", BAD_GRIDS)
def test_format_errors_carry_the_commands_message(tmp_path, text, message):
    path = tmp_path / "bad.asc"
    path.write_text(text)
    status, out, err = run_command(2.6, 4.9, 3.2, 4.1, path)
    assert (status, out) == (1, b"")
    if message is not None:
        assert err == message + "\n"
    for source in (path, io.BytesIO(text.encode())):
        with pytest.raises(gridsnip.GridError) as raised:
            gridsnip.read(source)
        assert str(raised.value) + "\n" == err
        assert isinstance(raised.value, ValueError)
    with pytest.raises(gridsnip.GridError) as raised:
        gridsnip.read_window(path, 2.6, 4.9, 3.2, 4.1)
    assert str(raised.value) + "\n" == err
    with pytest.raises(gridsnip.GridError) as raised:
        gridsnip.crop(2.6, 4.9, 3.2, 4.1, path, tmp_path / "out.asc")
    assert str(raised.value) + "\n" == err
    assert not (tmp_path / "out.asc").exists()


def test_a_corner_outside_the_grid(tmp_path):
    path = tmp_path / "grid.asc"
    path.write_text(GOOD_HEADER + "1 2 3 4 5 6\n")
    status, _, err = run_command(9, 4.9, 3.2, 4.1, path)
    assert err == "Ordinate is out of range in TAxis::GetIndex\n"
    for source in (path, io.BytesIO(path.read_bytes())):
        with pytest.raises(gridsnip.GridError, match="^Ordinate is out of range in TAxis::GetIndex$"):
            gridsnip.read_window(source, 9, 4.9, 3.2, 4.1)
    with pytest.raises(gridsnip.GridError, match="^Ordinate is out of range"):
        gridsnip.crop(9, 4.9, 3.2, 4.1, path, tmp_path / "out.asc")
    assert not (tmp_path / "out.asc").exists()


def test_files_the_system_refuses_are_oserrors_with_errno(tmp_path):
    grid = tmp_path / "grid.asc"
    grid.write_text(GOOD_HEADER + "1 2 3 4 5 6\n")
    # (path, error, errno, refused as an output too)
    cases = [
        (tmp_path / "missing.asc", FileNotFoundError, errno.ENOENT, False),
        (tmp_path, IsADirectoryError, errno.EISDIR, True),
        (grid / "below.asc", NotADirectoryError, errno.ENOTDIR, True),
    ]
    for path, kind, number, output in cases:
        message = f"Unable to open file {path}"
        status, _, err = run_command(2.6, 4.9, 3.2, 4.1, path)
        assert err == message + "\n"
        calls = [
            lambda: gridsnip.read(path),
            lambda: gridsnip.read_window(path, 2.6, 4.9, 3.2, 4.1),
            lambda: gridsnip.crop(2.6, 4.9, 3.2, 4.1, path, tmp_path / "out.asc"),
        ]
        if output:
            calls.append(lambda: gridsnip.crop(2.6, 4.9, 3.2, 4.1, grid, path))
            calls.append(lambda: gridsnip.write(path, gridsnip.Grid([[1.0]], 0, 0, 1)))
        for call in calls:
            with pytest.raises(OSError) as raised:
                call()
            assert type(raised.value) is kind
            assert (raised.value.errno, raised.value.strerror) == (number, message)


def test_a_file_objects_own_error_passes_through():
    class Failing(io.RawIOBase):
        def readable(self):
            return True

        def readinto(self, buffer):
            raise ConnectionResetError("the far end went away")

    with pytest.raises(ConnectionResetError, match="the far end went away"):
        gridsnip.read(Failing())
    with pytest.raises(TypeError, match="a grid source is a path or a binary file object"):
        gridsnip.read(42)
    with pytest.raises(TypeError, match="binary mode"):
        gridsnip.read(io.StringIO(GOOD_HEADER))
    with pytest.raises(ValueError, match="threads must be 0 .every processor. or more, not -1"):
        gridsnip.read(io.BytesIO(b""), threads=-1)


@pytest.mark.parametrize(
    "values,cellsize,message",
    [
        ([1.0, 2.0], 1.0, "must be a 2-D array (rows, columns), not 1-D"),
        (np.zeros((2, 2, 2)), 1.0, "not 3-D"),
        (5.0, 1.0, "not 0-D"),
        (np.zeros((0, 3)), 1.0, "at least one row and one column, not 0 x 3"),
        (np.zeros((3, 0)), 1.0, "not 3 x 0"),
        ([[1.0]], 0.0, "cellsize must be a positive finite number, not 0.0"),
        ([[1.0]], float("nan"), "not nan"),
        ([[1.0]], float("inf"), "not inf"),
        ([["a"]], 1.0, "could not convert string to float"),
    ],
)
def test_grid_refuses_what_no_file_can_hold(values, cellsize, message):
    with pytest.raises(ValueError) as raised:
        gridsnip.Grid(values, 0.0, 0.0, cellsize)
    assert message in str(raised.value)
    assert not isinstance(raised.value, gridsnip.GridError)


@pytest.mark.parametrize("corner", [float("nan"), float("inf"), -float("inf")])
def test_grid_refuses_corners_no_file_can_hold(corner):
    # Regression: a corner that is not finite was written as "xllcorner nan",
    # a file that cannot be read back.
    for x, y in ((corner, 0.0), (0.0, corner)):
        with pytest.raises(ValueError, match="Grid corners must be finite numbers"):
            gridsnip.Grid([[1.0]], x, y, 1.0)


def test_a_name_with_a_nul_reaches_no_file(tmp_path):
    # Regression: the system ends a name at its NUL, so "precious\0.asc" wrote
    # over "precious".
    precious = tmp_path / "precious"
    precious.write_bytes(b"keep me")
    grid = gridsnip.Grid([[1.0]], 0, 0, 1)
    named = str(precious) + "\0.asc"
    for call in (lambda: gridsnip.write(named, grid), lambda: gridsnip.read(named),
                 lambda: gridsnip.read_window(named, 0, 1, 1, 0),
                 lambda: gridsnip.crop(0, 1, 1, 0, precious, named),
                 lambda: gridsnip.crop(0, 1, 1, 0, named, tmp_path / "out.asc")):
        with pytest.raises(ValueError, match="embedded null byte"):
            call()
    assert precious.read_bytes() == b"keep me"
    assert sorted(p.name for p in tmp_path.iterdir()) == ["precious"]


def test_a_file_object_keeps_no_view_of_the_readers_memory():
    # Regression: readinto was given a view of the reader's own buffer; a
    # slice of it kept by the object reached freed memory after the read.
    kept = []

    class Keeping(io.RawIOBase):
        def __init__(self, data):
            self._data = io.BytesIO(data)

        def readable(self):
            return True

        def readinto(self, buffer):
            kept.append(buffer[0:])
            return self._data.readinto(buffer)

    grid = gridsnip.read(Keeping((GOOD_HEADER + "1 2 3 4 5 6").encode()))
    assert grid.values.tolist() == [[1, 2, 3], [4, 5, 6]]
    assert bytes(kept[0][:5]) == b"ncols"  # Python's own bytes, still there


@pytest.mark.parametrize("answer", [-1, "5", 2.0, 10**30])
def test_a_readinto_that_answers_no_count_is_a_type_error(answer):
    class Odd(io.RawIOBase):
        def readable(self):
            return True

        def readinto(self, buffer):
            return answer

    with pytest.raises(TypeError, match="readinto must return the number of bytes read"):
        gridsnip.read(Odd())


def test_grid_takes_any_2d_array_of_numbers():
    ints = gridsnip.Grid(np.arange(6, dtype=np.int32).reshape(2, 3), 1, 2, 0.5)
    assert ints.values.dtype == np.float64 and ints.values.flags.c_contiguous
    strided = gridsnip.Grid(np.arange(12.0).reshape(3, 4)[:, ::2], 1, 2, 0.5)
    assert strided.values.tolist() == [[0, 2], [4, 6], [8, 10]]
    kept = np.ones((2, 2))
    assert gridsnip.Grid(kept, 0, 0, 1).values is kept  # no copy of a float64 C array
    assert (ints.nodata, ints.nrows, ints.ncols) == (-9999.0, 2, 3)


def test_a_headers_claim_alone_allocates_nothing(tmp_path):
    # Guards the array's allocation: had only once the file holds the cells (a
    # file), grown as values arrive (a stream), so a claim of 4.6e18 cells over a
    # short body fails with the format's message, not MemoryError.
    text = (
        "ncols 2147483646\nnrows 2147483646\nxllcorner 0\nyllcorner 0\ncellsize 1\n"
        "NODATA_value -9999\n1 2 3\n"
    )
    path = tmp_path / "claim.asc"
    path.write_text(text)
    message = "^Unexpected end of file found in TARCGISFileTools::LoadARCGISFile$"
    for source in (lambda: path, lambda: io.BytesIO(text.encode())):
        with pytest.raises(gridsnip.GridError, match=message):
            gridsnip.read(source())
        with pytest.raises(gridsnip.GridError, match=message):
            gridsnip.read_window(source(), 0.5, 2147483645.5, 2147483645.5, 0.5)


@pytest.mark.parametrize(
    "threads,kind,message",
    [
        (True, TypeError, "threads must be an integer, not bool"),
        (False, TypeError, "threads must be an integer, not bool"),
        (1.5, TypeError, "threads must be an integer, not float"),
        (2.0, TypeError, "threads must be an integer, not float"),
        ("2", TypeError, "threads must be an integer, not str"),
        (None, TypeError, "threads must be an integer, not NoneType"),
        (2**31, ValueError, "threads must be at most 2147483647, not 2147483648"),
        (-(2**63), ValueError,
         "threads must be 0 (every processor) or more, not -9223372036854775808"),
    ],
)
def test_threads_is_a_count(tmp_path, threads, kind, message):
    # Regression: 1.5 and "2" passed (int() took them), and 2**31 gave the
    # binding library's long message.
    path = tmp_path / "grid.asc"
    path.write_text(GOOD_HEADER + "1 2 3 4 5 6")
    for call in (lambda: gridsnip.read(path, threads=threads),
                 lambda: gridsnip.read_window(path, 2.1, 4.9, 3.4, 4.1, threads=threads)):
        with pytest.raises(kind) as raised:
            call()
        assert type(raised.value) is kind
        assert str(raised.value) == message


def test_threads_takes_any_integer_in_range(tmp_path):
    path = tmp_path / "grid.asc"
    path.write_text(GOOD_HEADER + "1 2 3 4 5 6")
    for threads in (0, 1, np.int64(3), np.uint8(2), 2**31 - 1):
        assert gridsnip.read(path, threads=threads).values.tolist() == [[1, 2, 3], [4, 5, 6]]


@pytest.mark.parametrize("method", ["readinto", "read"])
def test_a_non_blocking_file_object_without_data_is_one_error(method):
    # Regression: read() answering None (no data yet) was taken for text.
    class NonBlocking:
        pass

    setattr(NonBlocking, method, lambda self, *arguments: None)
    with pytest.raises(ValueError) as raised:
        gridsnip.read(NonBlocking())
    assert str(raised.value) == "the grid's file object has no data now (non-blocking)"
    assert not isinstance(raised.value, gridsnip.GridError)
