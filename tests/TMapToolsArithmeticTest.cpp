// TMapTools cell arithmetic: pairing, geometry, no-data markers and messages.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

#include <gridsnip/tools/TMapTools.h>
#include "TestSupport.h"

// A fine grid (0.5) is paired with a coarse grid (1) by where each fine cell's centre falls. The
// fine column centres are 0.25, 0.75, 1.25 and 1.75, and the coarse centres are 0.5 and 1.5. Fine
// column 2 (centre 1.25, value 3) therefore lands in coarse column 1 (value 200), giving 203.
TEST(TMapToolsArithmetic, AddPairsFineCellsWithTheCoarseCellAroundTheirCentre) {
    const auto fine =
        Grid(0.5, {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}}, -1);
    const auto coarse = Grid(1, {{100, 200}, {300, 400}});
    const Rows expected = {
        {101, 102, 203, 204}, {105, 106, 207, 208}, {309, 310, 411, 412}, {313, 314, 415, 416}};
    // Both argument orders give the same grid. The fine and coarse roles follow from the
    // resolutions, not from which argument comes first.
    for (const auto& [a, b] : {std::pair{fine.get(), coarse.get()}, {coarse.get(), fine.get()}}) {
        const auto sum = Own(TMapTools::Add(a, b));
        EXPECT_EQ(Values(sum.get()), expected);
        EXPECT_EQ(sum->MbrDblResolution, 0.5);
        EXPECT_EQ(sum->MbrDblNoData, -1);  // the fine grid's marker
        // The result carries the fine grid's geometry. Its fourth x centre is 1.75, and its first
        // y interval bound is 2, the height of four 0.5 rows.
        EXPECT_EQ(sum->MbrPtrXAxis->GetPoint(3)->MbrDblX, 1.75);
        EXPECT_EQ(sum->MbrPtrYAxisInterval->GetPoint(0)->MbrDblY, 2);
    }
    const auto product = Own(TMapTools::Multiply(coarse.get(), fine.get()));
    // GetPointVal takes the column first, then the row. Cell (3,3) is 16 × 400 = 6400. Cell (2,0)
    // is fine value 3 over coarse value 200.
    EXPECT_EQ(product->GetPointVal(3, 3), 6400);
    const auto quotient = Own(TMapTools::Divide(fine.get(), coarse.get()));
    EXPECT_EQ(quotient->GetPointVal(2, 0), 3.0 / 200);
}

// Both grids are 1 × 1 cells, so the first argument visits and its marker becomes the result's. A
// no-data cell in either grid comes out as that marker: -9999 from b becomes -32768 here, and
// -32768 from a becomes -9999 when the order is swapped.
TEST(TMapToolsArithmetic, PairedNoDataTakesTheFineMarker) {
    const auto a = Grid(1, {{1, -32768}, {3, 4}}, -32768);
    const auto b = Grid(1, {{10, 20}, {-9999, 40}});
    const auto sum = Own(TMapTools::Add(a.get(), b.get()));  // equal resolutions: a visits
    EXPECT_EQ(Values(sum.get()), (Rows{{11, -32768}, {-32768, 44}}));
    EXPECT_EQ(sum->MbrDblNoData, -32768);
    const auto other = Own(TMapTools::Add(b.get(), a.get()));
    EXPECT_EQ(Values(other.get()), (Rows{{11, -9999}, {-9999, 44}}));
    EXPECT_EQ(other->MbrDblNoData, -9999);
}

// Three 0.5 columns span 1.5, so the third column's centres (x 1.25) lie outside the one-cell
// coarse grid. The lookup fails in both argument orders.
TEST(TMapToolsArithmetic, PairedOperationsFailWhereFineCentresLeaveTheCoarseGrid) {
    // Every fine cell outside is no-data, and the lookup still fails.
    const auto fine = Grid(0.5, {{1, 2, -9999}, {3, 4, -9999}});  // 1.5 wide
    const auto coarse = Grid(1, {{1}});
    EXPECT_EQ(MessageOf([&] { Own(TMapTools::Add(fine.get(), coarse.get())); }),
              "Ordinate is out of range in TAxis::GetIndex");
    EXPECT_EQ(MessageOf([&] { Own(TMapTools::Multiply(coarse.get(), fine.get())); }),
              "Ordinate is out of range in TAxis::GetIndex");
}

