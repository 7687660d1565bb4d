// The services the POSIX and the WebAssembly platforms give alike: UTF-8
// standing for both narrow code pages, temporary memory from the C heap, and
// the arithmetic mode of the 80-bit format.  Each platform derives from this
// and supplies the rest: its handles, files and end of the process.
#pragma once

#include "extended/extended.h"
#include "platform/platform.h"
#include "platform/utf8.h"

#include <cstdlib>

namespace soucet::platform {

class CommonServices : public Platform {
public:
    std::size_t narrow(CodePage, std::u16string_view text, char* out, std::size_t) override {
        return utf16ToUtf8(text, out);
    }

    std::size_t widen(CodePage, const std::uint8_t* bytes, std::size_t size,
                      char16_t* out) override {
        return utf8ToUtf16(bytes, size, out);
    }

    // A request of 0 bytes still gets a block of its own, as the program
    // expects a non-null answer whenever memory is there.
    void* allocate(std::size_t size) override { return std::malloc(size == 0 ? 1 : size); }

    void release(void* block) override { std::free(block); }

    void setFloatingPointMode() override { setArithmeticMode(); }
};

}  // namespace soucet::platform
