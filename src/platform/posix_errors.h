// How POSIX errno values become the error codes the rest of soucet speaks.
#pragma once

#include <cstdint>

namespace soucet::platform {

// The code of the same cause: a missing file is 2, a denied access 5, a bad
// handle 6, a full disk 101, a pipe whose reader has gone 232 and so on, as
// Windows gives them.  An errno none of the file calls gives is a general
// device failure, 31; no errno becomes a code that means something else.
std::int32_t codeFromErrno(int errnoValue);

}  // namespace soucet::platform
