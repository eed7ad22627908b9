// TARCGISFileTools: reads and writes grids as ArcGIS ASCII grid text.
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include <gridsnip/Export.h>
#include <gridsnip/grid/TMap.h>

// The format: six header items, each a tag word and a number ("ncols", "nrows",
// "xllcorner", "yllcorner", "cellsize", then "NODATA_value" or "nodata_value"),
// followed by nrows x ncols values, northernmost row first, each row west to east.
// Items are separated by any white space; line structure carries no meaning.
// Every load reads numbers by the classic locale's rules, whatever the global
// locale or the stream's own (which is left as it was); a value too small for
// a double reads as strtod reads it (zero with its sign, or a subnormal).
class GRIDSNIP_EXPORT TARCGISFileTools {
  public:
    // Reads one grid from the stream's current position and returns a new map
    // (caller owns it) with its edge axes built from xllcorner, yllcorner and
    // cellsize by successive addition, and its centre axes derived from them.
    // The stream is left just after the last value read; what follows is not read.
    // Throws the tag messages ("File format error: expected to find ncols tag",
    // ...), "File format error: ncols must be a positive integer in ..." (likewise
    // nrows, and "cellsize must be a positive number"), "File format error:
    // NODATA_value is not a number in ...", "File format error: value 'TOKEN' at
    // column C, row R is not a number in ..." and "Unexpected end of file found
    // in TARCGISFileTools::LoadARCGISFile". Memory grows with the values read,
    // never with what the header claims: the map, and a buffer of 1 MiB (a
    // single token of n bytes takes up to about 3 n bytes while it is judged).
    static TMap* LoadARCGISFile(std::istream& in);
    // Opens the named file and reads it as above, giving the same map and the
    // same messages in the same order. A regular file is read once, on every
    // processor the process may use: each thread checks and parses bands of
    // the body, and places their values in the map once the bands before
    // them have counted theirs; every thread is joined before the call
    // returns, also when it throws. The map is had before the body is read
    // only where it is at most four times the body's size (its cells and a
    // few dozen bytes a row), so that a header's claim alone has no more;
    // else, or where the memory for one pass cannot be had, the body is first
    // checked, then parsed. Anything else (a FIFO, /dev/stdin) is
    // read once, in order. Memory: the map, and 3 MiB of buffers a thread (1
    // MiB a thread and at most 1 MiB of notes when checked first); a single
    // token of n bytes takes up to about 3 n bytes while it is judged. Throws
    // "Unable to open file " followed by the name as given (also for a
    // folder), and "Unable to read file " followed by the name for a read
    // error or a file that changed while it was read.
    static TMap* LoadARCGISFile(std::string fileName);

    // The window between two corners of the grid in the named file: a new map
    // (the caller's) equal in every field to
    // TMapTools::Extract(LoadARCGISFile(fileName), northWest, southEast) --
    // dimensions, resolution, NoData value, every value bit for bit, every
    // point of the four axes -- without ever building the whole grid. The
    // corners may come in any order, as Extract takes them; they are only
    // read. Fails where that call fails, with the same message in the same
    // order: the load's messages first (the whole file is checked), then
    // "Corner point is not set in TMapTools::Extract" for a null corner, or
    // "Ordinate is out of range in TAxis::GetIndex" for a corner outside the
    // grid. A regular file is read in two passes (the check on every
    // processor, then the window's rows alone); anything else once. Memory:
    // the window's cells and axes, and at most 32 MiB besides, with one
    // exception: a single value is held whole while it is judged, so a token
    // of n bytes (real grids have a few) takes up to about 3 n bytes then. On
    // a failure the stream form leaves the stream just before the bad value.
    static TMap* LoadARCGISWindow(std::string fileName, TPoint* northWest, TPoint* southEast);
    // The same from the stream's current position, read once, keeping only
    // the window's values; the stream is left just after the last value read.
    static TMap* LoadARCGISWindow(std::istream& in, TPoint* northWest, TPoint* southEast);

    // Writes the map: six header lines (xllcorner and yllcorner right-aligned in
    // a field of 8; yllcorner is the lower end of the Y edge axis), then the
    // values as TMapTools::WriteFlatFile writes them with a blank separator.
    // Doubles use the stream's own format and precision; nothing is set on the
    // stream. Every line ends with a line end and a flush. Throws "Map has no
    // axes in TARCGISFileTools::WriteARCGISFile" before writing anything for a
    // map that cannot be written.
    static void WriteARCGISFile(const TMap* map, std::ostream& out);
    // Creates or truncates the named file and writes the map to it as above,
    // but every number (corners, cell size, NODATA value, values) by the exact
    // rule, since no stream settings can be given: the fewest of 15, 16 and 17
    // significant digits that read back as the same double, in the notation
    // "%g" gives at that precision, with a point and no digit grouping
    // whatever the global locale. Loading the file gives back every number
    // bit for bit (a NaN as a NaN). Throws "Unable to open file " followed by the name, or
    // "Unable to write file " followed by the name when writing or closing failed.
    static void WriteARCGISFile(const TMap* map, std::string fileName);

    // Loads each named file, in order; the grids and the vector are the caller's.
    // The first failure passes on, and the grids loaded before it are released.
    static std::vector<TMap*> LoadFileList(std::vector<std::string> fileNames);
    // Writes grid i to file i, as WriteARCGISFile with a file name (exact
    // numbers). Throws "Size of map list and filename list do not
    // match in TARCGISFileTools::WriteFileList" before writing anything; a failed
    // file passes on its message, the files before it stay written and none
    // after it is touched.
    static void WriteFileList(std::vector<TMap*> maps, std::vector<std::string> fileNames);
};
