/*
 * Converts pixels from the colour space of an embedded ICC profile to sRGB with Little CMS.
 * OpenProfile size-checks the profile bytes and installs a silent error log handler the first time
 * it runs. ToSrgb pairs the opened profile with a built-in sRGB profile into a transform that
 * writes blue, green, red bytes. Profiles closes both profiles when it leaves scope, and the
 * transform stays usable after that. ConvertToSrgb rewrites a bitmap in place row by row, while
 * CmykToSrgb keeps one transform for the JPEG reader to call on each row.
 */
#include "model/codecs/colour_profile.h"

#include <lcms2.h>

#include <cstring>
#include <new>

namespace tv {

namespace {

// A damaged profile must not print anything or end the read.
void Quiet(cmsContext, cmsUInt32Number, const char*) {}

// Profiles bigger than this are not met in photographs (camera and printer
// profiles stay below a few megabytes); larger ones are ignored.
constexpr size_t kMaxProfileBytes = 16u << 20;

// Closes whichever profiles were opened on every return path, early failures included.
struct Profiles {
  cmsHPROFILE in = nullptr, out = nullptr;
  ~Profiles() {
    if (in) cmsCloseProfile(in);
    if (out) cmsCloseProfile(out);
  }
};

cmsHPROFILE OpenProfile(const std::vector<uint8_t>& icc) {
  // A function-local static runs its initialiser only once, so the handler is installed on the
  // first call and never again.
  static const bool quiet = (cmsSetLogErrorHandler(Quiet), true);
  (void)quiet;
  // 132 bytes is the ICC header (128) plus the tag count (4); anything shorter cannot be a
  // profile.
  if (icc.size() < 132 || icc.size() > kMaxProfileBytes) return nullptr;
  return cmsOpenProfileFromMem(icc.data(), static_cast<cmsUInt32Number>(icc.size()));
}

cmsHTRANSFORM ToSrgb(Profiles& p, cmsUInt32Number inFormat) {
  p.out = cmsCreate_sRGBProfile();
  if (!p.out) return nullptr;
  return cmsCreateTransform(p.in, inFormat, p.out, TYPE_BGR_8, INTENT_PERCEPTUAL, 0);
}

}  // namespace

bool ConvertToSrgb(Bitmap& b, const std::vector<uint8_t>& icc) {
  Profiles p;
  p.in = OpenProfile(icc);
  if (!p.in || !b.HasPixels()) return false;
  const cmsColorSpaceSignature space = cmsGetColorSpace(p.in);
  // A grey profile reads the first of the three equal channels.
  cmsUInt32Number format = 0;
  // With one grey channel and two extra bytes, each input pixel is 3 bytes wide and only its first
  // byte (blue) is read.
  if (space == cmsSigRgbData)
    format = TYPE_BGR_8;
  else if (space == cmsSigGrayData)
    format = COLORSPACE_SH(PT_GRAY) | CHANNELS_SH(1) | BYTES_SH(1) | EXTRA_SH(2);
  else
    return false;
  cmsHTRANSFORM t = ToSrgb(p, format);
  if (!t) return false;
  std::vector<uint8_t> row;
  try {
    row.resize(static_cast<size_t>(b.Width()) * 3);
  } catch (const std::bad_alloc&) {
    cmsDeleteTransform(t);
    return false;
  }
  for (int32_t y = 0; y < b.Height(); ++y) {
    // The scan line is copied first so the transform reads from a buffer separate from the one it
    // writes.
    std::memcpy(row.data(), b.ScanLine(y), row.size());
    cmsDoTransform(t, row.data(), b.ScanLine(y), static_cast<cmsUInt32Number>(b.Width()));
  }
  cmsDeleteTransform(t);
  return true;
}

bool CmykToSrgb::Open(const std::vector<uint8_t>& icc, bool inverted) {
  Profiles p;
  p.in = OpenProfile(icc);
  if (!p.in || cmsGetColorSpace(p.in) != cmsSigCmykData) return false;
  // The _REV format reads each ink as 255 minus the stored value, matching inverted files.
  transform_ = ToSrgb(p, inverted ? TYPE_CMYK_8_REV : TYPE_CMYK_8);
  return transform_ != nullptr;
}

void CmykToSrgb::Row(const uint8_t* cmyk, uint8_t* bgr, int32_t width) const {
  cmsDoTransform(static_cast<cmsHTRANSFORM>(transform_), cmyk, bgr,
                 static_cast<cmsUInt32Number>(width));
}

CmykToSrgb::~CmykToSrgb() {
  if (transform_) cmsDeleteTransform(static_cast<cmsHTRANSFORM>(transform_));
}

}  // namespace tv
