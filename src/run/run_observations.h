// The run's observation points: where it tells a host that listens what it
// already knows (platform/host_observations.h), as it goes.  Each point is
// called where the run has written the line it is about: an accepted entry
// with its stored double, a bad entry with the code that made it bad, the
// missing-file line, the total line with the stored total, and a failure as
// it is reported.  Where the platform has no such host, every point is
// empty and compiles to nothing.
#pragma once

#include "base/io_error.h"
#include "platform/host_observations.h"

#include <cstdint>

namespace soucet {

class Exception;

#if SOUCET_HOST_OBSERVES

[[gnu::always_inline]] inline void observeAcceptedEntry(double entryValue) {
    platform::observations::acceptedEntry(entryValue);
}
// The code pending after an entry's read and skip, before the run takes it.
extern std::int32_t observedEntryCode;
[[gnu::always_inline]] inline void observeEntryCode() { observedEntryCode = pendingIoError; }
// With the code noted, the token the reader refused for it, and why
// (input/refused_token.h).
void observeBadEntry(std::int32_t entryNumber);
inline void observeMissingFile() { platform::observations::missingFile(); }
inline void observeTotal(double runningTotal) { platform::observations::total(runningTotal); }
void observeFailure(const Exception& failure);

#else

inline void observeAcceptedEntry(double) {}
inline void observeEntryCode() {}
inline void observeBadEntry(std::int32_t) {}
inline void observeMissingFile() {}
inline void observeTotal(double) {}
inline void observeFailure(const Exception&) {}

#endif

}  // namespace soucet
