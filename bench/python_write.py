"""python_write: gridsnip's Python package writes a whole grid to a file.

    python3 bench/python_write.py GRID.asc OUT.asc RUNS

Reads GRID.asc once (not timed), then writes it with gridsnip.write to OUT.asc
RUNS times and prints "write SECONDS BYTES": the median time of a write (the
file flushed and put in place) and the size written. bench/run.sh runs it
with this package and with an earlier one, OUT.asc on /dev/shm so that the
disk does not hide the work.
"""
import os
import statistics
import sys
import time

import gridsnip


def main():
    source, target, runs = sys.argv[1], sys.argv[2], max(1, int(sys.argv[3]))
    grid = gridsnip.read(source)
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        gridsnip.write(target, grid)
        times.append(time.perf_counter() - start)
    print(f"write {statistics.median_low(times):.4f} {os.path.getsize(target)}")


if __name__ == "__main__":
    main()
