#!/usr/bin/env bash
# The end-to-end benchmark: crops of synthetic grids, timed in one run beside
# the baselines they are judged against (cat, wc -l, a sed | cut crop of the
# same rows and columns, and gdal_translate -projwin when it is installed),
# and against the floor: bench/floor reads the same file as the engine does
# (pread into 1 MiB buffers on every processor, and its mmap variant) and looks
# at each byte once with the widest kernel, doing nothing else. Every crop of
# a file is reported as a multiple of both floors, measured in the same run
# with as many threads as the crop.
#
#   bench/run.sh [--record] [SIZE] [RUNS]
#
# SIZE x SIZE cells for the square grid (default 10000; the other grids scale
# with it), RUNS runs per measurement (default 5; the median time and the
# largest peak resident set are reported). Every crop is timed with all the
# processors this process may use and again with one (taskset -c 0). Grids are
# made in $GRIDSNIP_BENCH_DIR (default /tmp/gridsnip-bench) and kept for the
# next run. The table goes to standard output and to results.md, and with
# gnuplot installed a plot of crop time against window size from the same run
# to crop-times.png, both in $GRIDSNIP_BENCH_OUT (default build-bench/results);
# only --record writes them over the committed bench/results.md and
# docs/crop-times.png.
#
# The baseline of the library's load and of the command is an earlier
# revision ($GRIDSNIP_BENCH_BASELINE, default 832e609, before the library and
# the command shared one reader), built in this run from the repository's
# history (so the script needs a git clone). Rows for rasterio, a
# general-purpose GIS library (apt-get install python3-rasterio), appear when
# it is installed, as gdal_translate's do, and with them rows for gridsnip's
# own Python package (bench/python_read.py), built here when pybind11 and
# Python's headers are found, read by the same Python. Tiles of one opened grid
# (bench/python_tiles.py) are timed against rasterio's, and a Dask mean against
# rioxarray's when python3-rioxarray, python3-dask and python3-xarray are
# installed. The revision before the read pipeline (333dac0) is built too: its
# command, LoadARCGISFile, LoadARCGISWindow and gridsnip.read are timed beside
# today's, and its whole-grid writes (bench/write_grid, bench/python_write.py),
# which go to /dev/shm.
#
# Needs /usr/bin/time (apt-get install time) and taskset (util-linux). A
# measured command that fails stops the run with its message; the one row
# meant to fail is checked for its message.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
record=false
if [ "${1:-}" = --record ]; then
    record=true
    shift
fi
size=${1:-10000}
runs=${2:-5}
work=${GRIDSNIP_BENCH_DIR:-/tmp/gridsnip-bench}
# A build folder configured with -DGRIDSNIP_BUILD_BENCHMARKS=ON and built may
# be given ($GRIDSNIP_BENCH_BUILD, with $GRIDSNIP_BENCH_PYTHON the Python it
# built the package for): it is used as it is. Otherwise build-bench is
# configured and built here.
given_build=${GRIDSNIP_BENCH_BUILD:-}
build=${given_build:-$root/build-bench}
if $record; then
    results=$root/bench/results.md
    plot=$root/docs/crop-times.png
else
    out_dir=${GRIDSNIP_BENCH_OUT:-$build/results}
    results=$out_dir/results.md
    plot=$out_dir/crop-times.png
fi
for tool in /usr/bin/time taskset; do
    command -v "$tool" > /dev/null || {
        echo "bench/run.sh needs $tool (apt-get install time util-linux)" >&2
        exit 1
    }
done

# Other work on the machine slows every row, and not all of them alike: say so
# before anything is built or measured, when the load of the last minute
# exceeds a quarter of the processors, and mark the table.
cores=$(nproc --all)
load_start=$(cut -d' ' -f1 /proc/loadavg)
busy=$(awk -v l="$load_start" -v n="$cores" 'BEGIN { print (l > n / 4 ? "yes" : "no") }')
if [ "$busy" = yes ]; then
    echo "bench/run.sh: warning: the load average is $load_start on $cores processors;" \
        "other work will slow the measurements: record on a quiet machine" >&2
fi

