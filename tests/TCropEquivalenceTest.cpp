// The crop engine gives exactly what loading the whole grid, cutting it and writing it gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <sstream>

#include <gridsnip/files/TARCGISGridFile.h>
#include "TCropReference.h"
#include "TestSupport.h"
#include "files/TARCGISReader.h"
#include "files/TOpenGridFile.h"

using namespace gridsnip::detail;

namespace {

// A value token of any shape the format allows: short decimals (copied
// through), long ones, exponents, signs, leading and trailing zeros, special
// values (all converted by the exact rule).
std::string RandomValue(std::mt19937& random) {
    switch (random() % 12) {
        case 0:
            return "-9999";
        case 1: {
            std::ostringstream v;
            v.precision(17);
            v << std::uniform_real_distribution<double>(-5000, 5000)(random);
            return v.str();  // up to 17 significant digits
        }
        case 2:
            return std::to_string(random() % 1000) + "e" + std::to_string(random() % 40);
        case 3:
            return "+" + std::to_string(random() % 1000);
        case 4:
            return "0" + std::to_string(random() % 1000) + ".50";
        case 5:
            return "." + std::to_string(random() % 1000);
        case 6:
            return random() % 2 ? "nan" : "-inf";
        case 7:
            return "0.0000" + std::to_string(1 + random() % 1000);
        default:
            return std::to_string(static_cast<double>(random() % 100000) / 100).substr(0, 7);
    }
}

// A seeded random grid of `trial`: windows of every shape, bodies of every
// kind of token, some broken (bad tokens, some after the last expected value,
// or a body cut short), corners inside, outside and on cell boundaries.
struct TRandomGrid {
    std::string MbrStrText;
    double MbrDblCorners[4];
};

TRandomGrid RandomGrid(std::mt19937& random, int trial) {
    const double cells[] = {1, 0.5, 0.1, 1.0 / 3, 0.000833333333333333, 0.008333333333333333};
    // Windows of every shape: single cells, rows, columns, the whole grid.
    const int columns = 1 + static_cast<int>(random() % (trial % 3 == 0 ? 40 : 6));
    const int rows = 1 + static_cast<int>(random() % (trial % 3 == 1 ? 40 : 6));
    const double cell = cells[random() % 6];
    const double west = static_cast<double>(static_cast<int>(random() % 200) - 100) / 8;
    const double south = static_cast<double>(static_cast<int>(random() % 200) - 100) / 8;
    std::ostringstream grid;
    grid.precision(17);
    grid << "ncols " << columns << "\nnrows " << rows << "\nxllcorner " << west << "\nyllcorner "
         << south << "\ncellsize " << cell << "\nNODATA_value "
         << (random() % 2 ? "-9999" : "-3.4028234663852886e+38") << "\n";
    std::vector<std::string> tokens;
    for (int i = 0; i < columns * rows + static_cast<int>(random() % 3); ++i) {
        tokens.push_back(RandomValue(random));
    }
    // Broken bodies: several bad tokens (some after the last expected
    // value, where they do not count), or a body cut short.
    const unsigned damage = random() % 8;
    if (damage <= 1) {
        for (unsigned k = 0; k <= random() % 3; ++k) {
            tokens[random() % tokens.size()] = damage == 0 ? "1,5" : "--3";
        }
    }
    if (damage == 2) {
        tokens.resize(random() % tokens.size());
    }
    const std::string separators[] = {" ", "\n", "\r\n", "\t ", "  "};
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        grid << tokens[i] << separators[random() % 5];
    }
    // Corners inside, outside, and exactly on cell boundaries.
    const auto coordinate = [&](double origin, int count) {
        const int k = static_cast<int>(random() % static_cast<unsigned>(count + 3)) - 1;
        double v = origin;
        for (int i = 0; i < k; ++i)
            v += cell;
        return random() % 2 ? v : v + cell * static_cast<double>(random() % 100) / 100;
    };
    const double corners[4] = {coordinate(west, columns), coordinate(south, rows),
                               coordinate(west, columns), coordinate(south, rows)};
    return {grid.str(), {corners[0], corners[1], corners[2], corners[3]}};
}

// The engine in one of its ways of reading: a file split across 1 to 4
// threads with notes every few bytes, or a stream; pieces of 1 byte to 4 MiB.
struct TWay {
    bool MbrBoolPositional;
    std::size_t MbrSizePiece;
    TCropEngine::TOptions MbrOptions;
};

