// The message file (.vxm) layout, shared by the catalog's reader and the
// vexamsg compiler: a 4-byte header, an index of fixed-size records sorted by
// message number, then the texts wherever the records place them. Every
// integer is big-endian.
#pragma once

#include <cstdint>

/// Header: a 16-bit magic that names the index format, then a signed 16-bit
/// record count.
constexpr uint16_t VXM_MAGIC_SHORT = 0xFE68;  ///< 16-bit message numbers
constexpr uint16_t VXM_MAGIC_LONG = 0xFE69;   ///< 32-bit message numbers
constexpr int VXM_HEADER_SIZE = 4;

/// Record sizes: number (2 or 4 bytes), text length (2), text offset (4).
constexpr int VXM_SHORT_RECORD = 8;
constexpr int VXM_LONG_RECORD = 10;

/// Largest record count and text length the signed 16-bit fields hold.
constexpr int32_t VXM_MAX_COUNT = 32767;
constexpr int32_t VXM_MAX_TEXT = 32767;

/// Largest valid file: a full long-format index and every text at full length.
constexpr uint64_t VXM_MAX_FILE_SIZE =
    VXM_HEADER_SIZE + static_cast<uint64_t>(VXM_MAX_COUNT) * (VXM_LONG_RECORD + VXM_MAX_TEXT);

/// One index record, decoded.
struct VxmRecord {
  int32_t number;
  int32_t length;   ///< signed: a negative length marks a corrupt record
  uint32_t offset;  ///< from the start of the file
};

inline uint32_t vxm_get16(const unsigned char* p) { return static_cast<uint32_t>(p[0]) << 8 | p[1]; }
inline uint32_t vxm_get32(const unsigned char* p) { return vxm_get16(p) << 16 | vxm_get16(p + 2); }

inline void vxm_put16(unsigned char* p, uint32_t v) {
  p[0] = static_cast<unsigned char>((v >> 8) & 0xFF);
  p[1] = static_cast<unsigned char>(v & 0xFF);
}
inline void vxm_put32(unsigned char* p, uint32_t v) {
  vxm_put16(p, v >> 16);
  vxm_put16(p + 2, v & 0xFFFF);
}

/// Record size for a header magic; 0 for anything else.
inline int vxm_record_size(uint32_t magic) {
  return magic == VXM_MAGIC_SHORT ? VXM_SHORT_RECORD : magic == VXM_MAGIC_LONG ? VXM_LONG_RECORD : 0;
}

/// Decodes the record at `p` in the format of `record_size`. Numbers and
/// lengths are sign-extended from their field widths.
inline VxmRecord vxm_decode_record(const unsigned char* p, int record_size) {
  if (record_size == VXM_SHORT_RECORD)
    return {static_cast<int16_t>(vxm_get16(p)), static_cast<int16_t>(vxm_get16(p + 2)), vxm_get32(p + 4)};
  return {static_cast<int32_t>(vxm_get32(p)), static_cast<int16_t>(vxm_get16(p + 4)), vxm_get32(p + 6)};
}

/// Encodes `r` at `p` (record_size bytes); the short format keeps the low
/// 16 bits of the number.
inline void vxm_encode_record(unsigned char* p, int record_size, const VxmRecord& r) {
  const int at = record_size == VXM_SHORT_RECORD ? 2 : 4;
  if (at == 2)
    vxm_put16(p, static_cast<uint32_t>(r.number) & 0xFFFF);
  else
    vxm_put32(p, static_cast<uint32_t>(r.number));
  vxm_put16(p + at, static_cast<uint32_t>(r.length) & 0xFFFF);
  vxm_put32(p + at + 2, r.offset);
}
