#include "platform/platform.h"

namespace soucet::platform {

namespace {
Platform* replacement = nullptr;
}

Platform& platform() { return replacement != nullptr ? *replacement : hostPlatform(); }

void setPlatform(Platform* platform) { replacement = platform; }

}  // namespace soucet::platform