# Debian's python3-rasterio belongs to the system's Python, whatever python3
# comes first on the PATH; the Python package is built for the same one.
python=${GRIDSNIP_BENCH_PYTHON:-/usr/bin/python3}
if [ -z "$given_build" ]; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DGRIDSNIP_BUILD_BENCHMARKS=ON \
        -DGRIDSNIP_BUILD_TESTS=OFF -DPython3_EXECUTABLE="$python" > /dev/null
    cmake --build "$build" -j2 > /dev/null
fi
for program in gridsnip bench/make_grid bench/floor bench/load_grid bench/load_write bench/opened_window \
    bench/write_grid; do
    [ -x "$build/$program" ] || {
        echo "bench/run.sh: $build has no $program (build it with -DGRIDSNIP_BUILD_BENCHMARKS=ON)" >&2
        exit 1
    }
done
mkdir -p "$work"
gridsnip=$build/gridsnip

# The baseline, built once per revision and kept in the build folder.
baseline=${GRIDSNIP_BENCH_BASELINE:-832e609}
base=$build/baseline-$baseline
if [ ! -x "$base/load_grid" ]; then
    git -C "$root" rev-parse --verify -q "$baseline^{commit}" > /dev/null || {
        echo "bench/run.sh: the baseline $baseline is not in this repository's history" >&2
        exit 1
    }
    rm -rf "$base"
    mkdir -p "$base/src"
    git -C "$root" archive "$baseline" | tar -x -C "$base/src"
    cmake -S "$base/src" -B "$base/build" -DCMAKE_BUILD_TYPE=Release -DGRIDSNIP_BUILD_TESTS=OFF \
        > /dev/null
    cmake --build "$base/build" -j2 --target gridsnip_exe gridsnip > /dev/null
    g++ -O2 -std=c++20 -DLOAD_GRID_WHOLE_ONLY -I"$base/src/include" "$root/bench/load_grid.cpp" \
        "$base/build/libgridsnip.a" -pthread -o "$base/load_grid"
fi
# The revision before the read pipeline and the opened grid file, built the
# same way: its library (LoadARCGISWindow before phase 2 ran on every
# processor), its command and its Python package.
window_baseline=333dac0
window_base=$build/baseline-$window_baseline
if [ ! -x "$window_base/load_grid" ] || [ ! -x "$window_base/build/gridsnip" ]; then
    rm -rf "$window_base"
    mkdir -p "$window_base/src"
    git -C "$root" archive "$window_baseline" | tar -x -C "$window_base/src"
    cmake -S "$window_base/src" -B "$window_base/build" -DCMAKE_BUILD_TYPE=Release \
        -DGRIDSNIP_BUILD_TESTS=OFF -DGRIDSNIP_BUILD_PYTHON=AUTO -DPython3_EXECUTABLE="$python" > /dev/null
    cmake --build "$window_base/build" -j2 > /dev/null
    g++ -O2 -std=c++20 -DGRIDSNIP_STATIC_DEFINE -I"$window_base/src/include" \
        "$root/bench/load_grid.cpp" "$window_base/build/libgridsnip.a" -pthread \
        -o "$window_base/load_grid"
fi
# Its whole-grid writes: the library's by name (write_grid) and, where this
# build has the Python package, gridsnip.write, built the same way.
if [ ! -x "$window_base/write_grid" ]; then
    g++ -O2 -std=c++20 -DGRIDSNIP_STATIC_DEFINE -I"$window_base/src/include" \
        "$root/bench/write_grid.cpp" "$window_base/build/libgridsnip.a" -pthread \
        -o "$window_base/write_grid"
fi
if ls "$build"/python/gridsnip/_gridsnip*.so > /dev/null 2>&1 &&
    ! ls "$window_base"/build/python/gridsnip/_gridsnip*.so > /dev/null 2>&1; then
    cmake -S "$window_base/src" -B "$window_base/build" -DGRIDSNIP_BUILD_PYTHON=ON \
        -DPython3_EXECUTABLE="$python" > /dev/null
    cmake --build "$window_base/build" -j2 --target _gridsnip > /dev/null
fi
one="taskset -c 0"

# The grids' placement, as make_grid writes it.
x0=-120.000416666667
y0=35.000416666667
cell=0.000833333333333333

