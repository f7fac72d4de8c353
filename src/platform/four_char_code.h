// Four-character codes, as the system's C interfaces pack them: the first character in the high byte,
// so 'dev#' is 0x64657623 and "OXKY" reads the same in a debugger as in the source.
#pragma once

#include <cstdint>

namespace ombrix {

constexpr uint32_t fourCharCode(const char (&code)[5]) {
    return (static_cast<uint32_t>(static_cast<unsigned char>(code[0])) << 24) |
           (static_cast<uint32_t>(static_cast<unsigned char>(code[1])) << 16) |
           (static_cast<uint32_t>(static_cast<unsigned char>(code[2])) << 8) |
           static_cast<uint32_t>(static_cast<unsigned char>(code[3]));
}

}  // namespace ombrix
