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
            west, north, east, south = (float(v) for v in sys.argv[2:6])
            window = from_bounds(west, south, east, north, transform=grid.transform)
            values = grid.read(1, window=window)
        else:
            values = grid.read(1)
    print(values.shape, values.dtype, float(values.sum()))


if __name__ == "__main__":
    main()