TWay RandomWay(std::mt19937& random) {
    const std::size_t pieces[] = {1, 2, 7, 64, 4096, std::size_t{4} << 20};
    TWay way{random() % 2 == 0, pieces[random() % 6], {}};
    way.MbrOptions.MbrIntThreads = 1 + static_cast<unsigned>(random() % 4);
    way.MbrOptions.MbrSizeNoteSpacing = 1 + random() % 64;
    return way;
}

// Every field of a map, every double by its bits: two maps are equal in
// every field exactly when their prints are.
std::string Print(const TMap* map) {
    std::ostringstream out;
    const auto bits = [&](double v) {
        std::uint64_t b;
        std::memcpy(&b, &v, sizeof b);
        out << std::hex << b << std::dec << ' ';
    };
    out << map->MbrLngXDim << 'x' << map->MbrLngYDim << ' ';
    bits(map->MbrDblResolution);
    bits(map->MbrDblNoData);
    for (const TAxis* axis :
         {map->MbrPtrXAxis, map->MbrPtrYAxis, map->MbrPtrXAxisInterval, map->MbrPtrYAxisInterval}) {
        out << "\naxis " << axis->GetSize() << ' ';
        bits(axis->MbrDblResolution);
        for (std::int32_t i = 0; i < axis->GetSize(); ++i) {
            bits(axis->GetPoint(i)->MbrDblX);
            bits(axis->GetPoint(i)->MbrDblY);
        }
    }
    out << "\nvalues " << map->MbrVecValues.size();
    for (const std::vector<double>& row : map->MbrVecValues) {
        out << "\n" << row.size() << ": ";
        for (double v : row) {
            bits(v);
        }
    }
    return out.str();
}

// Cells printed as Print prints a map.
std::string PrintCells(const TARCGISReader::TCells& cells, bool noData) {
    std::ostringstream out;
    const auto bits = [&](double v) {
        std::uint64_t b;
        std::memcpy(&b, &v, sizeof b);
        out << std::hex << b << std::dec << ' ';
    };
    out << cells.MbrLngColumns << 'x' << cells.MbrLngRows << ' ';
    for (double v : {cells.MbrDblWest, cells.MbrDblSouth, cells.MbrDblCellSize}) {
        bits(v);
    }
    if (noData) {
        bits(cells.MbrDblNoData);
    }
    for (std::int64_t k = 0; k < std::int64_t{cells.MbrLngColumns} * cells.MbrLngRows; ++k) {
        if (k % cells.MbrLngColumns == 0) {
            out << '\n';
        }
        bits(cells.MbrPtrValues[static_cast<std::size_t>(k)]);
    }
    return out.str();
}

// The map a load gives, printed, or its message.
std::string Outcome(const std::function<TMap*()>& load) {
    try {
        const std::unique_ptr<TMap> map(load());
        return Print(map.get());
    } catch (const TGridError& error) {
        return std::string("error: ") + error.what();
    }
}

// A map's cells as TARCGISReader::TCells holds them, every double by its
// bits: the dimensions, the western and southern edges as the writer writes
// them, the cell size, the no-data marker when `noData`, and the values row by
// row; or the load's message.
std::string CellsOf(const std::function<TMap*()>& load, bool noData) {
    try {
        const std::unique_ptr<TMap> map(load());
        TARCGISReader::TCells cells;
        cells.MbrLngColumns = map->MbrLngXDim;
        cells.MbrLngRows = map->MbrLngYDim;
        cells.MbrDblWest = map->MbrPtrXAxisInterval->GetPoint(0)->MbrDblX;
        const TAxis* y = map->MbrPtrYAxisInterval;
        cells.MbrDblSouth =
            std::min(y->GetPoint(0)->MbrDblY, y->GetPoint(y->GetSize() - 1)->MbrDblY);
        cells.MbrDblCellSize = map->MbrDblResolution;
        cells.MbrDblNoData = map->MbrDblNoData;
        cells.MbrPtrValues.reset(new double[map->MbrLngXDim * map->MbrLngYDim]);
        double* at = cells.MbrPtrValues.get();
        for (const std::vector<double>& row : map->MbrVecValues) {
            at = std::copy(row.begin(), row.end(), at);
        }
        return PrintCells(cells, noData);
    } catch (const TGridError& error) {
        return std::string("error: ") + error.what();
    }
}

std::string CellsOf(const std::function<TARCGISReader::TCells()>& read, bool noData) {
    try {
        return PrintCells(read(), noData);
    } catch (const TGridError& error) {
        return std::string("error: ") + error.what();
    }
}

}  // namespace

