# to_gridsnip.awk: rewrites the header of an ArcGIS ASCII grid in the one form
# gridsnip reads (lower-case tags, all six, in order, the grid placed by its
# lower-left corner) and passes the values through unchanged.
#
#   awk -f examples/to_gridsnip.awk grid.asc > fixed.asc
#
# Reads one header item per line, tags in any case and any order. A missing
# NODATA line gets -9999, the format's usual default. xllcenter and yllcenter
# (the centre of the lower-left cell) become xllcorner and yllcorner half a
# cell to the west and south, each rounded to a double and written with the
# fewest of 15, 16 or 17 significant digits that read back as that double.
# Anything else (an unknown item such as dx, a missing ncols, nrows or
# cellsize) is refused with a message and exit status 1.

function fail(message) {
    print "to_gridsnip.awk: " message > "/dev/stderr"
    failed = 1
    exit 1
}

function exact(value,    digits, text) {
    for (digits = 15; digits < 17; digits++) {
        text = sprintf("%." digits "g", value)
        if (text + 0 == value)
            return text
    }
    return sprintf("%.17g", value)
}

# corner(AXIS): the lower-left corner of axis "x" or "y", given or derived.
function corner(axis) {
    if ((axis "llcorner") in item && (axis "llcenter") in item)
        fail("both " axis "llcorner and " axis "llcenter given")
    if ((axis "llcenter") in item)
        return exact(item[axis "llcenter"] - item["cellsize"] / 2)
    if ((axis "llcorner") in item)
        return item[axis "llcorner"]
    fail(axis "llcorner or " axis "llcenter is missing")
}

function write_header(    x, y) {
    if (!("ncols" in item) || !("nrows" in item) || !("cellsize" in item))
        fail("ncols, nrows and cellsize are all required")
    x = corner("x")
    y = corner("y")
    print "ncols " item["ncols"]
    print "nrows " item["nrows"]
    print "xllcorner " x
    print "yllcorner " y
    print "cellsize " item["cellsize"]
    print "NODATA_value " ("nodata_value" in item ? item["nodata_value"] : -9999)
}

BEGIN { in_header = 1 }

in_header {
    line = $0
    sub(/\r$/, "", line)
    split(line, word)
    tag = tolower(word[1])
    if (tag ~ /^(ncols|nrows|xllcorner|yllcorner|xllcenter|yllcenter|cellsize|nodata_value)$/) {
        if (split(line, word) != 2)
            fail("line " NR ": expected a tag and one number: " line)
        if (tag in item)
            fail("line " NR ": " word[1] " given twice")
        item[tag] = word[2]
        next
    }
    if (tag ~ /^[a-z_]/ && tag !~ /^(nan|inf)/)
        fail("line " NR ": unknown header item " word[1])
    in_header = 0
    write_header()
}

{ print }

END {
    if (failed)
        exit 1
    if (in_header)
        write_header()
}
