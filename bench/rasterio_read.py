"""rasterio_read: the yardstick's read of an ArcGIS ASCII grid, whole or by window.

    python3 bench/rasterio_read.py GRID.asc [NW-X NW-Y SE-X SE-Y]

A general-purpose GIS library (rasterio, over GDAL) reads the grid as its
driver gives it (single precision for this format); bench/run.sh times it.
"""
import sys

import rasterio
from rasterio.windows import from_bounds


def main():
    with rasterio.open(sys.argv[1]) as grid:
        if len(sys.argv) == 6:
            # The corners are the centres of the window's corner cells, as the
            # command takes them; the window's bounds lie half a cell out.
            west, north, east, south = (float(v) for v in sys.argv[2:6])
            half = grid.res[0] / 2
            window = from_bounds(west - half, south - half, east + half, north + half,
                                 transform=grid.transform).round_offsets().round_lengths()
            values = grid.read(1, window=window)
        else:
            values = grid.read(1)
    print(values.shape, values.dtype, float(values.sum()))


if __name__ == "__main__":
    main()