TEST(TCropEquivalence, EngineAndPlainCropsAgree) {
    ForEachKernelForm([&](TTextKernels::TForm) {
        std::mt19937 random(2026);
        int windows = 0, badValues = 0, shortBodies = 0, outside = 0, unsetCorners = 0;
        for (int trial = 0; trial < 3000; ++trial) {
            const TRandomGrid generated = RandomGrid(random, trial);
            const double(&corners)[4] = generated.MbrDblCorners;
            const TCropOutcome plain = TCropReference::Plain(generated.MbrStrText, corners);
            const TWay way = RandomWay(random);
            // The library's loads: the stream and the parallel whole loads equal
            // the plain load, the windowed loads equal Extract of it.
            const std::string text = generated.MbrStrText;
            const auto memory = [&] {
                return TMemoryInput(text, way.MbrSizePiece, way.MbrBoolPositional);
            };
            const auto stream = [&](const std::function<TMap*(std::istream&)>& load) {
                return [&, load] {
                    std::istringstream in(text);
                    return load(in);
                };
            };
            // A corner not set, now and then: Extract's message after the load's.
            const bool unset = random() % 25 == 0;
            unsetCorners += unset ? 1 : 0;
            const TPoint nw(corners[0], corners[1]), se(corners[2], corners[3]);
            const TPoint* second = unset ? nullptr : &se;
            // The plain token-by-token load is the reference for every load.
            const std::string whole = Outcome([&] { return TCropReference::Load(text).release(); });
            ASSERT_EQ(Outcome(stream(
                          [](std::istream& in) { return TARCGISFileTools::LoadARCGISFile(in); })),
                      whole)
                << text;
            ASSERT_EQ(Outcome([&] {
                          TMemoryInput input = memory();
                          return TARCGISReader::ReadWhole(input, way.MbrOptions).release();
                      }),
                      whole)
                << text;
            const std::string window = Outcome([&] {
                const std::unique_ptr<TMap> loaded = TCropReference::Load(text);
                return TMapTools::Extract(loaded.get(), &nw, second);
            });
            ASSERT_EQ(
                Outcome([&] {
                    TMemoryInput input = memory();
                    return TARCGISReader::LoadWindow(input, &nw, second, way.MbrOptions).release();
                }),
                window)
                << text;
            // The block forms: the same cells, straight into one block.
            ASSERT_EQ(CellsOf(
                          [&] {
                              TMemoryInput input = memory();
                              return TARCGISReader::ReadCells(input, way.MbrOptions);
                          },
                          true),
                      CellsOf(stream([](std::istream& in) {
                                  return TARCGISFileTools::LoadARCGISFile(in);
                              }),
                              true))
                << text;
            if (!unset) {
                ASSERT_EQ(CellsOf(
                              [&] {
                                  TMemoryInput input = memory();
                                  return TARCGISReader::ReadWindowCells(input, corners[0],
                                                                        corners[1], corners[2],
                                                                        corners[3], way.MbrOptions);
                              },
                              false),
                          CellsOf(stream([&](std::istream& in) {
                                      const std::unique_ptr<TMap> loaded(
                                          TARCGISFileTools::LoadARCGISFile(in));
                                      return TMapTools::Extract(loaded.get(), &nw, &se);
                                  }),
                                  false))
                    << text;
            }
            ASSERT_EQ(Outcome(stream([&](std::istream& in) {
                          return TARCGISFileTools::LoadARCGISWindow(in, const_cast<TPoint*>(&nw),
                                                                    const_cast<TPoint*>(second));
                      })),
                      window)
                << text;
            ASSERT_EQ(TCropReference::Engine(generated.MbrStrText, corners, way.MbrSizePiece,
                                             way.MbrBoolPositional, way.MbrOptions),
                      plain)
                << generated.MbrStrText << corners[0] << " " << corners[1] << " " << corners[2]
                << " " << corners[3] << (way.MbrBoolPositional ? " file, " : " stream, ")
                << way.MbrOptions.MbrIntThreads << " threads, pieces of " << way.MbrSizePiece;
            if (plain.MbrIntStatus == 0) {
                ++windows;
            } else if (plain.MbrStrErr.find("is not a number") != std::string::npos) {
                ++badValues;
            } else if (plain.MbrStrErr.find("Unexpected end") != std::string::npos) {
                ++shortBodies;
            } else {
                ++outside;
            }
        }
        // Every kind of outcome was exercised.
        EXPECT_GT(windows, 600);
        EXPECT_GT(badValues, 400);
        EXPECT_GT(shortBodies, 250);
        EXPECT_GT(outside, 800);
        EXPECT_GT(unsetCorners, 60);
    });
}

