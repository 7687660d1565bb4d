// The failures that input and output may raise, and nothing more.
//
// Reading and writing never stop the run for a failed operation: that is a
// code in `pendingIoError` (base/io_error.h), which the run looks at.  Three
// things are not codes, and stop the run where they happen: a value that
// the arithmetic carries beyond a range (an overflow), an invalid operation
// on values, and memory that cannot be had.  This header names how each is
// raised, at the point of its caller.  What a raised failure is, and what
// becomes of it (the failure classes, the failure report, the end of the
// process), is the run's alone: src/run/failures.cpp defines these
// functions, and no file of input or output needs to know more than this.
#pragma once

#include "platform/failure_site.h"

namespace soucet {

// Each call of a raising function must stay a call of its own, so that every
// place that detects a failure reports its own address: clang would otherwise
// merge identical calls that never return.  (Where the platform has no code
// addresses, each call also passes its place: platform/failure_site.h.)
#if defined(__clang__)
#define SOUCET_NOMERGE [[clang::nomerge]]
#else
#define SOUCET_NOMERGE
#endif

// A value beyond the range of the format it is computed or stored in.
SOUCET_NOMERGE [[noreturn]] void raiseOverflow(SOUCET_FAILURE_SITE_PARAMETER);
// Infinities of opposite signs added.
SOUCET_NOMERGE [[noreturn]] void raiseInvalidOp(SOUCET_FAILURE_SITE_PARAMETER);
// Memory an operation needs cannot be had.
SOUCET_NOMERGE [[noreturn]] void raiseOutOfMemory(SOUCET_FAILURE_SITE_PARAMETER);

}  // namespace soucet
