// TGridAccess: the one way the command and the Python package read, write and crop grid files.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "files/TARCGISReader.h"
#include "files/TGridFileWriter.h"
#include "files/TInput.h"
#include "files/TOpenGridFile.h"
#include "files/TOutput.h"
#include "files/TReadOptions.h"

namespace gridsnip::detail {

// What the library's consumers (the gridsnip command, the Python package) do
// with grid files, each behind one call that opens what it reads and writes
// and finishes it. Besides these calls they hold a file opened once
// (TOpenGridFile) or write one band by band (TGridFileWriter).
//
// A name is a file's name, its bytes as the system takes them (UTF-8 on
// Windows). Reads and crops stop at their next read once the options' cancel
// flag is set (TReadCancelled). Every call throws TGridError with the format's
// messages, TSystemError for a file ("Unable to open file NAME", "Unable to
// read file NAME", "Unable to write file NAME", "Unable to write to standard
// output"), std::bad_alloc when memory runs out.
namespace TGridAccess {

// A corner coordinate given as text: wholly a decimal number by the grid
// values' own rule, white space either side allowed, and finite; else
// TGridError "Coordinate 'TEXT' is not a number" (a typo such as "-120,496"
// must not pass for a corner and cut a wrong window).
double Coordinate(const char* text);

// Cuts the window between the corners (x1, y1) and (x2, y2), in any order
// (TCropEngine), out of the grid in the file named `inputName`, or `*input`
// when the name is null, and writes it to the file named `outputName`, or
// `*output` when that name is null; a stream may be null when its name is
// given. A named output is replaced only once the window is whole
// (TOutputFile); neither output ever writes over the file read.
//
// `host` null: the command's own handling of signals (one that ends the
// process removes a temporary output file first). Otherwise the process's
// signal handlers are left alone, for a host that handles signals itself, and
// `*host` runs once a named output is flushed, just before it replaces its
// target: it throws to keep the old file (TOutputFile::LeaveSignals,
// TOutputFile::BeforeReplace).
void Crop(double x1, double y1, double x2, double y2, const char* inputName, TInput* input,
          const char* outputName, TOutput* output, const TReadOptions& options,
          const std::function<void()>* host = nullptr);
// The same with the corners as text, NW-Longitude, NW-Latitude,
// SE-Longitude, SE-Latitude: each converted by Coordinate, in that order,
// before the input is opened.
void Crop(const char* const corners[4], const char* inputName, TInput* input,
          const char* outputName, TOutput* output, const TReadOptions& options);

// The whole grid's values (Read) or the window's between two corners
// (ReadWindow), from the file named `name` or from `input`, in one block
// (TARCGISReader::ReadCells, TARCGISReader::ReadWindowCells).
TARCGISReader::TCells Read(const std::string& name, const TReadOptions& options);
TARCGISReader::TCells Read(TInput& input, const TReadOptions& options);
TARCGISReader::TCells ReadWindow(const std::string& name, double x1, double y1, double x2,
                                 double y2, const TReadOptions& options);
TARCGISReader::TCells ReadWindow(TInput& input, double x1, double y1, double x2, double y2,
                                 const TReadOptions& options);

// A grid of `rows` x `columns` values (row-major, row 0 the northernmost)
// written to the file named `name`, replaced whole (TGridFileWriter::Write):
// `signals` false leaves the process's signal handlers alone, and
// `beforeReplace`, where given, runs once the text is flushed, just before
// the rename.
void Write(const std::string& name, const double* values, std::size_t rows, std::size_t columns,
           double west, double south, double cellSize, double noData, bool signals,
           std::function<void()> beforeReplace = {});

// `size` bytes of text written to the file named `name`, replaced whole the
// same way, the process's signal handlers left alone: a grid's companion
// file put in place from a grid's BeforeReplace.
void WriteText(const std::string& name, const char* data, std::size_t size);

}  // namespace TGridAccess

}  // namespace gridsnip::detail
