// TOpenGridFile: a named grid file opened and checked once, then read by window from any thread.
#include "files/TOpenGridFile.h"

#include <cerrno>
#include <cstring>

#include "files/TCellsSink.h"
#include "files/TInputStreamBuf.h"
#include "files/TRowsSink.h"
#include "files/TSystemError.h"
#include "grid/TEdgeRule.h"

namespace gridsnip::detail {

namespace {

// The state's first bytes, and its version: another layout gets another.
constexpr char kMagic[8] = {'g', 'r', 'i', 'd', 's', 'n', 'i', 'p'};
constexpr std::uint32_t kVersion = 1;

// Little-endian fields, whatever the host.
class TWriter {
  public:
    explicit TWriter(std::string& out) : MbrOut(out) {}
    // Byte k holds bits 8k to 8k+7, lowest first: 0x0102 goes out as 02 01 and six zero bytes.
    // Every value takes exactly eight bytes, whatever its size.
    void Unsigned(std::uint64_t value) {
        for (int k = 0; k < 8; ++k) {
            MbrOut.push_back(static_cast<char>((value >> (8 * k)) & 0xff));
        }
    }
    // A signed value goes out as its two's-complement bit pattern: -1 becomes eight 0xff bytes,
    // and TReader::Signed casts it back to -1.
    void Signed(std::int64_t value) { Unsigned(static_cast<std::uint64_t>(value)); }
    void Double(double value) {
        std::uint64_t bits;
        // The double's bits are copied unchanged, so a NaN or negative-zero no-data value comes
        // back exactly as it went.
        std::memcpy(&bits, &value, sizeof bits);
        Unsigned(bits);
    }
    // A length of eight bytes comes first, then the raw bytes. An empty text is eight zero bytes,
    // and any byte may appear, because Parse checks the name itself.
    void Text(const std::string& text) {
        Unsigned(text.size());
        MbrOut += text;
    }

