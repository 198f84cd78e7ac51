// Byte order of the files pado reads and writes: every integer in the
// game's files, the save's journal and the Windows icon is little-endian,
// and is read and written here. Records of the settings file are moved
// whole, which needs a little-endian host.
#pragma once

#include <bit>
#include <cstdint>
#include <vector>

static_assert(std::endian::native == std::endian::little,
              "team records are read and written as raw little-endian bytes");

inline int16_t readle16(const uint8_t* bytes) {
    return static_cast<int16_t>(bytes[0] | (bytes[1] << 8));
}

inline void writele16(uint8_t* bytes, int16_t value) {
    bytes[0] = static_cast<uint8_t>(value & 0xFF);
    bytes[1] = static_cast<uint8_t>((static_cast<uint16_t>(value) >> 8) & 0xFF);
}

// The size bytes at bytes (up to 8), least significant first.
inline uint64_t readle(const uint8_t* bytes, int size) {
    uint64_t value = 0;
    for (int i = 0; i < size; ++i)
        value |= static_cast<uint64_t>(bytes[i]) << (8 * i);
    return value;
}

// The low size bytes of value (up to 8) into bytes, least significant first.
inline void writele(uint8_t* bytes, uint64_t value, int size) {
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}

// The same, appended to out.
inline void appendle(std::vector<uint8_t>& out, uint64_t value, int size) {
    for (int i = 0; i < size; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}