# median_of CMD [MESSAGE]: runs CMD $runs times; prints "seconds peak_kib"
# (median time, largest peak resident set). CMD must succeed; given MESSAGE, it
# must instead fail with MESSAGE on standard error. Anything else stops the run.
median_of() {
    local times=() peak=0 t m log err status start end
    log=$(mktemp)
    err=$(mktemp)
    for ((i = 0; i < runs; i++)); do
        status=0
        start=$EPOCHREALTIME
        /usr/bin/time -o "$log" -f "%M" bash -c "set -o pipefail; $1" > /dev/null 2> "$err" || status=$?
        end=$EPOCHREALTIME
        if { [ -z "${2:-}" ] && [ $status -ne 0 ]; } ||
            { [ -n "${2:-}" ] && { [ $status -eq 0 ] || [ "$(cat "$err")" != "$2" ]; }; }; then
            echo "bench/run.sh: '$1' exited with status $status${2:+ (expected to fail with: $2)}:" >&2
            cat "$err" >&2
            rm -f "$log" "$err"
            exit 1
        fi
        # Wall time to the millisecond (/usr/bin/time gives hundredths only).
        m=$(tail -n 1 "$log")
        t=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')
        times+=("$t")
        if ((m > peak)); then peak=$m; fi
    done
    rm -f "$log" "$err"
    printf '%s\n' "${times[@]}" | sort -g | awk -v peak="$peak" '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)], peak }'
}

# corners COLS ROWS W H: the four corners of a W x H window of a COLS x ROWS
# grid whose north-west cell lies a twentieth of the grid in from its
# north-west corner (cell centres, so that no corner lies on a boundary).
corners() {
    awk -v nx="$1" -v ny="$2" -v w="$3" -v h="$4" -v x0="$x0" -v y0="$y0" -v c="$cell" 'BEGIN {
        fx = int(nx / 20); fy = int(ny / 20); north = y0 + ny * c
        printf "%.12f %.12f %.12f %.12f", x0 + (fx + 0.5) * c, north - (fy + 0.5) * c,
            x0 + (fx + w - 0.5) * c, north - (fy + h - 0.5) * c }'
}

# sed_cut COLS ROWS W H GRID: the same window cut as text, without any parsing.
sed_cut() {
    local fx=$(($1 / 20)) fy=$(($2 / 20))
    echo "sed -n '$((7 + fy)),$((6 + fy + $4))p' $5 | cut -d' ' -f$((fx + 1))-$((fx + $3))"
}

# grid NAME COLS ROWS: makes the grid once; prints its path.
grid() {
    local path=$work/$1.asc
    [ -s "$path" ] || "$build/bench/make_grid" "$2" "$3" decimal > "$path"
    cat "$path" > /dev/null  # warm the page cache
    echo "$path"
}

rate() { awk -v b="$1" -v s="$2" 'BEGIN { if (s > 0) printf "%.0f", b / 1e6 / s; else print "-" }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a > 0 && b > 0) printf "%.2f", a / b; else print "-" }'; }
# speed SECONDS BASE_SECONDS NAME: "N x faster than NAME", or "N x slower than
# NAME" when it took longer (never "0.75 x faster"), or "as fast as NAME".
speed() {
    awk -v s="$1" -v b="$2" -v name="$3" 'BEGIN {
        if (s <= 0 || b <= 0) { print "no ratio to " name; exit }
        faster = sprintf("%.2f", b / s); slower = sprintf("%.2f", s / b)
        if (faster == "1.00" || slower == "1.00") print "as fast as " name
        else if (b > s) print faster " x faster than " name
        else print slower " x slower than " name }'
}
mib() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }

have_gdal=false
command -v gdal_translate > /dev/null && have_gdal=true
threads=$(nproc)
machine="$cores cores, $(awk '/MemTotal/ { printf "%.0f GiB", $2 / 1048576 }' /proc/meminfo), $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
load_before=$(cut -d' ' -f1-3 /proc/loadavg)

square=$(grid "square-$size" "$size" "$size")
wide=$((size * 2 / 5)); high=$((size / 4))
rect=$(grid "rect-$wide-$high" "$wide" "$high")
small=$((size * 556 / 10000)); large=$((size * 8889 / 10000))
rw=$((wide * 3556 / 4000)); rh=$((high * 2223 / 2500))
long=$((size * 1700))
column=$(grid "column-$long" 1 "$long")
row=$(grid "row-$long" "$long" 1)
claim=$work/claim.asc
printf 'ncols 16777216\nnrows 16777216\nxllcorner 0\nyllcorner 0\ncellsize 1\nNODATA_value -9999\n1 2 3\n' > "$claim"
out=$work/out.asc

