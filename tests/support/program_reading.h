// A value read as the program reads it: the measurement file on the
// in-memory platform, opened and read by readValue, so that a test or a fuzz
// target holds the reader's own code to a reference, with the buffer's
// blocks, carries and short reads where the file puts them.
#pragma once

#include "base/io_error.h"
#include "input/text_file.h"
#include "run/failures.h"
#include "run/totaling_run.h"
#include "support/fake_platform.h"

#include <cstdint>
#include <stdexcept>
#include <string>

namespace soucet::test {

struct ProgramReading {
    Extended value{0.0};         // readValue's 80-bit value
    double stored = 0.0;         // the value the run stores for the entry
    std::int32_t code = 0;       // the code pending after readValue
    bool overflow = false;       // readValue raised the overflow failure
    bool storeOverflow = false;  // storing the value raised it (or reading it did)
    WrittenNumber written;       // what readValue hands the writer
};

// The first value of a measurement file holding `content`, each read of it
// delivering at most `deliverAtMost` bytes (0: as many as asked): read once
// as readValue gives it, and once more as the run reads and stores it
// (readValue with StoredTokenValue, then storeEntryValue).
inline ProgramReading readFirstValue(const std::string& content, std::uint32_t deliverAtMost = 0) {
    ProgramReading reading;
    for (const bool asTheRunStores : {false, true}) {
        InstalledFake installed;
        installed.fake.files[u"mereni.txt"] = content;
        installed.fake.fileSettings[u"mereni.txt"].deliverAtMost = deliverAtMost;
        takeIoError();
        TextFile file;
        openForReading(file, u"mereni.txt");
        if (takeIoError() != 0) {
            throw std::logic_error("the in-memory file did not open");
        }
        WrittenNumber written;
        try {
            if (asTheRunStores) {
                reading.stored = storeEntryValue(readValue(file, written, StoredTokenValue{}));
            } else {
                reading.value = readValue(file, written);
                reading.written = written;
            }
        } catch (const EOverflow&) {
            (asTheRunStores ? reading.storeOverflow : reading.overflow) = true;
        }
        const std::int32_t code = takeIoError();
        if (!asTheRunStores) {
            reading.code = code;
        }
        closeFile(file);
        takeIoError();
    }
    return reading;
}

}  // namespace soucet::test
