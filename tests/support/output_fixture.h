// A fixture for the output module's tests: standard output on the in-memory
// platform, reset before each test, and the field the step-by-step
// formatting gives a value.
#pragma once

#include "base/io_error.h"
#include "input/text_file.h"
#include "output/format_real.h"
#include "output/text_output.h"
#include "support/fake_platform.h"

#include <gtest/gtest.h>

#include <string>

namespace soucet::test {

// The value line's field of a value as the step-by-step formatting makes
// it: the text right-aligned in 8 characters.
inline std::string formattedField(Extended value) {
    char field[maxRealTextLength];
    const std::size_t length = formatRealReference(value, 8, 2, field);
    return std::string(length < 8 ? 8 - length : 0, ' ') + std::string(field, length);
}

class OutputTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetStandardStream(standardOutput);
        pendingIoError = 0;
    }
    void TearDown() override { pendingIoError = 0; }

    FakeStream& out() { return installed.fake.standard[1]; }

    // Moves the next field's place in the buffer: `count` characters x in
    // the report and in what it must hold.
    static void movePlaces(std::string& expected, int count) {
        expected += std::string(static_cast<std::size_t>(count), 'x');
        writeText(standardOutput, std::u16string(static_cast<std::size_t>(count), u'x'));
    }

    // Writes out what the buffer holds and compares the whole report.
    void expectReport(const std::string& expected) {
        flushOutput(standardOutput);
        EXPECT_EQ(takeIoError(), 0);
        EXPECT_EQ(out().output, expected);
    }

    InstalledFake installed;
};

}  // namespace soucet::test
