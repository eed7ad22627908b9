"""python_tiles: tiles of one grid opened once, by gridsnip and by the yardsticks.

    python3 bench/python_tiles.py WHO GRID.asc [TILE]
    python3 bench/python_tiles.py gridsnip-window GRID.asc NW-X NW-Y SE-X SE-Y RUNS
    python3 bench/python_tiles.py in-process WHO GRID.asc TILE RUNS

WHO is one of
    gridsnip-tiles    gridsnip.open, then every TILE x TILE tile by indexing
    rasterio-tiles    rasterio.open, then every tile by a window read
    gridsnip-tile     gridsnip.open and one tile (the memory of a tile read)
    gridsnip-dask     the mean of the cells with data over a Dask array of
                      TILE x TILE chunks (threaded scheduler), float64: as a
                      user writes it, no-data read as NaN (to_dask's masked,
                      as rioxarray's masked=True) and dask.array.nanmean
    rioxarray-dask    the same over rioxarray.open_rasterio(..., chunks=...),
                      as its driver gives the cells (single precision)

gridsnip-window opens the grid once and prints the median seconds of RUNS
reads of the window from the opened file ("opened S") and of RUNS
gridsnip.read_window calls, each of which checks the file again ("fresh S").

in-process prints the median seconds of RUNS runs of WHO in one process
("seconds S"), each from its open to its result, with Python, Dask and the
reader imported before the first: the cost of the mean itself, without the
start of an interpreter and its imports that a run of a process pays.

TILE defaults to 1000. The tiles cover the grid; those at its east and south
edges are cut short where the grid's side is not a multiple of TILE. Each run
prints what it computed, so that the work cannot be skipped; bench/run.sh
times the runs.
"""
import sys


def tiles(shape, tile):
    rows, columns = shape
    for r in range(0, rows, tile):
        for c in range(0, columns, tile):
            yield r, min(r + tile, rows), c, min(c + tile, columns)


def gridsnip_tiles(path, tile):
    import gridsnip

    total = 0.0
    with gridsnip.open(path) as grid:
        for r0, r1, c0, c1 in tiles(grid.shape, tile):
            total += float(grid[r0:r1, c0:c1].sum())
    return total


def rasterio_tiles(path, tile):
    import rasterio
    from rasterio.windows import Window

    total = 0.0
    with rasterio.open(path) as grid:
        for r0, r1, c0, c1 in tiles((grid.height, grid.width), tile):
            total += float(grid.read(1, window=Window(c0, r0, c1 - c0, r1 - r0)).sum())
    return total


def gridsnip_tile(path, tile):
    import gridsnip

    with gridsnip.open(path) as grid:
        r0, r1, c0, c1 = next(tiles(grid.shape, tile))
        return float(grid[r0:r1, c0:c1].sum())


def gridsnip_dask(path, tile):
    import dask
    import dask.array
    import gridsnip

    with gridsnip.open(path) as grid:
        cells = grid.to_dask(chunks=(tile, tile), masked=True)
        with dask.config.set(scheduler="threads"):
            return float(dask.array.nanmean(cells).compute())


def rioxarray_dask(path, tile):
    import dask
    import rioxarray

    cells = rioxarray.open_rasterio(path, chunks=(1, tile, tile), masked=True)
    with dask.config.set(scheduler="threads"):
        return float(cells.mean().compute())


def gridsnip_window(path, corners, runs):
    import statistics
    import time

    import gridsnip

    def median(read):
        seconds = []
        for _ in range(runs):
            start = time.perf_counter()
            read()
            seconds.append(time.perf_counter() - start)
        return statistics.median(seconds)

    with gridsnip.open(path) as grid:
        opened = median(lambda: grid.read_window(*corners))
    fresh = median(lambda: gridsnip.read_window(path, *corners))
    print("opened %.6f" % opened)
    print("fresh %.6f" % fresh)


def in_process(who, path, tile, runs):
    import statistics
    import time

    import dask.array  # noqa: F401 (imported before the runs are timed)

    if who == "rioxarray-dask":
        import rioxarray  # noqa: F401
    else:
        import gridsnip  # noqa: F401
    seconds = []
    for _ in range(runs):
        start = time.perf_counter()
        WHO[who](path, tile)
        seconds.append(time.perf_counter() - start)
    print("seconds %.6f" % statistics.median(seconds))


WHO = {
    "gridsnip-tiles": gridsnip_tiles,
    "rasterio-tiles": rasterio_tiles,
    "gridsnip-tile": gridsnip_tile,
    "gridsnip-dask": gridsnip_dask,
    "rioxarray-dask": rioxarray_dask,
}


def main():
    if len(sys.argv) == 8 and sys.argv[1] == "gridsnip-window":
        gridsnip_window(sys.argv[2], [float(v) for v in sys.argv[3:7]], int(sys.argv[7]))
        return
    if len(sys.argv) == 6 and sys.argv[1] == "in-process" and sys.argv[2] in WHO:
        in_process(sys.argv[2], sys.argv[3], int(sys.argv[4]), int(sys.argv[5]))
        return
    if len(sys.argv) not in (3, 4) or sys.argv[1] not in WHO:
        sys.exit(__doc__)
    tile = int(sys.argv[3]) if len(sys.argv) == 4 else 1000
    print(sys.argv[1], WHO[sys.argv[1]](sys.argv[2], tile))


if __name__ == "__main__":
    main()
