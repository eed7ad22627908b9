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