// A coarse dividend over a fine divisor is refused. In fine over coarse, 6 / 0 gives infinity and
// cell (1,0) gives 0 / 0, a NaN; neither raises an error.
TEST(TMapToolsArithmetic, DivideChecksResolutionsAndFollowsIeee) {
    const auto fine = Grid(0.5, {{6, 0}, {1, 1}});
    const auto coarse = Grid(1, {{0}});
    EXPECT_EQ(
        MessageOf([&] { Own(TMapTools::Divide(coarse.get(), fine.get())); }),
        "Divisor must be of equal of coarser resolution than the dividend in TMapTools::Divide");
    const auto quotient = Own(TMapTools::Divide(fine.get(), coarse.get()));
    EXPECT_TRUE(std::isinf(quotient->GetPointVal(0, 0)));
    EXPECT_TRUE(std::isnan(quotient->GetPointVal(1, 0)));
}

// Subtract matches cells by row and column, whatever the resolutions. The result keeps the first
// grid's marker and resolution. The cell 8 minus b's no-data -9999 comes out as -32768.
TEST(TMapToolsArithmetic, SubtractPairsByIndex) {
    const auto a = Grid(1, {{5, 6}, {-32768, 8}}, -32768);
    auto b = Grid(0.5, {{1, 2}, {3, -9999}});  // another resolution and extent: by index
    const auto difference = Own(TMapTools::Subtract(a.get(), b.get()));
    EXPECT_EQ(Values(difference.get()), (Rows{{4, 4}, {-32768, -32768}}));
    EXPECT_EQ(difference->MbrDblNoData, -32768);
    EXPECT_EQ(difference->MbrDblResolution, 1);
    const auto wide = Grid(1, {{1, 2, 3}, {4, 5, 6}});
    const auto tall = Grid(1, {{1, 2}, {3, 4}, {5, 6}});
    // A grid three columns wide against a two-column one fails on X. One that is three rows tall
    // fails on Y.
    EXPECT_EQ(MessageOf([&] { Own(TMapTools::Subtract(a.get(), wide.get())); }),
              "X dimensions do not match in TMapTools::Subtract");
    EXPECT_EQ(MessageOf([&] { Own(TMapTools::Subtract(a.get(), tall.get())); }),
              "Y dimensions do not match in TMapTools::Subtract");
}

TEST(TMapToolsArithmetic, ByANumberKeepsTheInputMarker) {
    // Guards the marker: no-data cells keep the input's marker and the result
    // declares it, for -9999 and any other marker alike.
    for (double marker : {-9999.0, -32768.0}) {
        SCOPED_TRACE(marker);
        // Each row holds a data value, the marker, a literal -9999 and a NaN. The NaN is not
        // no-data, so it goes through the arithmetic and stays NaN.
        const auto grid = Grid(1, {{2, marker, -9999, kNaN}}, marker);
        const auto times = Own(TMapTools::Multiply(grid.get(), 3.0));
        const auto over = Own(TMapTools::Divide(grid.get(), 2.0));
        for (const TMap* result : {times.get(), over.get()}) {
            EXPECT_EQ(result->MbrDblNoData, marker);
            EXPECT_EQ(result->GetPointVal(1, 0), marker);
            EXPECT_TRUE(std::isnan(result->GetPointVal(3, 0)));
        }
        EXPECT_EQ(times->GetPointVal(0, 0), 6);
        EXPECT_EQ(over->GetPointVal(0, 0), 1);
        // -9999 is data in a -32768 grid.
        EXPECT_EQ(times->GetPointVal(2, 0), marker == -9999 ? -9999 : -29997);
        EXPECT_EQ(over->GetPointVal(2, 0), marker == -9999 ? -9999 : -4999.5);
    }
    // A number divisor of zero is accepted and gives 1 / 0 = infinity.
    const auto zero = Own(TMapTools::Divide(Grid(1, {{1}}).get(), 0.0));
    EXPECT_TRUE(std::isinf(zero->GetPointVal(0, 0)));
}

