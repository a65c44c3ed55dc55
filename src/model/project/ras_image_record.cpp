#include "model/project/ras_image_record.h"

#include <algorithm>
#include <cstring>

namespace tv {

namespace {

void PutI32(uint8_t* p, int32_t v) {
  const uint32_t u = static_cast<uint32_t>(v);
  p[0] = static_cast<uint8_t>(u), p[1] = static_cast<uint8_t>(u >> 8);
  p[2] = static_cast<uint8_t>(u >> 16), p[3] = static_cast<uint8_t>(u >> 24);
}
int32_t GetI32(const uint8_t* p) {
  return static_cast<int32_t>(uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 |
                              uint32_t{p[3]} << 24);
}

void PutShortString(uint8_t* p, const std::string& s) {
  const std::string t = TruncateShortString(s);
  p[0] = static_cast<uint8_t>(t.size());
  std::memcpy(p + 1, t.data(), t.size());
}

}  // namespace

std::string TruncateShortString(const std::string& s) {
  if (s.size() <= 255) return s;
  size_t n = 255;
  // Step back over UTF-8 continuation bytes so no character is cut.
  while (n > 0 && (static_cast<uint8_t>(s[n]) & 0xC0) == 0x80) --n;
  return s.substr(0, n);
}

void SerializeRasImage(const TRasImage& rec, int32_t imageRef, int32_t maskRef,
                       uint8_t out[kRasImageRecordSize]) {
  std::memset(out, 0, kRasImageRecordSize);
  PutShortString(out + 0, rec.Name);
  PutShortString(out + 256, rec.FileName);
  PutI32(out + 512, rec.Left);
  PutI32(out + 516, rec.Top);
  PutI32(out + 520, rec.Width);
  PutI32(out + 524, rec.Height);
  const uint16_t angle = static_cast<uint16_t>(rec.Angle);
  out[528] = static_cast<uint8_t>(angle);
  out[529] = static_cast<uint8_t>(angle >> 8);
  out[530] = rec.Alpha;
  out[531] = rec.Reserved;
  PutI32(out + 532, rec.TransparentColor);
  out[536] = rec.AverageColor.B;
  out[537] = rec.AverageColor.G;
  out[538] = rec.AverageColor.R;
  out[539] = rec.Visible ? 1 : 0;
  PutI32(out + kRecordImageRefOffset, imageRef);
  PutI32(out + kRecordMaskRefOffset, maskRef);
  PutI32(out + 548, rec.FileSize);
}

RasImageRefs DeserializeRasImage(const uint8_t* in, size_t size, TRasImage& rec) {
  uint8_t buf[kRasImageRecordSize] = {};
  std::memcpy(buf, in, std::min(size, kRasImageRecordSize));
  rec.Name.assign(reinterpret_cast<const char*>(buf + 1), buf[0]);
  rec.FileName.assign(reinterpret_cast<const char*>(buf + 257), buf[256]);
  rec.Left = GetI32(buf + 512);
  rec.Top = GetI32(buf + 516);
  rec.Width = GetI32(buf + 520);
  rec.Height = GetI32(buf + 524);
  rec.Angle = static_cast<int16_t>(static_cast<uint16_t>(buf[528] | (buf[529] << 8)));
  rec.Alpha = buf[530];
  rec.Reserved = buf[531];
  rec.TransparentColor = GetI32(buf + 532);
  rec.AverageColor = {buf[536], buf[537], buf[538]};
  rec.Visible = buf[539] != 0;
  rec.FileSize = GetI32(buf + 548);
  return {GetI32(buf + kRecordImageRefOffset), GetI32(buf + kRecordMaskRefOffset)};
}

}  // namespace tv
