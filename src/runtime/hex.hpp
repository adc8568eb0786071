#pragma once
// Numbers as uppercase hexadecimal digits: the location in a report, the \xHH escapes of keys.

#include <string>

namespace trazolin {

// Appends the low `digits` hex digits of `value`, leading zeros included.
inline void appendHex(std::string& out, unsigned value, int digits) {
    static constexpr char hexDigits[] = "0123456789ABCDEF";
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out += hexDigits[(value >> shift) & 0xF];
}

} // namespace trazolin
