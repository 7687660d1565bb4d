// The batches of what the run tells a host that listens (host_observations.h),
// for the WebAssembly build: gathered in the module's memory and handed to
// the host in one call each, as views of that memory (web_host.js,
// soucet_host_observe, gives them their JavaScript shape).
#include "platform/host_observations.h"

#include <algorithm>
#include <cstddef>
#include <limits>

extern "C" {
int soucet_host_listens();
void soucet_host_observe(const void* batch);
}

namespace soucet::platform::observations {

double entryValues[entryCapacity];
std::uint32_t entryCount = 0;

namespace {

// The bad entries of the batch, a column per field.
struct BadEntries {
    double line[badEntryCapacity];
    double value[badEntryCapacity];
    std::int32_t entryNumber[badEntryCapacity];
    std::int32_t code[badEntryCapacity];
    std::uint8_t refusal[badEntryCapacity];
    std::uint8_t position[badEntryCapacity];
    std::uint8_t character[badEntryCapacity];
    std::uint8_t flags[badEntryCapacity];
    std::uint8_t length[badEntryCapacity];
    std::uint8_t bytes[badEntryCapacity * tokenCapacity];
};
BadEntries bad;
std::uint32_t badCount = 0;

// How the run stands, as the host is told it.
enum class RunState : std::int32_t { running = 0, missingFile = 1, summedUp = 2, failed = 3 };

// What soucet_host_observe reads, at the offsets web_host.js names.
struct Batch {
    double firstLine;                  // 0: the report line of entryValues[0] (1 for the first)
    double entries;                    // 8: entries so far, this batch's among them
    double badEntries;                 // 16: bad entries so far
    double total;                      // 24: the stored total, once summed up
    std::uint32_t values;              // 32: address of the entries' doubles
    std::uint32_t valueCount;          // 36
    std::uint32_t badCount;            // 40
    std::int32_t state;                // 44: RunState
    std::int32_t last;                 // 48: 1 in the last batch
    std::int32_t exitCode;             // 52: in the last batch
    std::int32_t failureIoCode;        // 56
    std::uint32_t failureAddress;      // 60
    std::uint32_t failureClass;        // 64: address of the class name, UTF-16
    std::uint32_t failureClassLength;  // 68
    std::uint32_t badLine;             // 72: addresses of bad's columns
    std::uint32_t badValue;            // 76
    std::uint32_t badEntryNumber;      // 80
    std::uint32_t badCode;             // 84
    std::uint32_t badRefusal;          // 88
    std::uint32_t badPosition;         // 92
    std::uint32_t badCharacter;        // 96
    std::uint32_t badFlags;            // 100
    std::uint32_t badLength;           // 104
    std::uint32_t badBytes;            // 108
    double reportBytes;                // 112: the report's bytes so far (see send)
};
static_assert(offsetof(Batch, values) == 32 && offsetof(Batch, badBytes) == 108 &&
              offsetof(Batch, reportBytes) == 112);

Batch batch;
double entriesBefore = 0;  // entries handed over in earlier batches
double badBefore = 0;
int listening = -1;  // not asked yet
const std::uint32_t* reportWaiting = nullptr;

std::uint32_t address(const void* p) {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p));
}

void send(bool last, std::int32_t exitCode) {
    batch.firstLine = entriesBefore + 1;
    batch.entries = entriesBefore + entryCount;
    batch.badEntries = badBefore + badCount;
    batch.values = address(entryValues);
    batch.valueCount = entryCount;
    batch.badCount = badCount;
    batch.last = last ? 1 : 0;
    batch.exitCode = exitCode;
    batch.badLine = address(bad.line);
    batch.badValue = address(bad.value);
    batch.badEntryNumber = address(bad.entryNumber);
    batch.badCode = address(bad.code);
    batch.badRefusal = address(bad.refusal);
    batch.badPosition = address(bad.position);
    batch.badCharacter = address(bad.character);
    batch.badFlags = address(bad.flags);
    batch.badLength = address(bad.length);
    batch.badBytes = address(bad.bytes);
    // A batch comes right after an entry's line, or at a read, when the run
    // is between lines: while it is running, the report so far ends with
    // the line of the batch's last entry; once it has ended (the pause's
    // read, the last batch), with the lines that end it.
    batch.reportBytes = reportBytesTaken + (reportWaiting != nullptr ? *reportWaiting : 0);
    if (hostListens()) {
        soucet_host_observe(&batch);
    }
    entriesBefore += entryCount;
    badBefore += badCount;
    entryCount = 0;
    badCount = 0;
}

}  // namespace

bool hostListens() {
    if (listening < 0) {
        listening = soucet_host_listens() != 0 ? 1 : 0;
    }
    return listening != 0;
}

void handOver() {
    if (entryCount != 0) {
        send(false, 0);
    }
}

void badEntry(const BadEntry& entry) {
    const std::uint32_t i = badCount;
    bad.line[i] = entriesBefore + entryCount + 1;
    bad.value[i] = entry.value;
    bad.entryNumber[i] = entry.entryNumber;
    bad.code[i] = entry.code;
    bad.refusal[i] = entry.refusal;
    bad.position[i] = entry.position;
    bad.character[i] = entry.character;
    bad.flags[i] = entry.flags;
    const std::uint32_t length = std::min(entry.tokenLength, tokenCapacity);
    bad.length[i] = static_cast<std::uint8_t>(length);
    std::uint8_t* bytes = bad.bytes + std::size_t{i} * tokenCapacity;
    std::copy_n(entry.token, length, bytes);
    std::fill(bytes + length, bytes + tokenCapacity, std::uint8_t{0});
    ++badCount;
    // Its place among the entries: a NaN, never a stored value.
    entryValues[entryCount] = std::numeric_limits<double>::quiet_NaN();
    if (++entryCount == entryCapacity || badCount == badEntryCapacity) {
        send(false, 0);
    }
}

void watchReportBuffer(const std::uint32_t* waitingBytes) { reportWaiting = waitingBytes; }

void missingFile() { batch.state = static_cast<std::int32_t>(RunState::missingFile); }

void total(double runningTotal) {
    batch.state = static_cast<std::int32_t>(RunState::summedUp);
    batch.total = runningTotal;
}

void failure(std::u16string_view className, std::int32_t ioCode, std::uint32_t failureAddress) {
    batch.state = static_cast<std::int32_t>(RunState::failed);
    batch.failureIoCode = ioCode;
    batch.failureAddress = failureAddress;
    batch.failureClass = address(className.data());
    batch.failureClassLength = static_cast<std::uint32_t>(className.size());
}

void handOverLast(std::int32_t exitCode) { send(true, exitCode); }

}  // namespace soucet::platform::observations
