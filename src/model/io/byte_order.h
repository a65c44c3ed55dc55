// Little-endian fields of the file formats (BMP headers, the project's
// layer record, picture headers), read and written byte by byte: the host's
// byte order and the field's alignment do not matter.
#pragma once
#include <cstdint>

namespace tv {

inline uint16_t GetLE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

inline uint32_t GetLE32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// Two's complement, as the formats store signed fields.
inline int32_t GetLEI32(const uint8_t* p) { return static_cast<int32_t>(GetLE32(p)); }
inline int16_t GetLEI16(const uint8_t* p) { return static_cast<int16_t>(GetLE16(p)); }

inline uint32_t GetBE32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}

// The low 16 bits of v.
inline void PutLE16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

inline void PutLE32(uint8_t* p, uint32_t v) {
  PutLE16(p, v);
  PutLE16(p + 2, v >> 16);
}

inline void PutLEI32(uint8_t* p, int32_t v) { PutLE32(p, static_cast<uint32_t>(v)); }

}  // namespace tv
