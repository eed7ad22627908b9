"""python_read: gridsnip's Python package reads a grid, whole or by window.

    python3 bench/python_read.py GRID.asc [NW-X NW-Y SE-X SE-Y]
    python3 bench/python_read.py -

Reads as float64, every value exact; bench/run.sh times it beside rasterio's
reads of the same cells. With "-" it only imports the package: the memory a
Python process takes before it reads anything.
"""
import sys

import gridsnip


def main():
    if sys.argv[1] == "-":
        print("gridsnip", gridsnip.__version__)
        return
    if len(sys.argv) == 6:
        grid = gridsnip.read_window(sys.argv[1], *(float(v) for v in sys.argv[2:6]))
    else:
        grid = gridsnip.read(sys.argv[1])
    print(grid.values.shape, grid.values.dtype, float(grid.values.sum()))


if __name__ == "__main__":
    main()
