// Byte order of the game's files: every integer is little-endian. Records of
// the settings file are moved whole, which needs a little-endian host.
#pragma once

#include <bit>
#include <cstdint>

static_assert(std::endian::native == std::endian::little,
              "team records are read and written as raw little-endian bytes");

inline int16_t readle16(const uint8_t* bytes) {
    return static_cast<int16_t>(bytes[0] | (bytes[1] << 8));
}

inline void writele16(uint8_t* bytes, int16_t value) {
    bytes[0] = static_cast<uint8_t>(value & 0xFF);
    bytes[1] = static_cast<uint8_t>((static_cast<uint16_t>(value) >> 8) & 0xFF);
}
