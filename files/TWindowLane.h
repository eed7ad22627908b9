// TWindowLane: one thread's share of a window's rows, taken band by band and handed on in order.
#pragma once

#include <cstdint>

#include "files/TWindowSink.h"

namespace gridsnip::detail {

// Phase 2 on several threads: the window's rows are cut into bands (runs of
// whole rows, numbered from 0 in window order), and each thread walks the
// bands it claims into its own lane, which a sink gives out (TWindowSink::
// Lane). A lane takes one band at a time: BeginBand, then the band's rows by
// Take and EndRow as a sink takes them, then EndBand, which returns once the
// band has been handed on after every band before it. A lane's memory is
// bounded: a band larger than it can hold waits, holding it, until the bands
// before it have been handed on.
class TWindowLane : public TWindowSink {
  public:
    // Thrown by a lane that waits to hand on a band after one that failed
    // (Fail): the walk of this band stops without a message of its own.
    struct TStopped {};

    void Header(const TARCGISScanner::THeader&) override {}
    void Begin(const TGridWindow&, bool) override {}
    void Finish() override {}

    virtual void BeginBand(std::int64_t band) = 0;
    virtual void EndBand() = 0;
    // Band `band` failed (its walk threw): no band after it is handed on, and
    // lanes that wait with such a band throw TStopped. Bands before it are
    // still handed on as they end. Any lane of the sink may be told.
    virtual void Fail(std::int64_t band) = 0;
};

}  // namespace gridsnip::detail
