// UTF-8 <-> UTF-16 conversion: the narrow code page of the POSIX platform,
// standing for both the ANSI and the OEM code page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace soucet::platform {

// Encodes UTF-16 as UTF-8; an unpaired surrogate becomes '?'.  Returns the
// number of bytes; writes them only when `out` is not null.
std::size_t utf16ToUtf8(std::u16string_view text, char* out);

// Decodes UTF-8 into UTF-16; every byte that does not start a well-formed
// sequence becomes U+FFFD.  Writes at most `size` code units.
std::size_t utf8ToUtf16(const std::uint8_t* bytes, std::size_t size, char16_t* out);

}  // namespace soucet::platform
