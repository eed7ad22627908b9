// TOpenGridFile: a named grid file opened and checked once, then read by window from any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gridsnip/grid/TMap.h>
#include "files/TARCGISReader.h"
#include "files/TGridFile.h"
#include "files/TInputFile.h"
#include "files/TReadOptions.h"

namespace gridsnip::detail {

// What the library's TARCGISGridFile and the Python package's GridFile stand
// on: the named file kept open (TInputFile), its header and its checked
// body's notes (TGridFile, at most 8 MiB of notes), and the file's state when
// it was opened, compared before and after every read.
class TOpenGridFile {
  public:
    // Opens and checks the named file with exactly the messages of
    // LoadARCGISFile(name), in its order; a file that is not a regular file
    // (a FIFO, a device, a terminal) is refused with "Unable to open file
    // NAME: not a regular file" before anything is read from it.
    TOpenGridFile(const std::string& name, const TReadOptions& options);

    // What State wrote, as it was; throws "Malformed grid file state in
    // TOpenGridFile::FromState" for any other bytes. Nothing is opened here.
    struct TSaved;
    static std::shared_ptr<const TSaved> Parse(const std::string& state);
    // Opens the file `saved` names and takes it as the file checked then,
    // without checking its body again: its inode, size and both times must be
    // those saved (and its device, on the same host and boot); otherwise
    // "Unable to read file NAME".
    explicit TOpenGridFile(const TSaved& saved);

    ~TOpenGridFile();
    TOpenGridFile(const TOpenGridFile&) = delete;
    TOpenGridFile& operator=(const TOpenGridFile&) = delete;

    // An opaque, versioned serialisation of the name, the file's state, the
    // host's identity, the header and the notes.
    std::string State() const;

    const TGridFile& Grid() const { return *MbrPtrGrid; }

    // The reads; any number of threads may read at once. Each checks the
    // file before and after (TGridFile::Read).
    // The whole grid, as LoadARCGISFile gives it.
    std::unique_ptr<TMap> Load(const TReadOptions& options) const;
    // The window between two corners, as TMapTools::Extract cuts it out of
    // the whole grid, with its messages.
    std::unique_ptr<TMap> LoadWindow(const TPoint* c1, const TPoint* c2,
                                     const TReadOptions& options) const;
    // The whole grid's values, or the window's, in one block, placed as
    // TARCGISReader::ReadCells and ReadWindowCells place them.
    TARCGISReader::TCells Cells(const TReadOptions& options) const;
    TARCGISReader::TCells WindowCells(double x1, double y1, double x2, double y2,
                                      const TReadOptions& options) const;
    // A range of cells into the caller's buffer, checked first
    // (TARCGISGridFile::ReadCells gives the contract and the messages).
    void ReadCells(std::int32_t firstColumn, std::int32_t firstRow, std::int32_t columns,
                   std::int32_t rows, double* buffer, std::size_t size,
                   const TReadOptions& options) const;
    const TInputFile& File() const { return *MbrPtrFile; }

  private:
    std::unique_ptr<TInputFile> MbrPtrFile;
    std::unique_ptr<TGridFile> MbrPtrGrid;
};

// A state as Parse reads it.
struct TOpenGridFile::TSaved {
    std::string MbrStrName;
    std::string MbrStrHost;
    TInputFile::TState MbrState;
    TGridFile::THeader MbrHeader;
    std::uint64_t MbrBody = 0;
    std::vector<TGridFile::TNote> MbrVecNotes;
};

}  // namespace gridsnip::detail
