// An in-memory platform for tests: files and standard streams are strings,
// every call is counted with its size, and any open, read, write, close or
// allocation can be made to fail.
#pragma once

#include "platform/platform.h"
#include "support/allocation_gate.h"
#include "platform/utf8.h"

#include <cstdint>
#include <cstdlib>
#include <map>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace soucet::test {

// Thrown by FakePlatform::exitProcess, so that a whole run can end inside a
// test.
struct ProcessExit {
    std::int32_t code;
};

// Thrown when a run makes far more calls than any run of a test needs: the
// run would never end.
struct RunawayRun {};

// The kinds of platform call a test can make fail.
enum class CallKind { open, read, write, close, fileType, standardHandle, allocation };

// Makes the `at`-th call (0-based) of a kind fail with `code`; with `onward`,
// every call of that kind from then on.
struct CallFailure {
    CallKind kind;
    int at;
    std::int32_t code;
    bool onward = false;
};

// One call as the platform saw it: its kind and the handle it concerned (for
// a standard handle, the stream's index; for an allocation, none).
struct Call {
    CallKind kind;
    platform::Handle handle;
    bool failed;
};

struct FakeStream {
    std::string input;                // what reads deliver
    std::size_t offset = 0;           // next byte of input to deliver
    std::uint32_t deliverAtMost = 0;  // 0: as much as asked
    std::string output;               // what successful writes wrote
    platform::FileType type = platform::FileType::disk;
    std::vector<std::uint32_t> reads;      // size asked by each read
    std::vector<std::size_t> readOffsets;  // where in the input each read began
    std::vector<std::string> writes;       // bytes of each write, failed ones too
    // Failure injection: the read or write with this index (0-based) fails
    // with the code; -1 for none.  `failWritesFrom` makes every write from
    // that index on fail.
    int failReadAt = -1;
    std::int32_t readError = 0;
    int failWriteAt = -1;
    int failWritesFrom = -1;
    std::int32_t writeError = 0;
    std::int32_t closeError = 0;
    bool closed = false;
    std::vector<int> failedWrites;  // indexes into `writes`
};

class FakePlatform final : public platform::Platform {
public:
    static constexpr platform::Handle firstFileHandle = 100;

    FakePlatform() {
        standard[0].type = platform::FileType::pipe;
        standard[1].type = platform::FileType::pipe;
        standard[2].type = platform::FileType::pipe;
    }

    // Standard streams: index 0 input, 1 output, 2 error.
    FakeStream standard[3];
    bool standardAvailable[3] = {true, true, true};
    std::int32_t standardError = 6;  // the code when a standard handle is missing

    // Named files: contents by name, or the code their opening fails with.
    std::map<std::u16string, std::string> files;
    std::map<std::u16string, std::int32_t> openErrors;
    // Injections for a named file, applied when it is opened.
    std::map<std::u16string, FakeStream> fileSettings;
    std::map<platform::Handle, FakeStream> opened;
    std::vector<platform::Handle> closedHandles;

    bool failAllocations = false;
    int allocations = 0;

    // A failure of one call (or of every call from one on) of a kind, and
    // every call in the order made.
    std::optional<CallFailure> failure;
    std::vector<Call> calls;
    int exits = 0;
    static constexpr std::size_t callBudget = 100000;
    // The write to standard output with this index throws std::bad_alloc.
    int throwBadAllocAtWrite = -1;

    FakeStream& streamOf(platform::Handle handle) {
        if (handle >= 0 && handle < 3) {
            return standard[handle];
        }
        return opened.at(handle);
    }

    void startProcess() override {}

    platform::Handle standardHandle(platform::StandardStream stream) override {
        const AllocationPause paused;
        auto index = static_cast<int>(stream);
        if (fails(CallKind::standardHandle, index)) {
            return platform::invalidHandle;
        }
        if (!standardAvailable[index]) {
            lastError_ = standardError;
            return platform::invalidHandle;
        }
        return index;
    }

    platform::Handle openForRead(std::u16string_view name) override {
        const AllocationPause paused;
        if (fails(CallKind::open, nextHandle_)) {
            return platform::invalidHandle;
        }
        std::u16string key(name);
        if (auto error = openErrors.find(key); error != openErrors.end()) {
            lastError_ = error->second;
            return platform::invalidHandle;
        }
        auto file = files.find(key);
        if (file == files.end()) {
            lastError_ = platform::error::fileNotFound;
            return platform::invalidHandle;
        }
        platform::Handle handle = nextHandle_++;
        FakeStream& stream = opened[handle];
        if (auto settings = fileSettings.find(key); settings != fileSettings.end()) {
            stream = settings->second;
        }
        stream.input = file->second;
        return handle;
    }