TEST(TMapToolsArithmetic, ByANumberNoDataCellsKeepTheirOwnValue) {
    // Regression: a no-data cell was written as the marker, so a -0 cell of a
    // grid whose marker is 0 (or a 0 cell of one whose marker is -0) changed
    // its sign.
    struct Case {
        double marker, cell;
    } cases[] = {{0.0, -0.0}, {-0.0, 0.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.marker) + (std::signbit(c.marker) ? " (-)" : "") + " / " +
                     std::to_string(c.cell) + (std::signbit(c.cell) ? " (-)" : ""));
        // The grid is built with marker 1, then the marker and cell 1 are overwritten with zeros
        // of opposite sign. Because -0 == 0, cell 1 counts as no-data.
        auto grid = Grid(1, {{5, 7}}, 1);
        grid->MbrDblNoData = c.marker;
        grid->MbrVecValues[0][1] = c.cell;
        const auto times = Own(TMapTools::Multiply(grid.get(), 3.0));
        const auto over = Own(TMapTools::Divide(grid.get(), 2.0));
        for (const TMap* result : {times.get(), over.get()}) {
            EXPECT_EQ(std::signbit(result->MbrVecValues[0][1]), std::signbit(c.cell));
            // This passes for either sign of zero. The signbit check above is the one that tells
            // the two apart.
            EXPECT_EQ(result->MbrVecValues[0][1], 0.0);
        }
        EXPECT_EQ(times->MbrVecValues[0][0], 15);
        EXPECT_EQ(over->MbrVecValues[0][0], 2.5);
    }
}

// Cell 0 is 1 + 10 + 100 = 111. Cells 1 and 2 each hold a no-data value in some grid, so they get
// the first grid's marker, even where the no-data came from b's -32768. Cell 3 has a NaN, which is
// data and makes the sum NaN.
TEST(TMapToolsArithmetic, SumCountsAndAverageOverAList) {
    const auto a = Grid(1, {{1, 2, 3, kNaN}});
    const auto b = Grid(1, {{10, -32768, 30, 1}}, -32768);
    const auto c = Grid(1, {{100, 200, -9999, 1}});
    const std::vector<TMap*> list = {a.get(), b.get(), c.get()};
    const auto sum = Own(TMapTools::Sum(list));
    EXPECT_EQ(sum->MbrDblNoData, -9999);  // the first grid's marker, in every no-data cell
    EXPECT_EQ(sum->GetPointVal(0, 0), 111);
    EXPECT_EQ(sum->GetPointVal(1, 0), -9999);
    EXPECT_EQ(sum->GetPointVal(2, 0), -9999);
    EXPECT_TRUE(std::isnan(sum->GetPointVal(3, 0)));

    const auto counts = Own(TMapTools::DataCounts(list));
    // Counts per cell are 3, 2 (b is no-data), 2 (c is no-data) and 3 (the NaN is counted).
    EXPECT_EQ(Values(counts.get()), (Rows{{3, 2, 2, 3}}));  // NaN counts as data
    EXPECT_EQ(counts->MbrDblNoData, -9999);

    const auto twoA = Grid(1, {{2, 2}}, -32768);
    const auto twoB = Grid(1, {{4, -32768}}, -32768);
    // Cell 0 averages (2 + 4) / 2 = 3. Cell 1, which is no-data in twoB, stays -32768.
    const auto average = Own(TMapTools::Average({twoA.get(), twoB.get()}));
    EXPECT_EQ(Values(average.get()), (Rows{{3, -32768}}));  // the marker is never divided
    EXPECT_EQ(average->MbrDblNoData, -32768);
}

