// TGridAccess: the one way the command and the Python package read, write and crop grid files.
#include "files/TGridAccess.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>

#include <gridsnip/grid/TGridError.h>
#include "files/TCropEngine.h"
#include "files/TInputFile.h"
#include "files/TOutputFile.h"
#include "files/TStandardStreams.h"
#include "files/TSystemError.h"
#include "numbers/TNumberText.h"
#include "numbers/TTextKernels.h"

namespace gridsnip::detail::TGridAccess {

// Coordinate trims white space at both ends, and the rest must parse as one number. For example, "
// 12.5 " gives 12.5. A text that parses to an infinity or NaN is refused with the same message.
double Coordinate(const char* text) {
    const char* first = text;
    const char* last = text + std::strlen(text);
    first = TTextKernels::SkipSpaceScalar(first, last);
    while (last != first && TTextKernels::IsSpace(last[-1])) {
        --last;
    }
    double value = 0;
    if (!TNumberText::ParseDouble(first, last, value) || !std::isfinite(value)) {
        throw TGridError(std::string("Coordinate '") + text + "' is not a number");
    }
    return value;
}

// A name takes precedence over the object passed with it: the input object is used only when
// inputName is null, and the output object only when outputName is null, so each object must then
// be non-null.
void Crop(double x1, double y1, double x2, double y2, const char* inputName, TInput* input,
          const char* outputName, TOutput* output, const TReadOptions& options,
          const std::function<void()>* host) {
    // The named file is owned here so that it outlives the whole crop.
    std::unique_ptr<TInputFile> file;
    if (inputName != nullptr) {
        file = std::make_unique<TInputFile>(inputName);
        // A closed standard stream's stand-in reopened by its alias
        // (/dev/stdin <&-) is no grid.
        TInput::TFileId id;
        if (file->Identity(id) && TStandardStreams::HoldsStandIn(id)) {
            throw TSystemError(std::string("Unable to open file ") + inputName, EBADF);
        }
    }
    TInput& from = file ? *file : *input;
    if (outputName != nullptr) {
        // The named output lives only for this call. A host callback, when given, is run through
        // BeforeReplace, and the output leaves signal handling to the host.
        TOutputFile named(outputName);
        if (host != nullptr) {
            named.LeaveSignals();
            named.BeforeReplace(*host);
        }
        // Protect receives the input before Crop writes any byte to the output.
        named.Protect(from);
        TCropEngine::Crop(from, named, x1, y1, x2, y2, options);
    } else {
        output->Protect(from);
        TCropEngine::Crop(from, *output, x1, y1, x2, y2, options);
    }
}

// The coordinates are parsed in argument order and before anything is opened, so a bad first
// coordinate is reported ahead of later ones and ahead of any file error. The crop then runs with
// no host callback.
void Crop(const char* const corners[4], const char* inputName, TInput* input,
          const char* outputName, TOutput* output, const TReadOptions& options) {
    // In argument order, before the input is opened.
    const double nwX = Coordinate(corners[0]);
    const double nwY = Coordinate(corners[1]);
    const double seX = Coordinate(corners[2]);
    const double seY = Coordinate(corners[3]);
    Crop(nwX, nwY, seX, seY, inputName, input, outputName, output, options);
}

// The file is opened here and stays open for the whole read.
TARCGISReader::TCells Read(const std::string& name, const TReadOptions& options) {
    TInputFile file(name);
    return Read(file, options);
}

TARCGISReader::TCells Read(TInput& input, const TReadOptions& options) {
    return TARCGISReader::ReadCells(input, options);
}

TARCGISReader::TCells ReadWindow(const std::string& name, double x1, double y1, double x2,
                                 double y2, const TReadOptions& options) {
    TInputFile file(name);
    return ReadWindow(file, x1, y1, x2, y2, options);
}

TARCGISReader::TCells ReadWindow(TInput& input, double x1, double y1, double x2, double y2,
                                 const TReadOptions& options) {
    return TARCGISReader::ReadWindowCells(input, x1, y1, x2, y2, options);
}

void Write(const std::string& name, const double* values, std::size_t rows, std::size_t columns,
           double west, double south, double cellSize, double noData, bool signals,
           std::function<void()> beforeReplace) {
    TGridFileWriter::Write(name, values, rows, columns, west, south, cellSize, noData, signals,
                           std::move(beforeReplace));
}

// WriteText writes the bytes as given, with no grid checks. Finish ends the output, and signals
// are left to the caller.
void WriteText(const std::string& name, const char* data, std::size_t size) {
    TOutputFile output(name);
    output.LeaveSignals();
    output.Write(data, size);
    output.Finish();
}

}  // namespace gridsnip::detail::TGridAccess
