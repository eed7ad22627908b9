"""The same window cut from many grids at once with Dask, one task a grid, on a local cluster.

    /usr/bin/python3 examples/dask_windows.py NW-LON NW-LAT SE-LON SE-LAT GRID...

Prints, for each grid, its window's size and the mean of its cells with data,
then the mean over all the windows, cell by cell, as a small grid. Every task
reads only its window (the window and a few MiB of memory), with the GIL
released, so the threads of one worker read in parallel as well. Run it with the
Python that has gridsnip (on Debian /usr/bin/python3 with the package installed,
or the virtual environment it was installed into); Dask comes from Debian's
python3-dask and python3-distributed.
"""

import sys

import numpy as np
from dask.distributed import Client, LocalCluster

import gridsnip


def cut(path, corners):
    """One task: the window of one grid, its no-data cells masked."""
    return gridsnip.read_window(path, *corners).masked()


def main(argv):
    if len(argv) < 6:
        sys.exit(__doc__)
    corners = tuple(float(text) for text in argv[1:5])
    paths = argv[5:]
    # A local cluster of threads; on a real cluster only this line changes.
    with LocalCluster(n_workers=1, threads_per_worker=2, processes=False,
                      dashboard_address=None) as cluster, Client(cluster) as client:
        windows = client.gather(client.map(cut, paths, corners=corners))
    for path, window in zip(paths, windows):
        print(f"{path}: {window.shape[0]} x {window.shape[1]}, mean {window.mean():.6g}")
    if len({window.shape for window in windows}) == 1:
        mean = np.ma.stack(windows).mean(axis=0)
        print("mean of the windows:")
        for row in mean.filled(np.nan):
            print(" ".join(f"{value:.6g}" for value in row))


if __name__ == "__main__":
    main(sys.argv)