    bool read(platform::Handle handle, std::uint8_t* buffer, std::uint32_t size,
              std::uint32_t& delivered) override {
        const AllocationPause paused;
        FakeStream& stream = streamOf(handle);
        int index = static_cast<int>(stream.reads.size());
        stream.reads.push_back(size);
        stream.readOffsets.push_back(stream.offset);
        delivered = 0;
        if (fails(CallKind::read, handle)) {
            return false;
        }
        if (index == stream.failReadAt) {
            lastError_ = stream.readError;
            return false;
        }
        std::size_t count = std::min<std::size_t>(size, stream.input.size() - stream.offset);
        if (stream.deliverAtMost != 0) {
            count = std::min<std::size_t>(count, stream.deliverAtMost);
        }
        stream.input.copy(reinterpret_cast<char*>(buffer), count, stream.offset);
        stream.offset += count;
        delivered = static_cast<std::uint32_t>(count);
        return true;
    }

    bool write(platform::Handle handle, const std::uint8_t* bytes, std::uint32_t size) override {
        const AllocationPause paused;
        FakeStream& stream = streamOf(handle);
        int index = static_cast<int>(stream.writes.size());
        if (handle == 1 && index == throwBadAllocAtWrite) {
            throwBadAllocAtWrite = -1;
            throw std::bad_alloc();  // as a host layer that needed heap memory
        }
        stream.writes.emplace_back(reinterpret_cast<const char*>(bytes), size);
        if (fails(CallKind::write, handle)) {
            stream.failedWrites.push_back(index);
            return false;
        }
        if (index == stream.failWriteAt ||
            (stream.failWritesFrom >= 0 && index >= stream.failWritesFrom)) {
            stream.failedWrites.push_back(index);
            lastError_ = stream.writeError;
            return false;
        }
        stream.output.append(reinterpret_cast<const char*>(bytes), size);
        return true;
    }

    bool close(platform::Handle handle) override {
        const AllocationPause paused;
        FakeStream& stream = streamOf(handle);
        closedHandles.push_back(handle);
        stream.closed = true;
        if (fails(CallKind::close, handle)) {
            return false;
        }
        if (stream.closeError != 0) {
            lastError_ = stream.closeError;
            return false;
        }
        return true;
    }

    platform::FileType fileType(platform::Handle handle) override {
        const AllocationPause paused;
        if (fails(CallKind::fileType, handle)) {
            return platform::FileType::unknown;
        }
        return streamOf(handle).type;
    }

    std::int32_t lastError() override { return lastError_; }

    std::size_t narrow(platform::CodePage, std::u16string_view text, char* out,
                       std::size_t) override {
        const AllocationPause paused;
        return platform::utf16ToUtf8(text, out);
    }

    std::size_t widen(platform::CodePage, const std::uint8_t* bytes, std::size_t size,
                      char16_t* out) override {
        const AllocationPause paused;
        return platform::utf8ToUtf16(bytes, size, out);
    }

    void* allocate(std::size_t size) override {
        const AllocationPause paused;
        ++allocations;
        if (fails(CallKind::allocation, platform::invalidHandle)) {
            return nullptr;
        }
        return failAllocations ? nullptr : std::malloc(size == 0 ? 1 : size);
    }

    void release(void* block) override { std::free(block); }

    void setFloatingPointMode() override { platform::hostPlatform().setFloatingPointMode(); }

    std::u16string_view moduleName() override { return u"soucet_tests"; }

    std::uintptr_t moduleOffset(const void* codeAddress) override {
        const AllocationPause paused;
        return platform::hostPlatform().moduleOffset(codeAddress);
    }

    // Failures offered to the system's last-chance handling.  When
    // `systemTakesFailures` is set, the system takes them over: the process
    // ends there with `systemExitCode`.
    std::vector<const void*> offeredFailures;
    bool systemTakesFailures = false;
    static constexpr std::int32_t systemExitCode = -2;

    void offerFailureToSystem(const void* failureAddress) override {
        const AllocationPause paused;
        offeredFailures.push_back(failureAddress);
        if (systemTakesFailures) {
            throw ProcessExit{systemExitCode};
        }
    }

    [[noreturn]] void exitProcess(std::int32_t exitCode) override {
        const AllocationPause paused;
        ++exits;
        throw ProcessExit{exitCode};
    }

private:
    // Notes the call, and tells whether it is the one (or one of those) to
    // fail; a failing call leaves the failure's code as the last error.
    bool fails(CallKind kind, platform::Handle handle) {
        if (calls.size() >= callBudget) {
            throw RunawayRun{};
        }
        int index = callCounts_[static_cast<int>(kind)]++;
        bool failing = failure && failure->kind == kind &&
                       (index == failure->at || (failure->onward && index > failure->at));
        calls.push_back({kind, handle, failing});
        if (failing) {
            lastError_ = failure->code;
        }
        return failing;
    }

    std::int32_t lastError_ = 0;
    platform::Handle nextHandle_ = firstFileHandle;
    int callCounts_[7] = {};
};

// Installs a FakePlatform for the lifetime of the object.
class InstalledFake {
public:
    InstalledFake() { platform::setPlatform(&fake); }
    ~InstalledFake() { platform::setPlatform(nullptr); }
    InstalledFake(const InstalledFake&) = delete;
    InstalledFake& operator=(const InstalledFake&) = delete;
    FakePlatform fake;
};

}  // namespace soucet::test
