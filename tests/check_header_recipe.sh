#!/bin/sh
# The header recipe (examples/to_gridsnip.awk) on the sample variants: gridsnip
# refuses each variant with the message the documents give for it, and the
# recipe turns each into the plain grid, which gridsnip reads; what the recipe
# cannot convert it refuses with status 1.
#   check_header_recipe.sh EXAMPLES_DIR GRIDSNIP
# (GRIDSNIP may be several words: an emulator and its options, then the command)
set -u
examples=$1
shift
variants=$examples/variants
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() {
    echo "FAIL: $*"
    failed=1
}

# variant file, then the message gridsnip gives for it as it is.
while read -r variant message; do
    "$@" 2.1 4.9 3.4 4.1 "$variants/$variant" > "$work/out" 2> "$work/err"
    status=$?
    [ $status -eq 1 ] && [ "$(cat "$work/err")" = "$message" ] && [ ! -s "$work/out" ] ||
        fail "$variant as it is: status $status, '$(cat "$work/err")', not '$message'"
    awk -f "$examples/to_gridsnip.awk" "$variants/$variant" > "$work/fixed" ||
        fail "$variant: the recipe failed"
    cmp "$work/fixed" "$variants/plain.asc" || fail "$variant: the recipe does not give plain.asc"
    "$@" 2.1 4.9 3.4 4.1 "$work/fixed" > "$work/out" 2> "$work/err" &&
        [ ! -s "$work/err" ] && [ "$(sed -n 7p "$work/out")" = "1 2 3 " ] ||
        fail "$variant: gridsnip does not read the converted grid: $(cat "$work/err")"
done <<'CASES'
upper-case.asc File format error: expected to find ncols tag
any-order.asc File format error: expectd to find nrows tag
no-nodata.asc File format error: expected to find NODATA_value tag
centre.asc File format error: expected to find xllcorner tag
CASES

# Headers the recipe cannot convert: refused, with a message, status 1.
while read -r header message; do
    printf '%b' "$header" | awk -f "$examples/to_gridsnip.awk" > "$work/out" 2> "$work/err"
    status=$?
    [ $status -eq 1 ] && [ "$(cat "$work/err")" = "to_gridsnip.awk: $message" ] ||
        fail "'$header': status $status, '$(cat "$work/err")', not '$message'"
done <<'CASES'
ncols\t3\ndx\t0.5\n1\n line 2: unknown header item dx
ncols\t3\nnrows\t1\nxllcorner\t0\nyllcorner\t0\n1\t2\t3\n ncols, nrows and cellsize are all required
ncols\t3\nnrows\t1\nxllcorner\t0\nxllcenter\t0\nyllcorner\t0\ncellsize\t1\n1\t2\t3\n both xllcorner and xllcenter given
ncols\t3\nNCOLS\t3\n line 2: NCOLS given twice
CASES
exit $failed
