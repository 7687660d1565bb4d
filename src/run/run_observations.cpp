#include "run/run_observations.h"

#if SOUCET_HOST_OBSERVES

#include "input/refused_token.h"
#include "output/text_output.h"
#include "platform/platform.h"
#include "run/failures.h"

namespace soucet {

std::int32_t observedEntryCode = 0;

namespace {
// The report's bytes waiting in standard output's buffer are part of where
// the report stands at a batch.  Named before the run starts: the buffer is
// the same object all through it.
[[maybe_unused]] const bool reportBufferWatched =
    (platform::observations::watchReportBuffer(&standardOutput.position), true);
}  // namespace

void observeBadEntry(std::int32_t entryNumber) {
    namespace observed = platform::observations;
    // Taken at every bad entry, so that no note outlives its entry.
    const RefusedToken* token = takeRefusedToken();
    observed::BadEntry entry;
    entry.entryNumber = entryNumber;
    entry.code = observedEntryCode;
    if (token != nullptr && observed::hostListens()) {
        const TokenExplanation why = explainToken(token->bytes, token->length, token->mayGoOn);
        entry.refusal = static_cast<std::uint8_t>(why.refusal);
        entry.position = why.position;
        entry.character = why.character;
        entry.value = why.value;
        entry.flags = static_cast<std::uint8_t>(
            (why.hasValue ? observed::badEntryFlag::hasValue : 0) |
            (why.valueOverflows ? observed::badEntryFlag::valueOverflows : 0) |
            (token->readFailed ? observed::badEntryFlag::readFailed : 0) |
            (token->mayGoOn ? observed::badEntryFlag::mayGoOn : 0));
        entry.token = token->bytes;
        entry.tokenLength = token->length;
    }
    observed::badEntry(entry);
}

void observeFailure(const Exception& failure) {
    const auto* ioError = dynamic_cast<const EInOutError*>(&failure);
    platform::observations::failure(
        failure.className(), ioError != nullptr ? ioError->ioErrorCode() : 0,
        static_cast<std::uint32_t>(platform::platform().moduleOffset(failure.address())));
}

}  // namespace soucet

#endif
