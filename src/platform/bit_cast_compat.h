// std::bit_cast for a C++20 library that lacks it: the libc++ 13 of Debian's
// emscripten.  The compiler (clang 14) has the builtin that libc++ 14 defines
// it with; this header gives the same definition, and only where the library
// does not.  The emscripten build includes it ahead of every source file
// (-include), so the sources use std::bit_cast as everywhere else.
#pragma once

#include <bit>

#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000 && !defined(__cpp_lib_bit_cast)
namespace std {
// clang-format off
template <class To, class From>
    requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> &&
             is_trivially_copyable_v<From>)
[[nodiscard]] constexpr To bit_cast(const From& from) noexcept {
    // clang-format on
    return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif
