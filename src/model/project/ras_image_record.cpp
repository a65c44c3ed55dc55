/*
 * Converts a layer record to and from its fixed 552-byte little-endian stored form, and cuts names
 * to the 255-byte short-string limit. SerializeRasImage zero-fills the buffer, then writes each
 * field at a fixed offset; the two bitmap references come from the caller, not from the record.
 * DeserializeRasImage reads the same offsets back and returns those references apart from the
 * record. Both names are length-prefixed, and TruncateShortString keeps each length within one
 * byte.
 */
#include "model/project/ras_image_record.h"

#include <algorithm>
#include <cstring>

#include "model/io/byte_order.h"

namespace tv {

namespace {

// Fills a 256-byte slot: a length byte, then at most 255 bytes of text. The slot's unused tail
// keeps whatever the caller left, which is zero after SerializeRasImage's memset.
void PutShortString(uint8_t* p, const std::string& s) {
  const std::string t = TruncateShortString(s);
  p[0] = static_cast<uint8_t>(t.size());
  std::memcpy(p + 1, t.data(), t.size());
}

}  // namespace

std::string TruncateShortString(const std::string& s) {
  if (s.size() <= 255) return s;
  // s[255] is the first byte that would be dropped. While it is a continuation byte, the character
  // it belongs to began earlier, so the cut moves back to that character's lead byte. Example: a
  // two-byte character at 254–255 gives n = 254, and 254 bytes are kept.
  size_t n = 255;
  // Step back over UTF-8 continuation bytes so no character is cut.
  while (n > 0 && (static_cast<uint8_t>(s[n]) & 0xC0) == 0x80) --n;
  return s.substr(0, n);
}

void SerializeRasImage(const TRasImage& rec, int32_t imageRef, int32_t maskRef,
                       uint8_t out[kRasImageRecordSize]) {
  // Zeroing first leaves the unused bytes of each name slot at 0.
  std::memset(out, 0, kRasImageRecordSize);
  PutShortString(out + 0, rec.Name);
  PutShortString(out + 256, rec.FileName);
  PutLEI32(out + 512, rec.Left);
  PutLEI32(out + 516, rec.Top);
  PutLEI32(out + 520, rec.Width);
  PutLEI32(out + 524, rec.Height);
  // A negative angle is stored as its two's-complement 16 bits; GetLEI16 reads it back signed.
  PutLE16(out + 528, static_cast<uint16_t>(rec.Angle));
  out[530] = rec.Alpha;
  out[531] = rec.Reserved;
  PutLEI32(out + 532, rec.TransparentColor);
  out[536] = rec.AverageColor.B;
  out[537] = rec.AverageColor.G;
  out[538] = rec.AverageColor.R;
  out[539] = rec.Visible ? 1 : 0;
  PutLEI32(out + kRecordImageRefOffset, imageRef);
  PutLEI32(out + kRecordMaskRefOffset, maskRef);
  PutLEI32(out + 548, rec.FileSize);
}

RasImageRefs DeserializeRasImage(const uint8_t* in, size_t size, TRasImage& rec) {
  uint8_t buf[kRasImageRecordSize] = {};
  // Bytes past 552 in a longer record are ignored.
  std::memcpy(buf, in, std::min(size, kRasImageRecordSize));
  // A length byte of at most 255 always stays inside the 256-byte name slot.
  rec.Name.assign(reinterpret_cast<const char*>(buf + 1), buf[0]);
  rec.FileName.assign(reinterpret_cast<const char*>(buf + 257), buf[256]);
  rec.Left = GetLEI32(buf + 512);
  rec.Top = GetLEI32(buf + 516);
  rec.Width = GetLEI32(buf + 520);
  rec.Height = GetLEI32(buf + 524);
  rec.Angle = GetLEI16(buf + 528);
  rec.Alpha = buf[530];
  rec.Reserved = buf[531];
  rec.TransparentColor = GetLEI32(buf + 532);
  rec.AverageColor = {buf[536], buf[537], buf[538]};
  rec.Visible = buf[539] != 0;
  rec.FileSize = GetLEI32(buf + 548);
  return {GetLEI32(buf + kRecordImageRefOffset), GetLEI32(buf + kRecordMaskRefOffset)};
}

}  // namespace tv
