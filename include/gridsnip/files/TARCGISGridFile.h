// TARCGISGridFile: an ArcGIS ASCII grid file opened once, then read by window as often as wanted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include <gridsnip/Export.h>
#include <gridsnip/grid/TMap.h>
#include <gridsnip/grid/TPoint.h>

// Open checks the whole file once (on every processor the process may use)
// and keeps it open with an index of its body: notes on where values lie,
// one every S = max(4 KiB, body / 524288) bytes of text (a note falls at the
// first place the check stops at past S, at most S / 16 values further), so
// at most 8 MiB of notes, and a note for every row or more whenever notes at
// every row start would fit in 8 MiB. Each later read then costs the cells it
// returns plus at most one note spacing of text a row: a row is found from
// the nearest note before it, never by reading the file from its start
// again. Reads run on every processor.
//
// The file must stay the file that was opened: its identity (device and
// inode), size, and modification and change times are compared before and
// after every read, and after every MiB read; a file rewritten, cut, grown,
// replaced by a rename or removed since Open gives "Unable to read file
// NAME", never a value of its new content (a change within one tick of the
// file system's clock that leaves both times as they were cannot be seen).
//
// Threads: any number of threads may read one object at once; reads are
// const. Ownership: Open, Load and LoadWindow hand over new objects that the
// caller deletes (hold them in std::unique_ptr). Every failure is a
// TGridError whose what() is the message; a read that fails leaves the
// object as it was, and it may be read again.
// Memory: the notes (at most 8 MiB) and one descriptor while open; during a
// read 2 MiB a thread (at most 16 threads) besides what it returns.
class GRIDSNIP_EXPORT TARCGISGridFile {
  public:
    // Opens the named file and checks it, with exactly the messages of
    // TARCGISFileTools::LoadARCGISFile(fileName) in the same order ("Unable to
    // open file NAME", the header's messages, the first bad value or the
    // end-of-file message, "Unable to read file NAME"). A FIFO, a device or
    // anything else that is not a regular file is refused with "Unable to
    // open file NAME: not a regular file" (read it once with LoadARCGISFile).
    static TARCGISGridFile* Open(std::string fileName);
    ~TARCGISGridFile();
    TARCGISGridFile(const TARCGISGridFile&) = delete;
    TARCGISGridFile& operator=(const TARCGISGridFile&) = delete;

    // The header: ncols, nrows, xllcorner, yllcorner, cellsize, NODATA_value.
    std::int32_t GetColumns() const;
    std::int32_t GetRows() const;
    double GetXLLCorner() const;
    double GetYLLCorner() const;
    double GetCellSize() const;
    double GetNoDataValue() const;

    // The whole grid: a new map equal in every field to
    // LoadARCGISFile(fileName) of the file as it was opened.
    TMap* Load() const;
    // The window between two corners: a new map equal in every field to
    // TMapTools::Extract(LoadARCGISFile(fileName), northWest, southEast),
    // messages included ("Corner point is not set in TMapTools::Extract",
    // "Ordinate is out of range in TAxis::GetIndex"); corners in any order,
    // only read.
    TMap* LoadWindow(TPoint* northWest, TPoint* southEast) const;
    // The values of columns firstColumn .. firstColumn + columns - 1 of rows
    // firstRow .. firstRow + rows - 1 (row 0 the northernmost), row by row,
    // into buffer[0 .. columns * rows - 1], exactly as the loads read them.
    // Checked before anything is read: "Cells are out of range in
    // TARCGISGridFile::ReadCells" for a negative count or a range not wholly
    // inside the grid, then "Buffer is too small in
    // TARCGISGridFile::ReadCells" when `size` (the buffer's doubles) is below
    // columns * rows. No cells (a count of 0) reads nothing. On a failure of
    // the read the buffer may hold some of the cells.
    void ReadCells(std::int32_t firstColumn, std::int32_t firstRow, std::int32_t columns,
                   std::int32_t rows, double* buffer, std::size_t size) const;

  private:
    struct TImpl;
    explicit TARCGISGridFile(std::unique_ptr<TImpl> impl);
    std::unique_ptr<TImpl> MbrPtrImpl;
};