// An opened file: every read (the whole grid, windows, ranges of cells)
// equals the plain load, and Extract of it, bit for bit, on 1 to 4 threads
// with notes every few bytes; a broken body is refused at Open with the
// load's message. Every tenth grid goes through the public class as well.
TEST(TCropEquivalence, OpenedFileReadsEqualTheLoads) {
    std::mt19937 random(2029);
    TempDir dir;
    const std::string name = dir.Path("grid.asc");
    int opened = 0, refused = 0, outside = 0, ranges = 0;
    for (int trial = 0; trial < 1500; ++trial) {
        const TRandomGrid generated = RandomGrid(random, trial);
        const std::string& text = generated.MbrStrText;
        const double(&corners)[4] = generated.MbrDblCorners;
        WriteFile(name, text);
        const std::string whole = Outcome([&] { return TCropReference::Load(text).release(); });
        TReadOptions options;
        options.MbrIntThreads = 1 + static_cast<unsigned>(random() % 4);
        options.MbrSizeNoteSpacing = 1 + random() % 64;
        std::unique_ptr<TOpenGridFile> file;
        std::unique_ptr<TARCGISGridFile> open;
        try {
            file = std::make_unique<TOpenGridFile>(name, options);
        } catch (const TGridError& error) {
            ASSERT_EQ(std::string("error: ") + error.what(), whole) << text;
            ASSERT_EQ(MessageOf([&] { open.reset(TARCGISGridFile::Open(name)); }), error.what());
            ++refused;
            continue;
        }
        ++opened;
        ASSERT_EQ(Outcome([&] { return file->Load(options).release(); }), whole) << text;
        const TPoint nw(corners[0], corners[1]), se(corners[2], corners[3]);
        const std::unique_ptr<TMap> loaded = TCropReference::Load(text);
        const std::string window =
            Outcome([&] { return TMapTools::Extract(loaded.get(), &nw, &se); });
        outside += window.rfind("error: ", 0) == 0 ? 1 : 0;
        ASSERT_EQ(Outcome([&] { return file->LoadWindow(&nw, &se, options).release(); }), window)
            << text;
        ASSERT_EQ(Outcome([&] { return file->LoadWindow(&nw, nullptr, options).release(); }),
                  Outcome([&] { return TMapTools::Extract(loaded.get(), &nw, nullptr); }));
        if (trial % 10 == 0) {
            open.reset(TARCGISGridFile::Open(name));
            ASSERT_EQ(open->GetColumns(), loaded->MbrLngXDim);
            ASSERT_EQ(open->GetRows(), loaded->MbrLngYDim);
            ASSERT_EQ(Outcome([&] { return open->Load(); }), whole);
            ASSERT_EQ(Outcome([&] {
                          return open->LoadWindow(const_cast<TPoint*>(&nw),
                                                  const_cast<TPoint*>(&se));
                      }),
                      window);
        }
        // Ranges of cells of every shape, into a buffer with one cell to spare
        // that no read may touch.
        for (int k = 0; k < 3; ++k) {
            const auto pick = [&](std::int32_t count, std::int32_t& first, std::int32_t& size) {
                first = static_cast<std::int32_t>(random() % static_cast<unsigned>(count));
                size =
                    1 + static_cast<std::int32_t>(random() % static_cast<unsigned>(count - first));
            };
            std::int32_t column, row, columns, rows;
            pick(loaded->MbrLngXDim, column, columns);
            pick(loaded->MbrLngYDim, row, rows);
            const auto cells = static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows);
            std::vector<double> buffer(cells + 1, 12345.0);
            if (trial % 10 == 0) {
                open->ReadCells(column, row, columns, rows, buffer.data(), cells);
            } else {
                file->ReadCells(column, row, columns, rows, buffer.data(), cells, options);
            }
            for (std::int32_t r = 0; r < rows; ++r) {
                ASSERT_EQ(std::memcmp(buffer.data() + static_cast<std::size_t>(r) * columns,
                                      loaded->MbrVecValues[row + r].data() + column,
                                      static_cast<std::size_t>(columns) * sizeof(double)),
                          0)
                    << text << column << " " << row << " " << columns << " " << rows;
            }
            ASSERT_EQ(buffer[cells], 12345.0);
            ++ranges;
        }
    }
    // Every kind of outcome was exercised.
    EXPECT_GT(opened, 800);
    EXPECT_GT(refused, 300);
    EXPECT_GT(outside, 200);
    EXPECT_GT(ranges, 2400);
}

