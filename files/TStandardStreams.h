// TStandardStreams: the command's standard streams, made safe before any file is opened.
#pragma once

#include "files/TInput.h"

namespace gridsnip::detail::TStandardStreams {

// A descriptor 0, 1 or 2 that the caller left closed would be the number the
// next opened file takes: the input file would then pass for standard output
// (and /dev/stdout would name the input). Secure gives each closed one a
// stand-in that fails every use, and ignores SIGXFSZ, so that a file grown past
// the caller's size limit is a failed write that is reported and cleaned up,
// not a silent end. On Windows (TStandardStreamsWindows.cpp) a standard
// stream's number is never given to another file, and Secure puts the three
// streams in binary mode instead, so that bytes pass as they are.

// Opens each closed standard descriptor on /dev/null in the mode that makes
// its use fail: write-only for standard input, read-only for standard
// output and standard error. Call once, first thing in main. False when a
// stand-in could not be had (no /dev/null): the command must not go on.
bool Secure();

// True when descriptor `fd` (0, 1 or 2) was closed at start and holds a
// stand-in: no output may be written through it by another name.
bool IsStandIn(int fd);
// True when the file `id` is a stand-in's (/dev/null, while one is open).
bool HoldsStandIn(const TInput::TFileId& id);

}  // namespace gridsnip::detail::TStandardStreams
