// Fuzz target: the measurement file reader over any byte stream, through the
// in-memory platform.
//
// Input: the first byte caps how many bytes one read of the stream delivers
// (0: as many as asked), the rest is the content of mereni.txt.
//
// The file is read as the program reads it: atEndOfFile, then readValue and
// skipLine, taking the pending code after each pass.  Checked:
// - it always moves forward: the offset of the next unconsumed byte never
//   decreases, and every pass that does not end consumes at least one byte;
// - it always ends, within length + 2 passes;
// - it never hands out more than it was given, nor anything from after the
//   first Ctrl-Z: the consumed offset stays at or before it, reaches it
//   exactly when the end is reported, and the values and codes are the same
//   as for the content cut at that byte and delivered in whole reads (so
//   neither short reads nor the bytes behind the mark change anything);
// - every read asks for at most the 128 bytes of the buffer;
// - the value line's field, as appendEntryField makes it (from the number as
//   written where its digits decide it, else from the stored value), is the
//   step-by-step formatting of the stored value.
#include "fuzz_check.h"
#include "base/io_error.h"
#include "input/text_file.h"
#include "output/format_real.h"
#include "output/entry_field.h"
#include "platform/platform.h"
#include "run/failures.h"
#include "support/fake_platform.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

namespace test = soucet::test;

const std::u16string fileName = u"mereni.txt";

struct Pass {
    long double value;
    std::int32_t code;
    std::size_t consumed;  // offset of the next unconsumed byte after the pass
};

struct Outcome {
    std::vector<Pass> passes;
    bool overflow = false;  // the run ended in the overflow failure
};

// A field in a file of its own whose buffer is only looked at.
std::int32_t dropBlock(soucet::TextFile& file) {
    file.position = 0;
    return 0;
}

// The value line's field as the program writes it (appendEntryField) against
// the formatting of the value stored from `value`.
void checkWrittenField(const soucet::WrittenNumber& written, soucet::Extended value) {
    soucet::TextFile field;
    field.mode = soucet::FileMode::output;
    field.transfer = dropBlock;
    const double stored = value.toDouble();
    soucet::appendEntryField(field, stored, written);
    char text[soucet::maxRealTextLength];
    const std::size_t length = soucet::formatRealReference(soucet::Extended(stored), 8, 2, text);
    const std::string expected =
        std::string(length < 8 ? 8 - length : 0, ' ') + std::string(text, length);
    const std::string echoed(reinterpret_cast<const char*>(field.buffer), field.position);
    FUZZ_CHECK(echoed == expected, "the field \"%s\", the stored value's \"%s\"", echoed.c_str(),
               expected.c_str());
}

std::size_t endOfData(const std::string& content) {
    const std::size_t mark = content.find(static_cast<char>(soucet::endOfDataByte));
    return mark == std::string::npos ? content.size() : mark;
}

// The offset in the content of the next byte the reader has not consumed:
// what the stream has delivered less what still waits in the buffer.  At the
// end of the file the reader leaves a Ctrl-Z mark of its own after the bytes
// of the last block (after the start of a token carried over it, or alone);
// that byte came from no read and is not counted.
std::size_t consumedOffset(const soucet::TextFile& file, const test::FakeStream& stream,
                           const std::string& content) {
    FUZZ_CHECK(
        file.position <= file.end && file.end <= soucet::inputBlockStart + soucet::textBufferSize,
        "buffer position %u, end %u", file.position, file.end);
    FUZZ_CHECK(stream.offset <= content.size(), "the stream delivered %zu of %zu bytes",
               stream.offset, content.size());
    std::size_t waiting = file.end - file.position;
    const bool ownMark = stream.offset == content.size() && file.end == file.position + 1 &&
                         file.end > soucet::inputBlockStart &&
                         file.buffer[file.end - 1] == soucet::endOfDataByte &&
                         (content.empty() || content.back() != soucet::endOfDataByte);
    if (ownMark) {
        waiting = 0;
    }
    FUZZ_CHECK(waiting <= stream.offset, "%zu bytes waiting, %zu delivered", waiting,
               stream.offset);
    return stream.offset - waiting;
}

