"""examples/dask_windows.py cuts the same window from several grids on a local Dask cluster."""

import subprocess
import sys

import numpy as np
import pytest

import gridsnip
from conftest import EXAMPLES

pytest.importorskip("distributed", reason="Debian's python3-distributed runs the Dask example")


def test_the_same_window_from_several_grids(tmp_path):
    paths = []
    for seed in range(3):
        # One placement for all, so the windows line up cell for cell; a few
        # no-data cells in each.
        rng = np.random.default_rng(300 + seed)
        values = rng.normal(500, 100, (20, 30))
        values[rng.random((20, 30)) < 0.1] = -9999.0
        path = tmp_path / f"grid{seed}.asc"
        gridsnip.write(path, gridsnip.Grid(values, 10, 40, 0.5))
        paths.append(str(path))
    corners = (12.2, 48.9, 19.1, 41.3)
    done = subprocess.run(
        [sys.executable, str(EXAMPLES / "dask_windows.py"), *map(str, corners), *paths],
        capture_output=True, text=True, check=False, timeout=300,
    )
    # What Dask said goes with any failure: on a loaded machine its own time
    # limits show there first ("TimeoutError: Timeout").
    assert done.returncode == 0, f"exit status {done.returncode}; stderr:\n{done.stderr}"
    windows = [gridsnip.read_window(path, *corners).masked() for path in paths]
    assert windows[0].shape == (16, 15) and windows[0].mask.any()
    expected = [
        f"{path}: 16 x 15, mean {window.mean():.6g}" for path, window in zip(paths, windows)
    ]
    expected.append("mean of the windows:")
    mean = np.ma.stack(windows).mean(axis=0).filled(np.nan)
    expected += [" ".join(f"{value:.6g}" for value in row) for row in mean]
    assert done.stdout.splitlines() == expected, f"stderr:\n{done.stderr}"


def test_tiles_of_one_grid_on_worker_processes(tmp_path):
    # A grid of 53 x 61 cells in tiles of 10: mean, histogram and slope, from
    # any working folder.
    rng = np.random.default_rng(17)
    values = np.round(rng.normal(300, 50, (53, 61)).cumsum(axis=1), 2)
    values[rng.random(values.shape) < 0.03] = -9999.0
    source = tmp_path / "dem.asc"
    gridsnip.write(source, gridsnip.Grid(values, 10, 40, 0.25, crs="GEOGCS[]"))
    (tmp_path / "elsewhere").mkdir()
    done = subprocess.run(
        [sys.executable, str(EXAMPLES / "dask_tiles.py"), str(source), "slope.asc", "10"],
        capture_output=True, text=True, check=False, timeout=300, cwd=tmp_path / "elsewhere",
    )
    assert done.returncode == 0, f"exit status {done.returncode}; stderr:\n{done.stderr}"
    lines = done.stdout.splitlines()
    data = values[values != -9999.0]
    head = f"53 x 61 cells, {data.size} with data, mean "
    assert lines[0].startswith(head)
    assert float(lines[0][len(head):]) == pytest.approx(data.mean(), rel=1e-9)
    counts, edges = np.histogram(data, bins=np.linspace(data.min(), data.max(), 11))
    assert lines[1:11] == [
        f"  {start:12.6g} .. {end:<12.6g} {count}" for count, start, end in zip(counts, edges, edges[1:])
    ]
    assert lines[11] == "slope written to slope.asc"
    # The slope, tile by tile, equals the slope of the whole grid at once.
    sys.path.insert(0, str(EXAMPLES))
    try:
        from dask_tiles import slope
    finally:
        sys.path.remove(str(EXAMPLES))
    padded = np.pad(values, 1, constant_values=-9999.0)
    expected = slope(padded, 0.25, -9999.0)[1:-1, 1:-1]
    written = gridsnip.read(tmp_path / "elsewhere" / "slope.asc")
    assert np.array_equal(written.values, expected)
    assert (written.xllcorner, written.yllcorner, written.cellsize) == (10, 40, 0.25)
    assert written.crs == "GEOGCS[]"
    assert (written.values == -9999.0).sum() > 2 * (53 + 61)  # the border and the holes' neighbours
