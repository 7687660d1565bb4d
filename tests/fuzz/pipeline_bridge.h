// The program's arithmetic behind plain data, declared once for each build
// of it: include with SOUCET_BRIDGE set to the namespace of that build's
// functions.  (No include guard on purpose.)
#include "pipeline_types.h"

#include <cstddef>
#include <cstdint>

namespace SOUCET_BRIDGE {

void setMode();
// parseDecimal of the bytes; an overflow failure as its fault.
fuzz_pipeline::Parsed parse(const std::uint8_t* bytes, std::size_t length);
// storeAsDouble of an 80-bit value.
fuzz_pipeline::Stored store(const fuzz_pipeline::Value& value);
// The entry loop's stored value of a plain token (the bytes, then a blank):
// storeEntryValue of what StoredTokenValue gives for it, or storeAsDouble
// of its Extended where the build has no quick store; `plain` false for a
// text that is no plain token.
fuzz_pipeline::Stored storePlainToken(const std::uint8_t* bytes, std::size_t length, bool& plain);
// addToTotal of two doubles (given by their bits).
fuzz_pipeline::Stored addToTotal(std::uint64_t total, std::uint64_t entry);
// formatReal of an 80-bit value, and of a double widened.
std::size_t format(const fuzz_pipeline::Value& value, std::int32_t width, std::int32_t decimals,
                   char* out);
std::size_t formatDouble(std::uint64_t bits, std::int32_t width, std::int32_t decimals, char* out);
// The value line's field of a stored double that no written number decides,
// as the run makes it (appendEntryField).
std::size_t storedField(std::uint64_t bits, char* out);

}  // namespace SOUCET_BRIDGE