TEST(TCropEquivalence, GridsWiderAndTallerThanTwoToThe24) {
    // One row of 2^24 + 5 cells and one column as tall. Cell size 1 from 0
    // keeps every edge exact, so the window's header is known: two cells at
    // the far end of the grid.
    constexpr int kCells = (1 << 24) + 5;
    std::string values;
    values.reserve(static_cast<std::size_t>(kCells) * 2 + 16);
    for (int i = 0; i < kCells; ++i) {
        values += static_cast<char>('0' + i % 10);
        values += ' ';
    }
    const std::string tail =
        std::to_string((kCells - 2) % 10) + " " + std::to_string((kCells - 1) % 10) + " ";
    const std::string wide = "ncols " + std::to_string(kCells) +
                             " nrows 1 xllcorner 0 yllcorner 0 cellsize 1 NODATA_value -9999\n" +
                             values;
    const std::string tall = "ncols 1 nrows " + std::to_string(kCells) +
                             " xllcorner 0 yllcorner 0 cellsize 1 NODATA_value -9999\n" + values;
    const double east = kCells;
    const double wideCorners[4] = {east - 1.5, 0.5, east - 0.5, 0.5};
    // Rows count from the north: the last two rows lie between Y 0 and 2.
    const double tallCorners[4] = {0.5, 1.5, 0.5, 0.5};
    const std::string wideWindow = "ncols 2\nnrows 1\nxllcorner " + std::to_string(kCells - 2) +
                                   "\nyllcorner        0\ncellsize 1\nNODATA_value -9999\n" + tail +
                                   "\n";
    const std::string tallWindow =
        "ncols 1\nnrows 2\nxllcorner        0\nyllcorner        0\ncellsize 1\nNODATA_value "
        "-9999\n" +
        std::to_string((kCells - 2) % 10) + " \n" + std::to_string((kCells - 1) % 10) + " \n";
    for (bool positional : {true, false}) {
        SCOPED_TRACE(positional ? "file" : "stream");
        const TCropOutcome wideCrop =
            TCropReference::Engine(wide, wideCorners, std::size_t{1} << 20, positional);
        EXPECT_EQ(wideCrop, (TCropOutcome{wideWindow, "", 0}));
        const TCropOutcome tallCrop =
            TCropReference::Engine(tall, tallCorners, std::size_t{1} << 20, positional);
        EXPECT_EQ(tallCrop, (TCropOutcome{tallWindow, "", 0}));
    }
}

namespace {

// A grid's text in memory that, once `Cut` is called, reads as a file cut
// short at byte `at` while it is read: nothing at or past the cut, though its
// size is still the one the first phase saw.
class TCutInput : public TMemoryInput {
  public:
    using TMemoryInput::TMemoryInput;
    void Cut(std::uint64_t at) { MbrCut = at; }
    std::size_t ReadAt(char* to, std::size_t size, std::uint64_t offset) const override {
        if (offset >= MbrCut) {
            return 0;
        }
        return TMemoryInput::ReadAt(
            to, static_cast<std::size_t>(std::min<std::uint64_t>(size, MbrCut - offset)), offset);
    }

  private:
    std::uint64_t MbrCut = ~std::uint64_t{0};
};

// The command on a grid file (positional) with `threads` threads, cut at
// `cut` between the phases when it is set.
TCropOutcome CropWith(const std::string& grid, const double (&corners)[4], unsigned threads,
                      std::size_t piece, std::uint64_t cut = ~std::uint64_t{0}) {
    const std::string words[4] = {
        TCropReference::CornerText(corners[0]), TCropReference::CornerText(corners[1]),
        TCropReference::CornerText(corners[2]), TCropReference::CornerText(corners[3])};
    const char* argv[] = {"gridsnip", words[0].c_str(), words[1].c_str(), words[2].c_str(),
                          words[3].c_str()};
    TCutInput in(grid, piece, true);
    TMemoryOutput out;
    std::ostringstream err;
    TCropEngine::TOptions options;
    options.MbrIntThreads = threads;
    options.MbrBetweenPhases = [&] { in.Cut(cut); };
    const int status = TCropCommand::Run(5, argv, in, out, err, options);
    return {out.MbrStrText, err.str() + (status == 0 && !out.MbrBoolFinished ? "(unfinished)" : ""),
            status};
}

}  // namespace

