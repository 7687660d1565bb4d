// What the run tells a host that listens: each entry's stored value, each
// bad entry with its token and the reason it is no number, and how the run
// ended, handed over in batches instead of being read back from the report.
//
// Only the WebAssembly build has such a host (the web page's worker); there
// SOUCET_HOST_OBSERVES is 1 and web_observations.cpp hands the batches to
// the host (their layout, as the host sees them: web_host.js).  Elsewhere it
// is 0, nothing here exists, and the run's observation points
// (run/run_observations.h) are empty.
#pragma once

#include <cstdint>
#include <string_view>

#if defined(__EMSCRIPTEN__)
#define SOUCET_HOST_OBSERVES 1
#else
#define SOUCET_HOST_OBSERVES 0
#endif

#if SOUCET_HOST_OBSERVES

namespace soucet::platform::observations {

// Entries a batch holds at most, and bad entries among them.
inline constexpr std::uint32_t entryCapacity = 16384;
inline constexpr std::uint32_t badEntryCapacity = 1024;
inline constexpr std::uint32_t tokenCapacity = 64;

// The entries gathered since the last batch: each one's stored double, a
// NaN for a bad entry (the run never stores a NaN).
extern double entryValues[entryCapacity];
extern std::uint32_t entryCount;

// Hands the gathered entries over as a batch.
[[gnu::noinline]] void handOver();

// An entry whose value line has been written, with its stored double.
[[gnu::always_inline]] inline void acceptedEntry(double value) {
    entryValues[entryCount] = value;
    if (++entryCount == entryCapacity) [[unlikely]] {
        handOver();
    }
}

// An entry whose bad-entry line has been written.  The values of `refusal`
// and the bits of `flags` are what the host is told (web_host.js).
struct BadEntry {
    std::int32_t entryNumber = 0;  // as the line shows it
    std::int32_t code = 0;         // the I/O code that made it bad
    std::uint8_t refusal = 0;
    std::uint8_t position = 0;
    std::uint8_t character = 0;
    std::uint8_t flags = 0;
    double value = 0.0;
    const std::uint8_t* token = nullptr;
    std::uint32_t tokenLength = 0;
};
namespace badEntryFlag {
inline constexpr std::uint8_t hasValue = 1;        // `value` is the value with a full stop
inline constexpr std::uint8_t valueOverflows = 2;  // ... which would fail with an overflow
inline constexpr std::uint8_t readFailed = 4;      // a read failed inside the token
inline constexpr std::uint8_t mayGoOn = 8;         // 64 bytes, and more may follow
}  // namespace badEntryFlag
void badEntry(const BadEntry& entry);

// Whether the host takes the batches at all: when not, nothing needs to be
// prepared for them.
bool hostListens();

// Where the report stands at each batch, so that a host can find any line
// of it without reading it: the bytes of standard output the platform has
// taken (handed to the host or gathered for it), which its writes count, and
// those the run's standard output still holds in its own buffer, which the
// run names once (the count of waiting bytes at the start of that buffer).
inline double reportBytesTaken = 0;
inline void reportTaken(std::uint32_t bytes) { reportBytesTaken += bytes; }
void watchReportBuffer(const std::uint32_t* waitingBytes);

// How the run ends: the missing-file line written; the total line written,
// with the stored total; a failure reported, with its class, its I/O code
// (0 for other classes) and its address as the failure report gives it.
void missingFile();
void total(double runningTotal);
void failure(std::u16string_view className, std::int32_t ioCode, std::uint32_t failureAddress);

// The last batch, with the exit code: the process ends next.
void handOverLast(std::int32_t exitCode);

}  // namespace soucet::platform::observations

#endif