  private:
    std::string& MbrOut;
};

// Every bad byte in a state ends here with one message, so a caller of Parse cannot tell which
// field failed.
[[noreturn]] void Malformed() {
    throw TGridError("Malformed grid file state in TOpenGridFile::FromState");
}

class TReader {
  public:
    explicit TReader(const std::string& in) : MbrIn(in) {}
    std::uint64_t Unsigned() {
        // The check is written as a subtraction so it cannot overflow. MbrSizeAt never passes the
        // size, because every advance is checked first.
        if (MbrIn.size() - MbrSizeAt < 8) {
            Malformed();
        }
        std::uint64_t value = 0;
        for (int k = 0; k < 8; ++k) {
            value |= std::uint64_t{static_cast<unsigned char>(MbrIn[MbrSizeAt++])} << (8 * k);
        }
        return value;
    }
    std::int64_t Signed() { return static_cast<std::int64_t>(Unsigned()); }
    double Double() {
        const std::uint64_t bits = Unsigned();
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    std::string Text() {
        const std::uint64_t size = Unsigned();
        // The length is compared with what is left rather than added to the position, so a length
        // of 2^64-1 is refused instead of wrapping around.
        if (size > MbrIn.size() - MbrSizeAt) {
            Malformed();
        }
        std::string text = MbrIn.substr(MbrSizeAt, size);
        MbrSizeAt += size;
        return text;
    }
    // How many bytes are left.
    std::size_t Left() const { return MbrIn.size() - MbrSizeAt; }

  private:
    const std::string& MbrIn;
    std::size_t MbrSizeAt = 0;
};

// Columns and rows must lie between 1 and INT32_MAX. A zero, a negative value or 2^31 is refused
// before it is narrowed.
std::int32_t Count(std::int64_t value) {
    if (value <= 0 || value > INT32_MAX) {
        Malformed();
    }
    return static_cast<std::int32_t>(value);
}

}  // namespace

TOpenGridFile::TOpenGridFile(const std::string& name, const TReadOptions& options)
    : MbrPtrFile(std::make_unique<TInputFile>(name, true)) {
    // Without positional reads the later windowed reads cannot work, so such a file is refused
    // with ESPIPE before any byte is read.
    if (!MbrPtrFile->Positional()) {
        throw TSystemError("Unable to open file " + name + ": not a regular file", ESPIPE);
    }
    TGridFile::THeader header;
    std::uint64_t body;
    {
        // The header's buffer is let go before the body is checked.
        TInputStreamBuf buffer(*MbrPtrFile);
        header = TGridFile::ReadHeader(buffer);
        // body is the offset where the header ended. It is saved by State, and Parse requires the
        // first note to sit exactly there.
        body = buffer.Taken();
    }
    MbrPtrGrid = std::make_unique<TGridFile>(*MbrPtrFile, header, body, options,
                                             TGridFile::kMostNotes, TGridFile::kLeastSpacing);
}

TOpenGridFile::TOpenGridFile(const TSaved& saved)
    : MbrPtrFile(std::make_unique<TInputFile>(saved.MbrStrName, true)) {
    // The second argument is true only when the saved host is non-empty and equals this host. An
    // empty host never counts as the same.
    MbrPtrFile->Require(saved.MbrState, !saved.MbrStrHost.empty() &&
                                            saved.MbrStrHost == TInputFile::HostIdentity());
    // The saved notes are taken as they are, and the body is not read again. Parse has already
    // checked their order and bounds.
    MbrPtrGrid =
        std::make_unique<TGridFile>(*MbrPtrFile, saved.MbrHeader, saved.MbrBody, saved.MbrVecNotes);
}

TOpenGridFile::~TOpenGridFile() = default;

std::unique_ptr<TMap> TOpenGridFile::Load(const TReadOptions& options) const {
    const TGridFile::THeader& header = MbrPtrGrid->Header();
    TRowsSink sink(true);
    sink.Header(header);
    // The window covers every cell, from column 0 and row 0 across the header's full width and
    // height.
    MbrPtrGrid->Read(TGridWindow::Cells(header, 0, 0, header.MbrLngColumns, header.MbrLngRows),
                     sink, options);
    return std::move(sink.MbrMap);
}

std::unique_ptr<TMap> TOpenGridFile::LoadWindow(const TPoint* c1, const TPoint* c2,
                                                const TReadOptions& options) const {
    // A missing corner is refused before the header is looked at.
    if (c1 == nullptr || c2 == nullptr) {
        throw TGridError(TEdgeRule::kCornerNotSet);
    }
    const TGridFile::THeader& header = MbrPtrGrid->Header();
    const TGridWindow window(header, c1->MbrDblX, c1->MbrDblY, c2->MbrDblX, c2->MbrDblY);
    // A window that is not inside the grid throws before anything is read.
    if (!window.Inside()) {
        throw TGridError(TEdgeRule::kOutOfRange);
    }
    TRowsSink sink(false);
    sink.Header(header);
    MbrPtrGrid->Read(window, sink, options);
    return std::move(sink.MbrMap);
}

TARCGISReader::TCells TOpenGridFile::Cells(const TReadOptions& options) const {
    const TGridFile::THeader& header = MbrPtrGrid->Header();
    TCellsSink sink;
    MbrPtrGrid->Read(TGridWindow::Cells(header, 0, 0, header.MbrLngColumns, header.MbrLngRows),
                     sink, options);
    return TARCGISReader::TCells::Whole(header, sink.Release());
}

TARCGISReader::TCells TOpenGridFile::WindowCells(double x1, double y1, double x2, double y2,
                                                 const TReadOptions& options) const {
    const TGridFile::THeader& header = MbrPtrGrid->Header();
    const TGridWindow window(header, x1, y1, x2, y2);
    if (!window.Inside()) {
        throw TGridError(TEdgeRule::kOutOfRange);
    }
    // The block's shape and corner come from the window. The cell size and no-data value are the
    // grid's own.
    TARCGISReader::TCells cells;
    cells.MbrLngColumns = window.Columns();
    cells.MbrLngRows = window.Rows();
    window.Corner(cells.MbrDblWest, cells.MbrDblSouth);
    cells.MbrDblCellSize = header.MbrDblCellSize;
    cells.MbrDblNoData = header.MbrDblNoData;
    TCellsSink sink;
    MbrPtrGrid->Read(window, sink, options);
    cells.MbrPtrValues = sink.Release();
    return cells;
}

void TOpenGridFile::ReadCells(std::int32_t firstColumn, std::int32_t firstRow, std::int32_t columns,
                              std::int32_t rows, double* buffer, std::size_t size,
                              const TReadOptions& options) const {
    const TGridFile::THeader& header = MbrPtrGrid->Header();
    // Comparing against the remainder keeps firstColumn + columns from overflowing. For example,
    // firstColumn 10 with columns 5 in a 12-column grid fails, because 5 > 2.
    if (firstColumn < 0 || firstRow < 0 || columns < 0 || rows < 0 ||
        columns > header.MbrLngColumns - firstColumn || rows > header.MbrLngRows - firstRow) {
        throw TGridError("Cells are out of range in TARCGISGridFile::ReadCells");
    }
    // The product is taken in 64 bits, because 65536 by 65536 would overflow 32 bits.
    const auto cells = static_cast<std::uint64_t>(columns) * static_cast<std::uint64_t>(rows);
    if (size < cells || (cells > 0 && buffer == nullptr)) {
        throw TGridError("Buffer is too small in TARCGISGridFile::ReadCells");
    }
    // An empty range returns after the checks, so a null buffer with size 0 is accepted and
    // nothing is read.
    if (cells == 0) {
        return;
    }
    TCellsSink sink(buffer);
    MbrPtrGrid->Read(TGridWindow::Cells(header, firstColumn, firstRow, columns, rows), sink,
                     options);
}

std::string TOpenGridFile::State() const {
    // The magic goes first as eight raw bytes with no length. After it every field is eight bytes,
    // and texts carry their length in front.
    std::string out(kMagic, sizeof kMagic);
    TWriter writer(out);
    writer.Unsigned(kVersion);
    writer.Text(MbrPtrFile->Name());
    writer.Text(TInputFile::HostIdentity());
    const TInputFile::TState& state = MbrPtrFile->Opened();
    writer.Unsigned(state.MbrId.MbrSizeDevice);
    writer.Unsigned(state.MbrId.MbrSizeInode);
    writer.Unsigned(state.MbrBytes);
    for (std::int64_t time : {state.MbrLngModified[0], state.MbrLngModified[1],
                              state.MbrLngChanged[0], state.MbrLngChanged[1]}) {
        writer.Signed(time);
    }
    const TGridFile::THeader& header = MbrPtrGrid->Header();
    writer.Signed(header.MbrLngColumns);
    writer.Signed(header.MbrLngRows);
    for (double number :
         {header.MbrDblXCorner, header.MbrDblYCorner, header.MbrDblCellSize, header.MbrDblNoData}) {
        writer.Double(number);
    }
    // The body offset comes next, followed by the note count and each note's offset and cell, in
    // the order Parse reads them back.
    writer.Unsigned(MbrPtrGrid->Body());
    const std::vector<TGridFile::TNote>& notes = MbrPtrGrid->Notes();
    writer.Unsigned(notes.size());
    for (const TGridFile::TNote& note : notes) {
        writer.Unsigned(note.MbrOffset);
        writer.Signed(note.MbrLngCell);
    }
    return out;
}

std::shared_ptr<const TOpenGridFile::TSaved> TOpenGridFile::Parse(const std::string& state) {
    if (state.size() < sizeof kMagic ||
        state.compare(0, sizeof kMagic, kMagic, sizeof kMagic) != 0) {
        Malformed();
    }
    // The reader sees only the bytes after the magic, so Left counts field bytes alone.
    const std::string rest = state.substr(sizeof kMagic);
    TReader reader(rest);
    // A state of any other version is refused whole, not read field by field.
    if (reader.Unsigned() != kVersion) {
        Malformed();
    }
    auto saved = std::make_shared<TSaved>();
    saved->MbrStrName = reader.Text();
    saved->MbrStrHost = reader.Text();
    // An empty name, or one holding a NUL that could not reach the system's calls intact, is
    // refused.
    if (saved->MbrStrName.empty() || saved->MbrStrName.find('\0') != std::string::npos) {
        Malformed();
    }
    TInputFile::TState& s = saved->MbrState;
    s.MbrId.MbrSizeDevice = reader.Unsigned();
    s.MbrId.MbrSizeInode = reader.Unsigned();
    s.MbrBytes = reader.Unsigned();
    s.MbrLngModified[0] = reader.Signed();
    s.MbrLngModified[1] = reader.Signed();
    s.MbrLngChanged[0] = reader.Signed();
    s.MbrLngChanged[1] = reader.Signed();
    TGridFile::THeader& h = saved->MbrHeader;
    h.MbrLngColumns = Count(reader.Signed());
    h.MbrLngRows = Count(reader.Signed());
    h.MbrDblXCorner = reader.Double();
    h.MbrDblYCorner = reader.Double();
    h.MbrDblCellSize = reader.Double();
    h.MbrDblNoData = reader.Double();
    saved->MbrBody = reader.Unsigned();
    const std::uint64_t count = reader.Unsigned();
    // Each note is 16 bytes: a count beyond what is left is refused before
    // anything is had for it.
    if (count == 0 || count > reader.Left() / 16 || reader.Left() != count * 16) {
        Malformed();
    }
    saved->MbrVecNotes.reserve(count);
    // The product is taken in 64 bits, where INT32_MAX squared still fits. It bounds each note's
    // cell.
    const std::int64_t cells = std::int64_t{h.MbrLngColumns} * h.MbrLngRows;
    for (std::uint64_t k = 0; k < count; ++k) {
        // Braced initialisation evaluates left to right, so the offset is read before the cell, as
        // State wrote them.
        TGridFile::TNote note{reader.Unsigned(), reader.Signed()};
        // In file order: offsets and cells rising, the first at the body's
        // start, all within the file and the grid.
        const bool first = k == 0;
        // Take a body of 120 with notes at offsets 120, 4096 and 8192 and cells 0, 500 and 500.
        // This passes, because offsets must strictly rise while cells may repeat. A first note at
        // offset 121, or at cell 1, is refused.
        if ((first && (note.MbrOffset != saved->MbrBody || note.MbrLngCell != 0)) ||
            (!first && (note.MbrOffset <= saved->MbrVecNotes.back().MbrOffset ||
                        note.MbrLngCell < saved->MbrVecNotes.back().MbrLngCell)) ||
            note.MbrOffset > s.MbrBytes || note.MbrLngCell > cells) {
            Malformed();
        }
        saved->MbrVecNotes.push_back(note);
    }
    return saved;
}

}  // namespace gridsnip::detail