TEST(TCropEquivalence, BandsOnSeveralThreadsWriteWhatOneThreadWrites) {
    // Grids of 1 to 60 columns and rows, windows of every shape, values of
    // every shape and separators of every kind, cropped by 2 to 4 threads
    // (phase 2 in bands, each thread's text handed on in order) and by one:
    // the same bytes, message and status. Some files are cut between the
    // phases: then the same message and status, and what went out is a start
    // of the window's text.
    ForEachKernelForm([&](TTextKernels::TForm) {
        std::mt19937 random(77);
        int banded = 0, cut = 0;
        for (int trial = 0; trial < 1500; ++trial) {
            const int columns = 1 + static_cast<int>(random() % 60);
            const int rows = 1 + static_cast<int>(random() % 60);
            std::ostringstream grid;
            grid << "ncols " << columns << "\nnrows " << rows
                 << "\nxllcorner 0\nyllcorner 0\ncellsize 1\nNODATA_value -9999\n";
            const std::string separators[] = {" ", " ", " ", "\n", "\r\n", "\t", "  "};
            const std::size_t body = grid.str().size();
            for (int i = 0; i < columns * rows; ++i) {
                grid << RandomValue(random)
                     << (i % columns == columns - 1 ? "\n" : separators[random() % 7]);
            }
            const std::string text = grid.str();
            // Corners inside the grid: cell centres of any two cells.
            const auto centre = [&](int count) { return (random() % count) + 0.5; };
            const double corners[4] = {centre(columns), centre(rows), centre(columns),
                                       centre(rows)};
            const std::size_t pieces[] = {7, 4096, std::size_t{1} << 20};
            const std::size_t piece = pieces[random() % 3];
            const bool cutting = random() % 5 == 0;
            const std::uint64_t at =
                cutting ? body + random() % (text.size() - body) : ~std::uint64_t{0};
            const TCropOutcome one = CropWith(text, corners, 1, piece, at);
            const unsigned threads = 2 + static_cast<unsigned>(random() % 3);
            const TCropOutcome several = CropWith(text, corners, threads, piece, at);
            if (!cutting) {
                ASSERT_EQ(several, one) << text << threads << " threads";
                ASSERT_EQ(one.MbrStrErr, "");
                banded += std::abs(corners[1] - corners[3]) >= 1 ? 1 : 0;
                continue;
            }
            ASSERT_EQ(several.MbrStrErr, one.MbrStrErr) << text;
            ASSERT_EQ(several.MbrIntStatus, one.MbrIntStatus);
            if (!one.MbrStrErr.empty()) {
                ASSERT_EQ(one.MbrStrErr, "Unable to read standard input\n");
                ++cut;
                const TCropOutcome whole = CropWith(text, corners, 1, piece);
                ASSERT_EQ(whole.MbrStrOut.compare(0, several.MbrStrOut.size(), several.MbrStrOut),
                          0)
                    << text;
            }
        }
        // Windows of several rows (so several bands) and failed reads came up.
        EXPECT_GT(banded, 600);
        EXPECT_GT(cut, 50);
    });
}

TEST(TCropEquivalence, BandsLargerThanTheirBlockWaitForTheirTurn) {
    // Rows of 300000 values (over 1 MiB of text each): every band outgrows
    // its thread's block and waits, holding it, for the bands before it.
    constexpr int kColumns = 300000;
    constexpr int kRows = 6;
    std::string text = "ncols " + std::to_string(kColumns) + " nrows " + std::to_string(kRows) +
                       " xllcorner 0 yllcorner 0 cellsize 1 NODATA_value -9999\n";
    std::mt19937 random(5);
    for (int row = 0; row < kRows; ++row) {
        for (int i = 0; i < kColumns; ++i) {
            text += std::to_string(random() % 100000) + (random() % 3 ? " " : ".5 ");
        }
        text += "\n";
    }
    const double corners[4] = {0.5, kRows - 0.5, kColumns - 0.5, 0.5};
    const TCropOutcome one = CropWith(text, corners, 1, std::size_t{1} << 20);
    ASSERT_EQ(one.MbrStrErr, "");
    ASSERT_GT(one.MbrStrOut.size(), std::size_t{kRows} << 20);
    for (unsigned threads : {2u, 3u, 4u}) {
        EXPECT_EQ(CropWith(text, corners, threads, std::size_t{1} << 20), one) << threads;
    }
}
