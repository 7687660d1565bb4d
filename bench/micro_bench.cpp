// Micro-benchmarks of the number parser, the real formatter and the reader,
// each beside the C library doing the same job on the same data, for scale.
// Items are numbers: compare the items_per_second of each pair.
#include "input/decimal.h"
#include "base/io_error.h"
#include "input/text_file.h"
#include "output/format_real.h"
#include "output/entry_field.h"
#include "platform/platform.h"
#include "support/extended_values.h"
#include "support/fake_platform.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Tokens as they come in measurement files.
const std::vector<std::string> typicalTokens = {"12.5", "-1.75",    "123456.789",
                                                "3",    "0.000123", "1e10"};

// Values as the program prints them: doubles, widened.
const std::vector<long double> typicalValues = {12.5, -1.75, 123456.789, 3.0, 0.000123, 1234.56};

void parseDecimal(benchmark::State& state) {
    std::vector<std::u16string> texts;
    for (const std::string& token : typicalTokens) {
        texts.emplace_back(token.begin(), token.end());
    }
    for (auto _ : state) {
        for (const std::u16string& text : texts) {
            soucet::DecimalResult result = soucet::parseDecimal(text);
            benchmark::DoNotOptimize(result);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(texts.size()));
}
BENCHMARK(parseDecimal);

void strtoldSameTokens(benchmark::State& state) {
    for (auto _ : state) {
        for (const std::string& token : typicalTokens) {
            char* end = nullptr;
            long double value = std::strtold(token.c_str(), &end);
            benchmark::DoNotOptimize(value);
            benchmark::DoNotOptimize(end);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(typicalTokens.size()));
}
BENCHMARK(strtoldSameTokens);

void formatReal(benchmark::State& state) {
    char out[soucet::maxRealTextLength];
    for (auto _ : state) {
        for (long double value : typicalValues) {
            std::size_t length = soucet::formatReal(soucet::ext(value), 8, 2, out);
            benchmark::DoNotOptimize(length);
            benchmark::DoNotOptimize(out);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(typicalValues.size()));
}
BENCHMARK(formatReal);

// The field of an entry written with at most two decimals, from its digits
// (appendCentsField), into a file whose full blocks are dropped: what the run
// does for the everyday entry in place of formatReal.
std::int32_t dropBlock(soucet::TextFile& file) {
    file.position = 0;
    return 0;
}

void appendCentsField(benchmark::State& state) {
    // 12.50, -1.75, 3.00, 1234.56, 0.05, -9999.99
    const std::uint32_t cents[] = {1250, 175, 300, 123456, 5, 999999};
    const bool negative[] = {false, true, false, false, false, true};
    soucet::TextFile field;
    field.mode = soucet::FileMode::output;
    field.transfer = dropBlock;
    for (auto _ : state) {
        for (std::size_t i = 0; i < std::size(cents); ++i) {
            soucet::appendCentsField(field, cents[i], negative[i]);
        }
        benchmark::DoNotOptimize(field.buffer);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(std::size(cents)));
}
BENCHMARK(appendCentsField);

void snprintfSameValues(benchmark::State& state) {
    char out[64];
    for (auto _ : state) {
        for (long double value : typicalValues) {
            int length = std::snprintf(out, sizeof out, "%8.2Lf", value);
            benchmark::DoNotOptimize(length);
            benchmark::DoNotOptimize(out);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(typicalValues.size()));
}
BENCHMARK(snprintfSameValues);

// A measurement file of many lines, "1234.56" and the like with CR LF,
// from a fixed pseudo-random sequence.
std::string measurementLines(int lines) {
    std::string text;
    std::uint32_t x = 12345;
    for (int i = 0; i < lines; ++i) {
        x = static_cast<std::uint32_t>((std::uint64_t{x} * 16807) % 2147483647);
        if (x % 8 == 0) {
            text += '-';
        }
        text += std::to_string(x % 10000);
        text += '.';
        std::uint32_t cents = (x / 10000) % 100;
        text += static_cast<char>('0' + cents / 10);
        text += static_cast<char>('0' + cents % 10);
        text += "\r\n";
    }
    return text;
}

constexpr int readerLines = 100000;

// The program's loop over an in-memory file: the 128-byte reads come from
// the in-memory platform instead of the system.
void reader(benchmark::State& state) {
    soucet::test::InstalledFake installed;
    installed.fake.files[u"mereni.txt"] = measurementLines(readerLines);
    std::int64_t entries = 0;
    for (auto _ : state) {
        state.PauseTiming();
        soucet::TextFile file;
        soucet::openForReading(file, u"mereni.txt");
        if (soucet::takeIoError() != 0) {
            state.SkipWithError("the in-memory file did not open");
            break;
        }
        state.ResumeTiming();
        soucet::Extended sum(0.0);
        soucet::WrittenNumber written;
        while (!soucet::atEndOfFile(file)) {
            sum = sum + soucet::readValue(file, written);
            soucet::skipLine(file);
            if (soucet::takeIoError() == 0) {
                ++entries;
            }
        }
        benchmark::DoNotOptimize(sum);
        state.PauseTiming();
        soucet::closeFile(file);
        installed.fake.opened.clear();
        // The in-memory platform notes every call and stops a run that makes
        // more than any test needs; each pass here is a run of its own.
        installed.fake.calls.clear();
        state.ResumeTiming();
    }
    if (entries != state.iterations() * readerLines) {
        state.SkipWithError("not every line was read as a number");
    }
    state.SetItemsProcessed(entries);
}
BENCHMARK(reader)->Unit(benchmark::kMillisecond);

// The same lines taken apart by strtold, straight from memory.
void strtoldSameLines(benchmark::State& state) {
    const std::string text = measurementLines(readerLines);
    std::int64_t entries = 0;
    for (auto _ : state) {
        const char* p = text.c_str();
        long double sum = 0.0L;
        while (*p != '\0') {
            char* end = nullptr;
            sum += std::strtold(p, &end);
            p = end;
            while (*p != '\0' && *p++ != '\n') {
            }
            ++entries;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(entries);
}
BENCHMARK(strtoldSameLines)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The program's own FPU mode: 64-bit significand, round to nearest.
    soucet::platform::hostPlatform().setFloatingPointMode();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