table=$(mktemp)
# row_of LABEL CMD [BASE_SECONDS BASE_NAME [time]]: one table line, with the
# time, the peak memory and, given a baseline, how many times faster or slower
# than it (or, with "time", how many times its time). $expect, when set, is the
# message CMD must fail with.
expect=""
floors=""
row_of() {
    local label=$1 cmd=$2 base=${3:-} name=${4:-} how=${5:-} s m r="" fp fm
    s=$(median_of "$cmd" "$expect")
    read -r s m <<< "$s"
    if [ -n "$base" ] && [ "$how" = time ]; then
        r="$(ratio "$s" "$base") x the time of $name"
    elif [ -n "$base" ]; then
        r=$(speed "$s" "$base" "$name")
    fi
    if [ -n "$floors" ]; then
        read -r fp fm <<< "$floors"
        r="${r:+$r; }$(ratio "$s" "$fp") x the pread floor, $(ratio "$s" "$fm") x the mmap floor"
    fi
    echo "| $label | $s | $(mib "$m") MiB | $r |" >> "$table"
    echo "$s"
}

# floors_of GRID: the floor rows of GRID, with every thread and with one;
# sets $floors_all and $floors_one to "PREAD MMAP" seconds. Crop rows are
# reported against $floors (empty: no floor ratio), which use_floors sets.
floors_of() {
    local p m
    floors=""
    p=$(row_of "floor: pread 1 MiB blocks, each byte looked at once, $threads threads" "$build/bench/floor $1")
    m=$(row_of "floor: mmap, each byte looked at once, $threads threads" "$build/bench/floor --mmap $1")
    floors_all="$p $m"
    p=$(row_of "floor: pread 1 MiB blocks, each byte looked at once, 1 thread" "$one $build/bench/floor $1")
    m=$(row_of "floor: mmap, each byte looked at once, 1 thread" "$one $build/bench/floor --mmap $1")
    floors_one="$p $m"
}
# use_floors WHO: the floors for crops run with WHO in front ("" or $one).
use_floors() { if [ -z "$1" ]; then floors=$floors_all; else floors=$floors_one; fi; }

{
    echo "# Benchmark results"
    echo
    echo "Machine: $machine. Threads used by gridsnip: $threads (\`nproc\`); \"1 thread\" rows run under \`taskset -c 0\`."
    echo "Median of $runs runs, page cache warm, peak resident set the largest of the runs."
    if [ "$busy" = yes ]; then
        echo "Load average before the run: $load_before (at the start $load_start, high for $cores processors: not a quiet machine)."
    else
        echo "Load average before the run: $load_before."
    fi
    echo
    echo "| what | seconds | peak memory | ratio |"
    echo "|---|---|---|---|"
} > "$table"

bytes=$(stat -L -c %s "$square")
echo "| **$size x $size grid, $((bytes / 1000000)) MB** | | | |" >> "$table"
cat_s=$(row_of "\`cat\`" "cat $square")
wc_s=$(row_of "\`wc -l\`" "wc -l $square")
floors_of "$square"
square_floors=$floors_all
args=$(corners "$size" "$size" "$small" "$small")
if $have_gdal; then
    gdal_small=$(row_of "gdal_translate -projwin, $small x $small window" \
        "gdal_translate -q -of AAIGrid -projwin $args $square $out")
fi
for who in "" "$one"; do
    label=$([ -z "$who" ] && echo "$threads threads" || echo "1 thread")
    use_floors "$who"
    crop=$(row_of "gridsnip, $small x $small window, $label" "$who $gridsnip $args $square > /dev/null" \
        "$wc_s" "\`wc -l\`" time)
    [ -n "$who" ] || small_crop=$crop
    row_of "gridsnip at $baseline, $small x $small window, $label" \
        "$who $base/build/gridsnip $args $square > /dev/null" "$crop" "this gridsnip" time > /dev/null
    row_of "gridsnip at $window_baseline, $small x $small window, $label" \
        "$who $window_base/build/gridsnip $args $square > /dev/null" "$crop" "this gridsnip" time > /dev/null
    if $have_gdal; then
        row_of "gridsnip to a file, $small x $small window, $label" "$who $gridsnip $args $square $out" \
            "$gdal_small" gdal_translate > /dev/null
    fi
