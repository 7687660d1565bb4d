/*
 * Gives each thread its own pending error code, starting at 0.
 */
#include "base/io_error.h"

namespace soucet {

constinit thread_local std::int32_t pendingIoError SOUCET_PROGRAM_TLS = 0;

}  // namespace soucet
