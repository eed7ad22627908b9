// TCellPlacer: where a whole grid read in one pass puts its values.
#pragma once

#include <cstdint>

namespace gridsnip::detail {

// A sink's block of the whole grid's cells (row-major from 0), had by its
// Begin, into which a one-pass load (TWholeLoad) places runs of parsed values
// from any thread. Each cell is placed once; a run that starts or ends inside
// a row is placed after every cell before it in that row, so a row may be
// filled from its front. Place allocates nothing and never throws.
class TCellPlacer {
  public:
    virtual void Place(std::int64_t cell, const double* values, std::int64_t count) = 0;
    // About the bytes Begin has for a grid of `columns` x `rows` cells (a
    // bound for deciding before any of it is had, not an exact count).
    virtual double Bytes(std::int64_t columns, std::int64_t rows) const = 0;

  protected:
    ~TCellPlacer() = default;
};

}  // namespace gridsnip::detail