done
floors=""
row_of "gridsnip, $small x $small window, grid through a pipe" "cat $square | $gridsnip $args > /dev/null" > /dev/null
args=$(corners "$size" "$size" "$large" "$large")
sed_large=$(row_of "\`sed -n \| cut\`, $large x $large window" "$(sed_cut "$size" "$size" "$large" "$large" "$square")")
for who in "" "$one"; do
    label=$([ -z "$who" ] && echo "$threads threads" || echo "1 thread")
    use_floors "$who"
    crop=$(row_of "gridsnip, $large x $large window, $label" "$who $gridsnip $args $square > /dev/null" \
        "$sed_large" "sed \| cut")
    row_of "gridsnip at $baseline, $large x $large window, $label" \
        "$who $base/build/gridsnip $args $square > /dev/null" "$crop" "this gridsnip" time > /dev/null
    row_of "gridsnip at $window_baseline, $large x $large window, $label" \
        "$who $window_base/build/gridsnip $args $square > /dev/null" "$crop" "this gridsnip" time > /dev/null
done
# The same window to a file, flushed to the disk before the command ends.
use_floors ""
row_of "gridsnip to a file, $large x $large window, $threads threads" "$gridsnip $args $square $out" \
    > /dev/null
floors=""

bytes=$(stat -L -c %s "$rect")
echo "| **$wide x $high grid, $((bytes / 1000000)) MB** | | | |" >> "$table"
floors_of "$rect"
floors=""
args=$(corners "$wide" "$high" "$rw" "$rh")
if $have_gdal; then
    gdal_rect=$(row_of "gdal_translate -projwin, $rw x $rh window" \
        "gdal_translate -q -of AAIGrid -projwin $args $rect $out")
    for who in "" "$one"; do
        label=$([ -z "$who" ] && echo "$threads threads" || echo "1 thread")
        use_floors "$who"
        row_of "gridsnip to a file, $rw x $rh window, $label" "$who $gridsnip $args $rect $out" \
            "$gdal_rect" gdal_translate > /dev/null
    done
    floors=""
fi

echo "| **Grids of one column or one row, and a header's claim** | | | |" >> "$table"
mid=$((long / 2))
args=$(awk -v m="$mid" -v n="$long" -v x0="$x0" -v y0="$y0" -v c="$cell" 'BEGIN {
    printf "%.12f %.12f %.12f %.12f", x0 + 0.5 * c, y0 + (n - m + 0.5) * c, x0 + 0.5 * c, y0 + (n - m - 0.5) * c }')
floors_of "$column"
for who in "" "$one"; do
    label=$([ -z "$who" ] && echo "$threads threads" || echo "1 thread")
    use_floors "$who"
    row_of "gridsnip, 2 cells of a 1 x $long grid (one column), $label" "$who $gridsnip $args $column > /dev/null" > /dev/null
done
args=$(awk -v m="$mid" -v x0="$x0" -v y0="$y0" -v c="$cell" 'BEGIN {
    printf "%.12f %.12f %.12f %.12f", x0 + (m + 0.5) * c, y0 + 0.5 * c, x0 + (m + 1.5) * c, y0 + 0.5 * c }')
floors_of "$row"
for who in "" "$one"; do
    label=$([ -z "$who" ] && echo "$threads threads" || echo "1 thread")
    use_floors "$who"
    row_of "gridsnip, 2 cells of a $long x 1 grid (one row), $label" "$who $gridsnip $args $row > /dev/null" > /dev/null
done
floors=""
expect="Unexpected end of file found in TARCGISFileTools::LoadARCGISFile"
row_of "gridsnip on a 90-byte file claiming 16777216 x 16777216 cells (fails)" "$gridsnip 0.5 1.5 1.5 0.5 $claim" > /dev/null
row_of "the same claim through a pipe (fails)" "cat $claim | $gridsnip 0.5 1.5 1.5 0.5" > /dev/null
expect=""

