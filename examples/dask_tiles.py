"""One grid too large for memory, as a Dask array of tiles, on a local cluster of worker processes.

    /usr/bin/python3 examples/dask_tiles.py GRID SLOPE-GRID [TILE]

Opens GRID once (its header and an index of its body; the cells stay in the
file), makes a Dask array of TILE x TILE tiles (default 1000), each a range
read of the file, and computes on two worker processes:

- the mean of the cells with data, and a histogram of them in ten bins;
- a slope map, the steepest rise per unit of distance at each cell from its
  eight neighbours' central differences, by map_overlap (each tile sees one
  cell of its neighbours), written to SLOPE-GRID with gridsnip.write, a band
  of tiles at a time, never held whole. Cells on the grid's border, and cells
  with a neighbour without data, get the no-data value.

Run it with the Python that has gridsnip (on Debian /usr/bin/python3 with the
package installed, or the virtual environment it was installed into); Dask
comes from Debian's python3-dask and python3-distributed.
"""

import sys

import dask.array as da
import numpy as np
from dask.distributed import Client, LocalCluster

import gridsnip


def slope(tile, cellsize, nodata):
    """The slope of each cell of a tile with a border of one cell; the border cells
    (and cells next to no-data) become nodata."""
    out = np.full(tile.shape, nodata, dtype=np.float64)
    centre = tile[1:-1, 1:-1]
    dzdx = (tile[1:-1, 2:] - tile[1:-1, :-2]) / (2.0 * cellsize)
    dzdy = (tile[:-2, 1:-1] - tile[2:, 1:-1]) / (2.0 * cellsize)
    known = np.ones(centre.shape, dtype=bool)
    for dy in range(3):
        for dx in range(3):
            known &= tile[dy : dy + centre.shape[0], dx : dx + centre.shape[1]] != nodata
    out[1:-1, 1:-1] = np.where(known, np.hypot(dzdx, dzdy), nodata)
    return out


def main(argv):
    if len(argv) not in (3, 4):
        sys.exit(__doc__)
    path, output = argv[1], argv[2]
    tile = int(argv[3]) if len(argv) == 4 else 1000
    # A local cluster of two worker processes; on a real cluster only this line
    # changes (see docs/python.md).
    with LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                      dashboard_address=None) as cluster, Client(cluster):
        with gridsnip.open(path) as grid:
            cells = grid.to_dask(chunks=(tile, tile))
            # The cells with data: no-data read as NaN, which the nan-aware
            # reductions and the histogram's range leave out (a boolean pick
            # would copy every chunk and give chunks of unknown size).
            data = grid.to_dask(chunks=(tile, tile), masked=True)
            low, high = da.compute(da.nanmin(data), da.nanmax(data))
            counts, bins = da.histogram(data, bins=10, range=(low, high))
            mean, counts = da.compute(da.nanmean(data), counts)
            print(f"{grid.nrows} x {grid.ncols} cells, {int(counts.sum())} with data, mean {mean:.10g}")
            for count, start, end in zip(counts, bins, bins[1:]):
                print(f"  {start:12.6g} .. {end:<12.6g} {count}")
            steep = cells.map_overlap(
                slope, depth=1, boundary=grid.nodata, dtype=np.float64,
                cellsize=grid.cellsize, nodata=grid.nodata,
            )
            gridsnip.write(
                output, steep, xllcorner=grid.xllcorner, yllcorner=grid.yllcorner,
                cellsize=grid.cellsize, nodata=grid.nodata, crs=grid.crs,
            )
    print(f"slope written to {output}")


if __name__ == "__main__":
    main(sys.argv)
