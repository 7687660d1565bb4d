/*
 * Scales an 80-bit value by a power of ten, splitting the exponent into a remainder below 32, a
 * multiple of 32 and a multiple of 512, with one table factor for each. Extreme exponents are
 * settled first, which keeps the later table indices in bounds. Positive exponents multiply and
 * negative ones divide by the same entries.
 */
#include "base/powers_of_ten.h"

#include "fault/fault.h"

namespace soucet {

namespace {

// Each entry is the 80-bit value nearest to the exact power of ten, written
// as significand and binary exponent.  Q[k] = 10^(32k); Q[0] is never used.
constexpr Extended powersOfTenQ[16] = {
    Extended(1.0),
    Extended::fromScaled(0x9DC5ADA82B70B59E, 43),    // 10^32
    Extended::fromScaled(0xC2781F49FFCFA6D5, 149),   // 10^64
    Extended::fromScaled(0xEFB3AB16C59B14A3, 255),   // 10^96
    Extended::fromScaled(0x93BA47C980E98CE0, 362),   // 10^128
    Extended::fromScaled(0xB616A12B7FE617AA, 468),   // 10^160
    Extended::fromScaled(0xE070F78D3927556B, 574),   // 10^192
    Extended::fromScaled(0x8A5296FFE33CC930, 681),   // 10^224
    Extended::fromScaled(0xAA7EEBFB9DF9DE8E, 787),   // 10^256
    Extended::fromScaled(0xD226FC195C6A2F8C, 893),   // 10^288
    Extended::fromScaled(0x81842F29F2CCE376, 1000),  // 10^320
    Extended::fromScaled(0x9FA42700DB900AD2, 1106),  // 10^352
    Extended::fromScaled(0xC4C5E310AEF8AA17, 1212),  // 10^384
    Extended::fromScaled(0xF28A9C07E9B09C59, 1318),  // 10^416
    Extended::fromScaled(0x957A4AE1EBF7F3D4, 1425),  // 10^448
    Extended::fromScaled(0xB83ED8DC0795A262, 1531),  // 10^480
};

// R[k] = 10^(512k); R[0] is never used.
constexpr Extended powersOfTenR[10] = {
    Extended(1.0),
    Extended::fromScaled(0xE319A0AEA60E91C7, 1637),   // 10^512
    Extended::fromScaled(0xC976758681750C17, 3338),   // 10^1024
    Extended::fromScaled(0xB2B8353B3993A7E4, 5039),   // 10^1536
    Extended::fromScaled(0x9E8B3B5DC53D5DE5, 6740),   // 10^2048
    Extended::fromScaled(0x8CA554C020A1F0A6, 8441),   // 10^2560
    Extended::fromScaled(0xF9895D25D88B5A8B, 10141),  // 10^3072
    Extended::fromScaled(0xDD5DC8A2BF27F3F8, 11842),  // 10^3584
    Extended::fromScaled(0xC46052028A20979B, 13543),  // 10^4096
    Extended::fromScaled(0xAE3511626ED559F0, 15244),  // 10^4608
};

// Ten steps of 512, one for each entry of powersOfTenR: the largest exponent that reaches the
// tables, 5119, splits into indices 31, 15 and 9, the last of each table.
constexpr std::int32_t scaleLimit = 5120;

}  // namespace

Extended scaleByPowerOfTenTables(Extended v, std::int32_t exponent) {
    if (exponent == 0) {
        return v;
    }
    if (exponent >= scaleLimit) {
        // A zero mantissa stays zero: 0e9999 is zero, not infinity.
        return v == Extended(0.0) ? v : Extended::infinity();
    }
    if (exponent <= -scaleLimit) {
        return Extended(0.0);
    }
    if (exponent > 0) {
        // For exponent 1000 the indices are 8, 15 and 1: 10^8 * 10^480 * 10^512.
        v = v * powersOfTenP[exponent % 32];
        // Skipping index 0 leaves exponents below 32 with one rounded operation, the same one
        // scaleByPowerOfTen does in place.
        if (std::int32_t q = (exponent / 32) % 16; q != 0) {
            v = v * powersOfTenQ[q];
        }
        if (std::int32_t r = exponent / 512; r != 0) {
            v = v * powersOfTenR[r];
        }
        // One check after all the factors is enough, since an infinite product stays infinite when
        // multiplied by the later ones.
        if (v.isInfinite()) {
            raiseOverflow();
        }
    } else {
        // Cannot overflow: exponents of -5120 and below have already returned, so n is 1 to 5119.
        std::int32_t n = -exponent;
        v = v / powersOfTenP[n % 32];
        if (std::int32_t q = (n / 32) % 16; q != 0) {
            v = v / powersOfTenQ[q];
        }
        if (std::int32_t r = n / 512; r != 0) {
            v = v / powersOfTenR[r];
        }
    }
    return v;
}

}  // namespace soucet