# The library's loads of the square grid, whole and by window, against the
# baseline's load, the command's crop and rasterio.
echo "| **The library on the $size x $size grid** | | | |" >> "$table"
for who in "" "$one"; do
    label=$([ -z "$who" ] && echo "$threads threads" || echo "1 thread")
    base_load=$(row_of "LoadARCGISFile by name at $baseline, $label" "$who $base/load_grid $square")
    load=$(row_of "LoadARCGISFile by name, $label" "$who $build/bench/load_grid $square" \
        "$base_load" "$baseline")
    row_of "LoadARCGISFile by name at $window_baseline, $label" "$who $window_base/load_grid $square" \
        "$load" "this LoadARCGISFile" time > /dev/null
    [ -n "$who" ] || whole_load=$load
done
args=$(corners "$size" "$size" "$small" "$small")
row_of "LoadARCGISWindow, $small x $small window, $threads threads" \
    "$build/bench/load_grid $square $args" "$small_crop" "the command's crop" time > /dev/null
# The large window: phase 2 on every processor, against the load before it.
largs=$(corners "$size" "$size" "$large" "$large")
base_window=$(row_of "LoadARCGISWindow at $window_baseline, $large x $large window, $threads threads" \
    "$window_base/load_grid $square $largs")
row_of "LoadARCGISWindow, $large x $large window, $threads threads" \
    "$build/bench/load_grid $square $largs" "$base_window" "$window_baseline" > /dev/null
# A window read from a file opened once, against a fresh LoadARCGISWindow of
# it, in one process (medians of $runs reads; the open is timed once).
ow=$("$build/bench/opened_window" "$square" $args "$runs")
{
    echo "| TARCGISGridFile::Open, in one process | $(echo "$ow" | awk '/^open / { print $2 }') | | |"
    echo "| $small x $small window from the opened file, in one process | $(echo "$ow" | awk '/^opened/ { print $2 }') | | $(ratio "$(echo "$ow" | awk '/^opened/ { print $2 }')" "$(echo "$ow" | awk '/^fresh/ { print $2 }')") x the time of a fresh LoadARCGISWindow |"
    echo "| the same by a fresh LoadARCGISWindow, in one process | $(echo "$ow" | awk '/^fresh/ { print $2 }') | | |"
} >> "$table"
# gridsnip's Python package, when this build has it.
py_gridsnip=""
if ls "$build"/python/gridsnip/_gridsnip*.so > /dev/null 2>&1; then
    py_gridsnip="PYTHONPATH=$build/python $python $root/bench/python_read.py"
fi
have_rasterio=false
"$python" -c 'import rasterio' 2> /dev/null && have_rasterio=true
rasterio_whole=""
if $have_rasterio; then
    rasterio_whole=$(row_of "rasterio (float32), whole grid" "$python $root/bench/rasterio_read.py $square" \
        "$whole_load" "LoadARCGISFile" time)
fi
if [ -n "$py_gridsnip" ]; then
    row_of "Python with gridsnip imported, nothing read (the memory before a read)" \
        "$py_gridsnip -" > /dev/null
    py_read=$(row_of "gridsnip.read (float64, exact), whole grid, $threads threads" \
        "$py_gridsnip $square" "$rasterio_whole" "rasterio")
    if ls "$window_base"/build/python/gridsnip/_gridsnip*.so > /dev/null 2>&1; then
        row_of "gridsnip.read at $window_baseline, whole grid, $threads threads" \
            "PYTHONPATH=$window_base/build/python $python $root/bench/python_read.py $square" \
            "$py_read" "this gridsnip.read" time > /dev/null
    fi
fi
if $have_rasterio; then
    for place in top middle bottom; do
        fy=$(awk -v n="$size" -v w="$small" -v p="$place" 'BEGIN {
            print (p == "top" ? int(n / 20) : p == "middle" ? int((n - w) / 2) : n - w - int(n / 20)) }')
        wargs=$(awk -v fy="$fy" -v n="$size" -v w="$small" -v x0="$x0" -v y0="$y0" -v c="$cell" 'BEGIN {
            fx = int(n / 20); north = y0 + n * c
            printf "%.12f %.12f %.12f %.12f", x0 + (fx + 0.5) * c, north - (fy + 0.5) * c,
                x0 + (fx + w - 0.5) * c, north - (fy + w - 0.5) * c }')
        ours=$(row_of "LoadARCGISWindow, $small x $small window near the $place" \
            "$build/bench/load_grid $square $wargs")
        theirs=$(row_of "rasterio (float32), the same window near the $place" \
            "$python $root/bench/rasterio_read.py $square $wargs" "$ours" "LoadARCGISWindow" time)
        if [ -n "$py_gridsnip" ]; then
            row_of "gridsnip.read_window (float64, exact), the same window near the $place" \
                "$py_gridsnip $square $wargs" "$theirs" "rasterio" > /dev/null
        fi
    done
fi

# Tiles of the square grid opened once, as Python users cut a grid too large
# for memory: every tile by indexing one gridsnip.open, against one
# gridsnip.read of the whole grid and against rasterio's tiles of one opened
# dataset; then the mean of the cells with data over a Dask array of the same
# tiles, against rioxarray's.
if [ -n "$py_gridsnip" ]; then
    tile=$((size / 10))
    tiles="PYTHONPATH=$build/python $python $root/bench/python_tiles.py"
    echo "| **Tiles of $tile x $tile from the $size x $size grid opened once** | | | |" >> "$table"
    row_of "gridsnip.open and one tile (the memory of a tile read)" "$tiles gridsnip-tile $square $tile" \
        > /dev/null
    rasterio_tiles=""
    if $have_rasterio; then
        rasterio_tiles=$(row_of "rasterio.open and every tile by a window read (float32)" \
            "$python $root/bench/python_tiles.py rasterio-tiles $square $tile")
    fi
    ours=$(row_of "gridsnip.open and every tile by indexing (float64, exact)" \
        "$tiles gridsnip-tiles $square $tile" "$rasterio_tiles" "rasterio's tiles")
    echo "| the same tiles, against one gridsnip.read of the whole grid | $ours | | $(ratio "$ours" "$py_read") x the time of gridsnip.read |" >> "$table"
    # Opening once, then the small window again and again, in one process.
    pw=$(PYTHONPATH=$build/python "$python" "$root/bench/python_tiles.py" gridsnip-window "$square" \
        $(corners "$size" "$size" "$small" "$small") "$runs")
    opened=$(echo "$pw" | awk '/^opened/ { print $2 }')
    fresh=$(echo "$pw" | awk '/^fresh/ { print $2 }')
    {
        echo "| $small x $small window by GridFile.read_window, opened once, in one process | $opened | | $(ratio "$opened" "$fresh") x the time of gridsnip.read_window |"
        echo "| the same by gridsnip.read_window, in one process | $fresh | | |"
    } >> "$table"
    if "$python" -c 'import dask, xarray' 2> /dev/null; then
        theirs=""
        if "$python" -c 'import rioxarray' 2> /dev/null; then
            theirs=$(row_of "rioxarray.open_rasterio, Dask chunks of $tile x $tile, mean of the cells with data (float32)" \
                "$python $root/bench/python_tiles.py rioxarray-dask $square $tile")
        fi
        row_of "GridFile.to_dask(masked=True), chunks of $tile x $tile, nanmean of the cells with data (float64, exact)" \
            "$tiles gridsnip-dask $square $tile" "$theirs" "rioxarray" > /dev/null
        # The same means in one process, each from its open to its result, so
        # that neither pays the start of Python and the import of Dask.
        in_process() {
            eval "$1 in-process $2 $square $tile $runs" | awk '/^seconds/ { printf "%.3f", $2 }'
        }
        ours=$(in_process "$tiles" gridsnip-dask)
        theirs=""
        if "$python" -c 'import rioxarray' 2> /dev/null; then
            theirs=$(in_process "$python $root/bench/python_tiles.py" rioxarray-dask)
            echo "| the rioxarray mean in one process, from its open to the mean (imports done first) | $theirs | | |" >> "$table"
        fi
        echo "| the gridsnip mean in one process, from its open to the mean (imports done first) | $ours | | ${theirs:+$(speed "$ours" "$theirs" "rioxarray")} |" >> "$table"
    fi
fi

