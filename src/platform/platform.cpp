/*
 * Keeps the one platform pointer all callers share, without locking.
 */
#include "platform/platform.h"

namespace soucet::platform {

namespace detail {

Platform* current = nullptr;

Platform& useHostPlatform() {
    current = &hostPlatform();
    return *current;
}

}  // namespace detail

// Ownership stays with the caller; the replacement must outlive its use.
void setPlatform(Platform* replacement) { detail::current = replacement; }

}  // namespace soucet::platform