Outcome readAll(const std::string& content, std::uint32_t deliverAtMost) {
    test::InstalledFake installed;
    installed.fake.files[fileName] = content;
    soucet::takeIoError();

    soucet::TextFile file;
    soucet::openForReading(file, fileName);
    FUZZ_CHECK(soucet::takeIoError() == 0, "opening the file failed");
    test::FakeStream& stream = installed.fake.opened.at(test::FakePlatform::firstFileHandle);
    stream.deliverAtMost = deliverAtMost;

    const std::size_t end = endOfData(content);
    Outcome outcome;
    std::size_t consumed = 0;
    // One for all passes, as the program keeps it.
    soucet::WrittenNumber written;
    for (;;) {
        FUZZ_CHECK(outcome.passes.size() <= content.size() + 2, "%zu passes over %zu bytes",
                   outcome.passes.size(), content.size());
        const bool atEnd = soucet::atEndOfFile(file);
        FUZZ_CHECK(soucet::takeIoError() == 0, "atEndOfFile left a code");
        const std::size_t before = consumed;
        consumed = consumedOffset(file, stream, content);
        FUZZ_CHECK(consumed >= before, "went back from %zu to %zu", before, consumed);
        FUZZ_CHECK(consumed <= end, "consumed %zu, the data ends at %zu", consumed, end);
        if (atEnd) {
            FUZZ_CHECK(consumed == end, "the end reported at %zu, the data ends at %zu", consumed,
                       end);
            break;
        }
        long double value = 0.0L;
        try {
            const soucet::Extended read = soucet::readValue(file, written);
            value = soucet::ld(read);
            checkWrittenField(written, read);
        } catch (const soucet::Exception& failure) {
            FUZZ_CHECK(failure.className() == u"EOverflow", "an unexpected failure class");
            outcome.overflow = true;
            break;
        }
        soucet::skipLine(file);
        const std::int32_t code = soucet::takeIoError();
        FUZZ_CHECK(code == 0 || code == soucet::io::invalidNumber, "code %d", code);
        const std::size_t afterPass = consumedOffset(file, stream, content);
        FUZZ_CHECK(afterPass > consumed, "a pass consumed nothing at %zu", consumed);
        FUZZ_CHECK(afterPass <= end, "consumed %zu, the data ends at %zu", afterPass, end);
        consumed = afterPass;
        outcome.passes.push_back({value, code, consumed});
    }
    for (std::uint32_t asked : stream.reads) {
        FUZZ_CHECK(asked <= soucet::textBufferSize, "a read asked for %u bytes", asked);
    }
    soucet::closeFile(file);
    FUZZ_CHECK(soucet::takeIoError() == 0 && stream.closed, "closing the file failed");
    return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    soucet::platform::hostPlatform().setFloatingPointMode();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::uint32_t deliverAtMost = data[0];
    const std::string content(reinterpret_cast<const char*>(data + 1), size - 1);

    const Outcome read = readAll(content, deliverAtMost);
    const Outcome reference = readAll(content.substr(0, endOfData(content)), 0);

    FUZZ_CHECK(read.overflow == reference.overflow, "overflow %d, cut at the mark %d",
               read.overflow, reference.overflow);
    FUZZ_CHECK(read.passes.size() == reference.passes.size(), "%zu passes, cut at the mark %zu",
               read.passes.size(), reference.passes.size());
    for (std::size_t i = 0; i < read.passes.size(); ++i) {
        const Pass& a = read.passes[i];
        const Pass& b = reference.passes[i];
        FUZZ_CHECK(soucet::fuzz::sameBits(a.value, b.value) && a.code == b.code &&
                       a.consumed == b.consumed,
                   "pass %zu: %La code %d at %zu; cut at the mark: %La code %d at %zu", i + 1,
                   a.value, a.code, a.consumed, b.value, b.code, b.consumed);
    }
    return 0;
}
