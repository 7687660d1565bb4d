// How POSIX errno values become the error codes the rest of soucet speaks.
#pragma once

#include <cstdint>

namespace soucet::platform {

// The code of the same cause: a missing file is 2, a denied access 5, a full
// disk 101 and so on; an errno without an equivalent passes unchanged.
std::int32_t codeFromErrno(int errnoValue);

}  // namespace soucet::platform