// Each case runs a call and compares the message it throws. The two calls after the loop show the
// smallest lists that are accepted: Sum takes two maps and DataCounts takes one.
TEST(TMapToolsArithmetic, ListMessages) {
    const auto a = Grid(1, {{1, 2}});
    const auto wide = Grid(1, {{1, 2, 3}});
    const auto tall = Grid(1, {{1, 2}, {3, 4}});
    struct Case {
        std::function<void()> call;
        const char* message;
    } cases[] = {
        {[&] { Own(TMapTools::Sum({a.get()})); },
         "Must have more than 2 maps to sum in TMapTools::Sum"},
        {[&] { Own(TMapTools::Average({a.get()})); },
         "Must have more than 2 maps to sum in TMapTools::Sum"},
        {[&] {
             // The first two maps match, so the check fails on the third, wider map.
             Own(TMapTools::Sum({a.get(), a.get(), wide.get()}));
         },
         "X-dimension of maps are inconsistent in TMapTools::Sum"},
        {[&] {
             Own(TMapTools::Sum({a.get(), tall.get()}));
         },
         "Y-dimension of maps are inconsistent in TMapTools::Sum"},
        {[&] { Own(TMapTools::DataCounts({})); },
         "Must have at least one map in TMapTools::DataCounts"},
        {[&] {
             // DataCounts checks sizes with its own messages: X here, then Y for the taller map.
             Own(TMapTools::DataCounts({a.get(), wide.get()}));
         },
         "X-dimension of maps are inconsistent in TMapTools::DataCounts"},
        {[&] {
             Own(TMapTools::DataCounts({a.get(), tall.get()}));
         },
         "Y-dimension of maps are inconsistent in TMapTools::DataCounts"},
        {[&] { Own(TMapTools::Mask(a.get(), wide.get(), 0, 1)); },
         "X dimensions do not match in TMapTools::Mask"},
        {[&] { Own(TMapTools::Mask(a.get(), tall.get(), 0, 1)); },
         "Y dimensions do not match in TMapTools::Mask"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MessageOf(c.call), c.message);
    }
    EXPECT_EQ(Values(Own(TMapTools::Sum({a.get(), a.get()})).get()), (Rows{{2, 4}}));
    EXPECT_EQ(Values(Own(TMapTools::DataCounts({a.get()})).get()), (Rows{{1, 1}}));
}

// Only the cell counts must match; the second grid's resolution of 2 is not compared. With
// arguments 0 and 1, a second-grid 0 becomes 1, 5 passes through and the second grid's no-data
// keeps its marker. The first grid's 7s do not show in the result.
TEST(TMapToolsArithmetic, MaskTakesTheSecondGridsValuesAndMarker) {
    const auto first = Grid(1, {{7, 7, 7}});
    const auto second = Grid(2, {{0, 5, -32768}}, -32768);
    const auto masked = Own(TMapTools::Mask(first.get(), second.get(), 0, 1));
    EXPECT_EQ(Values(masked.get()), (Rows{{1, 5, -32768}}));
    EXPECT_EQ(masked->MbrDblNoData, -32768);
    EXPECT_EQ(masked->MbrDblResolution, 1);  // the first grid's geometry
}

// Halves round toward positive infinity: 2.5 gives 3 and -2.5 gives -2, while -2.6 gives -3 and
// -0.7 gives -1. 5e9 + 0.5 gives 5e9 + 1. The marker -32768.4 is left unrounded, and infinity
// stays infinity.
TEST(TMapToolsArithmetic, RoundContentsRoundsHalfUpForEverySign) {
    const double inf = std::numeric_limits<double>::infinity();
    const auto grid =
        Grid(1, {{2.5, 3.49, -2.5, -2.6, -0.7, 2.4, 5e9 + 0.5, -32768.4, inf, kNaN}}, -32768.4);
    const auto rounded = Own(TMapTools::RoundContents(grid.get()));
    const Rows values = Values(rounded.get());
    const double expected[] = {3, 3, -2, -3, -1, 2, 5e9 + 1, -32768.4, inf};
    // The first nine values are compared one by one. The NaN is checked apart because NaN never
    // compares equal.
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(values[0][static_cast<std::size_t>(i)], expected[i]) << i;
    }
    EXPECT_TRUE(std::isnan(values[0][9]));
    EXPECT_EQ(rounded->MbrDblNoData, -32768.4);
}
