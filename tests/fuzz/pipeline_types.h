// What the program's arithmetic gives, as plain data, so that the x87 build
// and the software build of it can be compared in one fuzz target (see
// pipeline_fuzz.cpp).
#pragma once

#include <cstdint>

namespace fuzz_pipeline {

enum class Fault : std::uint8_t { none, overflow, invalidOperation };

struct Value {
    bool negative = false;
    std::uint32_t exponent = 0;
    std::uint64_t significand = 0;
    bool operator==(const Value&) const = default;
};

struct Parsed {
    Value value;
    std::int32_t position = 0;
    Fault fault = Fault::none;
    bool operator==(const Parsed&) const = default;
};

struct Stored {
    std::uint64_t bits = 0;  // the double's
    Fault fault = Fault::none;
    bool operator==(const Stored&) const = default;
};

}  // namespace fuzz_pipeline