# The library's own load and writes of the whole square grid, in one process.
lw=$("$build/bench/load_write" "$square" "$runs")
{
    echo "| LoadARCGISFile, in one process | $(echo "$lw" | awk '/^load/ { print $2 }') | | |"
    echo "| WriteARCGISFile, precision 6 | $(echo "$lw" | awk '/^write6/ { print $2 }') | | |"
    echo "| WriteARCGISFile, precision 15 | $(echo "$lw" | awk '/^write15/ { print $2 }') | | |"
} >> "$table"

# Whole-grid writes to a file on a memory file system (/dev/shm, so that the
# disk does not hide the work), each in one process that loads the grid once
# and times the writes alone, against the same writes at $window_baseline.
shm=/dev/shm
[ -d "$shm" ] && [ -w "$shm" ] || shm=$work
written=$shm/gridsnip-bench-out-$$.asc
# write_row LABEL CMD BASE_CMD WHO: the baseline's row and ours, with WHO in
# front of both; the two files must have the same size.
write_row() {
    local label=$1 ours theirs
    theirs=$($4 $3 "$square" "$written" "$runs")
    ours=$($4 $2 "$square" "$written" "$runs")
    if [ "${ours##* }" != "${theirs##* }" ]; then
        echo "bench/run.sh: $label wrote ${ours##* } bytes, ${theirs##* } at $window_baseline" >&2
        exit 1
    fi
    read -r _ theirs _ <<< "$theirs"
    read -r _ ours _ <<< "$ours"
    {
        echo "| $label at $window_baseline | $theirs | | |"
        echo "| $label | $ours | | $(speed "$ours" "$theirs" "$window_baseline") |"
    } >> "$table"
}
for who in "" "$one"; do
    label=$([ -z "$who" ] && echo "$threads threads" || echo "1 thread")
    write_row "WriteARCGISFile by name, whole grid to $shm, $label" "$build/bench/write_grid" \
        "$window_base/write_grid" "$who"
    if [ -n "$py_gridsnip" ]; then
        write_row "gridsnip.write, whole grid to $shm, $label" \
            "env PYTHONPATH=$build/python $python $root/bench/python_write.py" \
            "env PYTHONPATH=$window_base/build/python $python $root/bench/python_write.py" "$who"
    fi
done
rm -f "$written"

# Crop time against window size, for the plot.
if command -v gnuplot > /dev/null; then
    series=$(mktemp)
    for fraction in 0.01 0.0556 0.1 0.25 0.5 0.75 0.8889; do
        w=$(awk -v n="$size" -v f="$fraction" 'BEGIN { w = int(n * f); print (w > 0 ? w : 1) }')
        args=$(corners "$size" "$size" "$w" "$w")
        # Each median on its own line, so that a failed run stops the script.
        g=$(median_of "$gridsnip $args $square > /dev/null")
        g1=$(median_of "$one $gridsnip $args $square > /dev/null")
        s=$(median_of "$(sed_cut "$size" "$size" "$w" "$w" "$square")")
        echo "$w ${g% *} ${g1% *} ${s% *}" >> "$series"
    done
    mkdir -p "$(dirname "$plot")"
    gnuplot <<PLOT
set terminal pngcairo size 800,500 noenhanced
set output "$plot"
set title "Crop time against window size (${size} x ${size} grid, same run as its table)"
set xlabel "window side (cells)"
set ylabel "seconds (median of $runs)"
set key top left
set grid
plot "$series" using 1:2 with linespoints title "gridsnip, $threads threads", \
     "$series" using 1:3 with linespoints title "gridsnip, 1 thread", \
     "$series" using 1:4 with linespoints title "sed | cut (no parsing, no checks)", \
     $cat_s with lines dashtype 2 title "cat", $wc_s with lines dashtype 3 title "wc -l", \
     ${square_floors% *} with lines dashtype 4 lw 2 title "floor: pread, $threads threads", \
     ${square_floors#* } with lines dashtype 5 lw 2 title "floor: mmap, $threads threads"
PLOT
    rm -f "$series"
    echo >> "$table"
    echo "Plot from this run: $(basename "$plot")." >> "$table"
fi
rm -f "$out" "$work"/out.prj "$work"/out.asc.aux.xml
echo "Load average after the run: $(cut -d' ' -f1-3 /proc/loadavg)." >> "$table"

mkdir -p "$(dirname "$results")"
cat "$table" > "$results"
rm -f "$table"
cat "$results"
