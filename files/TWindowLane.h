// TWindowLane: one thread's share of a window's rows, taken band by band and handed on in order.
#pragma once

#include <cstdint>

#include "files/TBandOrder.h"
#include "files/TWindowSink.h"

namespace gridsnip::detail {

// Phase 2 on several threads: the window's rows are cut into bands (runs of
// whole rows, numbered from 0 in window order, TBandScheduler), and each
// thread walks the bands it claims into its own lane, which a sink gives out
// (TWindowSink::Lane). A lane takes one band at a time: BeginBand, then the
// band's rows by Take and EndRow as a sink takes them, then EndBand, which
// returns once the band has been handed on after every band before it
// (`order`). A lane's memory is bounded: a band larger than it can hold waits,
// holding it, for its turn. A band that failed, or was stopped, may be begun
// again on another lane: BeginBand forgets what a lane held.
class TWindowLane : public TWindowSink {
  public:
    void Header(const TARCGISScanner::THeader&) override {}
    void Begin(const TGridWindow&, bool) override {}
    void Finish() override {}

    // Band `band`, whose first row is row `row` of the window (from 0).
    virtual void BeginBand(std::int64_t band, std::int64_t row, TBandOrder& order) = 0;
    virtual void EndBand() = 0;
};

}  // namespace gridsnip::detail
