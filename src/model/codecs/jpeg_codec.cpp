#include "model/codecs/jpeg_codec.h"

// clang-format off
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>
// clang-format on
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "model/codecs/colour_profile.h"
#include "model/codecs/picture_extras.h"
#include "model/io/decode_budget.h"
#include "model/io/image_limits.h"

namespace tv {

namespace {

struct ErrorManager {
  jpeg_error_mgr pub;
  jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void OnError(j_common_ptr cinfo) {
  auto* e = reinterpret_cast<ErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, e->message);
  longjmp(e->jump, 1);
}
void Quiet(j_common_ptr) {}  // nothing is printed

// Warnings that mean pixel data is missing or lost end the read: a picture
// that could not be read whole is an error, not grey fill. Others (extra
// bytes between markers, say) leave the pixels intact.
void OnMessage(j_common_ptr cinfo, int level) {
  if (level >= 0) return;
  const int code = cinfo->err->msg_code;
  if (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER || code == JWRN_MUST_RESYNC) OnError(cinfo);
}

void Install(ErrorManager& e) {
  jpeg_std_error(&e.pub);
  e.pub.error_exit = OnError;
  e.pub.emit_message = OnMessage;
  e.pub.output_message = Quiet;
  e.message[0] = 0;
}

// Progressive files may hold any number of scans, and each scan walks the
// whole picture: a few kilobytes of empty scans would take minutes. Usual
// encoders write about ten; hand-made scripts stay well below the limit.
constexpr int kMaxJpegScans = 100;

struct ScanLimit {
  jpeg_progress_mgr pub;
  ErrorManager* err;
};

void CheckScans(j_common_ptr cinfo) {
  auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
  if (d->input_scan_number <= kMaxJpegScans) return;
  auto* limit = reinterpret_cast<ScanLimit*>(cinfo->progress);
  std::snprintf(limit->err->message, sizeof limit->err->message, "the file has more than %d scans",
                kMaxJpegScans);
  longjmp(limit->err->jump, 1);
}

// Every block of every component costs at least one bit of Huffman-coded
// data, so a file shorter than that cannot hold the picture it declares
// (arithmetic coding has no such floor).
bool CanHoldBlocks(const jpeg_decompress_struct& cinfo, size_t size) {
  if (cinfo.arith_code) return true;
  uint64_t blocks = 0;
  for (int c = 0; c < cinfo.num_components; ++c)
    blocks += uint64_t{cinfo.comp_info[c].width_in_blocks} * cinfo.comp_info[c].height_in_blocks;
  return blocks <= uint64_t{size} * 8;
}

// The orientation (first EXIF APP1 segment) and the colour profile (the
// library joins the numbered APP2 chunks and checks their sequence). Both
// are only looked at when the markers were kept, i.e. with extras.
void CollectTags(j_decompress_ptr cinfo, PictureExtras& extras) {
  for (jpeg_saved_marker_ptr m = cinfo->marker_list; m; m = m->next)
    if (m->marker == JPEG_APP0 + 1 && m->data_length >= 6 &&
        std::memcmp(m->data, "Exif\0\0", 6) == 0) {
      extras.orientation = App1Orientation(m->data, m->data_length);
      break;
    }
  JOCTET* icc = nullptr;
  unsigned int iccSize = 0;
  if (jpeg_read_icc_profile(cinfo, &icc, &iccSize) && icc) {
    try {
      extras.icc.assign(icc, icc + iccSize);
    } catch (const std::bad_alloc&) {
      extras.icc.clear();  // the picture opens without its profile
    }
    std::free(icc);
  }
}

// The work between setjmp and any longjmp lives in its own frame with only
// trivially destructible locals.
bool Decode(jpeg_decompress_struct& cinfo, ErrorManager& err, ScanLimit& limit, const uint8_t* data,
            size_t size, Bitmap& out, std::string& why, std::vector<uint8_t>& cmykRow,
            const JpegRowsDone* rowsDone, PictureExtras* extras, CmykToSrgb& cmykProfile) {
  if (setjmp(err.jump)) {
    why = err.message;
    return false;
  }
  jpeg_create_decompress(&cinfo);
  limit.pub.progress_monitor = CheckScans;
  limit.err = &err;
  cinfo.progress = &limit.pub;
  jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
  if (extras) {
    jpeg_save_markers(&cinfo, JPEG_APP0 + 1, 0xFFFF);
    jpeg_save_markers(&cinfo, JPEG_APP0 + 2, 0xFFFF);
  }
  jpeg_read_header(&cinfo, TRUE);
  if (extras) CollectTags(&cinfo, *extras);
  why = CheckImageSize(cinfo.image_width, cinfo.image_height);
  if (!why.empty()) return false;
  if (!CanHoldBlocks(cinfo, size)) {
    why = "the file is too short for the " + std::to_string(cinfo.image_width) + " x " +
          std::to_string(cinfo.image_height) + " picture it declares (truncated)";
    return false;
  }
  // A progressive picture keeps every coefficient until the end: 128 bytes
  // a block beside the picture itself.
  if (cinfo.progressive_mode) {
    uint64_t blocks = 0;
    for (int c = 0; c < cinfo.num_components; ++c)
      blocks += uint64_t{cinfo.comp_info[c].width_in_blocks} * cinfo.comp_info[c].height_in_blocks;
    why = FitsDecodeBudget(blocks * 128 + uint64_t{cinfo.image_width} * cinfo.image_height * 3);
    if (!why.empty()) return false;
  }
  why = ReservePicture(cinfo.image_width, cinfo.image_height);
  if (!why.empty()) return false;
  const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGR;
  const bool inverted = cinfo.saw_Adobe_marker;
  bool profiled = false;
  if (cmyk && extras && !extras->icc.empty()) {
    // A CMYK profile is used here, on the inks; the picture leaves in sRGB.
    profiled = cmykProfile.Open(extras->icc, inverted);
    extras->icc.clear();
  }
  // Rows that FinishPicture will still turn or convert are not for others yet.
  const bool publish = rowsDone && !(extras && (extras->orientation != 1 || !extras->icc.empty()));
  jpeg_start_decompress(&cinfo);
  const int32_t w = static_cast<int32_t>(cinfo.output_width);
  const int32_t h = static_cast<int32_t>(cinfo.output_height);
  try {
    out.SetPixelFormat(PixelFormat::Bit24);
    out.SetSize(w, h);
    if (cmyk) cmykRow.resize(static_cast<size_t>(w) * 4);
  } catch (const std::bad_alloc&) {
    why = "not enough memory for the picture";
    return false;
  }
  while (cinfo.output_scanline < cinfo.output_height) {
    const int32_t y = static_cast<int32_t>(cinfo.output_scanline);
    if (cmyk) {
      JSAMPROW row = cmykRow.data();
      jpeg_read_scanlines(&cinfo, &row, 1);
      if (profiled)
        cmykProfile.Row(cmykRow.data(), out.ScanLine(y), w);
      else
        CmykRowToBgr(cmykRow.data(), out.ScanLine(y), w, inverted);
    } else {
      // Up to 16 rows per call, straight into the bitmap.
      JSAMPROW rows[16];
      int32_t k = 0;
      for (; k < 16 && y + k < h; ++k) rows[k] = out.ScanLine(y + k);
      jpeg_read_scanlines(&cinfo, rows, static_cast<JDIMENSION>(k));
    }
    if (publish) (*rowsDone)(static_cast<int32_t>(cinfo.output_scanline));
  }
  jpeg_finish_decompress(&cinfo);
  return true;
}

bool Encode(jpeg_compress_struct& cinfo, ErrorManager& err, FILE* f, const Bitmap& b, int quality,
            std::string& why) {
  if (setjmp(err.jump)) {
    why = err.message;
    return false;
  }
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, f);
  cinfo.image_width = static_cast<JDIMENSION>(b.Width());
  cinfo.image_height = static_cast<JDIMENSION>(b.Height());
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_EXT_BGR;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW rows[16];
    const int32_t y = static_cast<int32_t>(cinfo.next_scanline);
    int32_t k = 0;
    for (; k < 16 && y + k < b.Height(); ++k) rows[k] = const_cast<uint8_t*>(b.ScanLine(y + k));
    jpeg_write_scanlines(&cinfo, rows, static_cast<JDIMENSION>(k));
  }
  jpeg_finish_compress(&cinfo);
  return true;
}

}  // namespace

// CMYK without a usable profile: colour = (255 - C) * (255 - K) / 255.
// Adobe's writers (an APP14 marker) store the inks inverted, as 255 - C.
void CmykRowToBgr(const uint8_t* in, uint8_t* out, int32_t w, bool inverted) {
  const unsigned flip = inverted ? 0 : 255;
  for (int32_t x = 0; x < w; ++x, in += 4, out += 3) {
    const unsigned k = in[3] ^ flip;
    out[0] = static_cast<uint8_t>(((in[2] ^ flip) * k + 127) / 255);
    out[1] = static_cast<uint8_t>(((in[1] ^ flip) * k + 127) / 255);
    out[2] = static_cast<uint8_t>(((in[0] ^ flip) * k + 127) / 255);
  }
}

bool LooksLikeJpeg(const uint8_t* head, size_t n) {
  return n >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF;
}

FileResult ReadJpeg(const uint8_t* data, size_t size, Bitmap& out, const std::string& path,
                    PictureExtras* extras) {
  return ReadJpegRows(data, size, out, path, nullptr, extras);
}

FileResult ReadJpegRows(const uint8_t* data, size_t size, Bitmap& out, const std::string& path,
                        const JpegRowsDone* rowsDone, PictureExtras* extras) {
  jpeg_decompress_struct cinfo;
  std::memset(&cinfo, 0, sizeof cinfo);
  ErrorManager err;
  Install(err);
  cinfo.err = &err.pub;
  ScanLimit limit;
  std::memset(&limit, 0, sizeof limit);
  std::string why;
  std::vector<uint8_t> cmykRow;
  CmykToSrgb cmykProfile;
  const bool ok =
      Decode(cinfo, err, limit, data, size, out, why, cmykRow, rowsDone, extras, cmykProfile);
  jpeg_destroy_decompress(&cinfo);
  if (ok) return {};
  if (!rowsDone) out.Release();  // a reader of the rows may still be at work
  return FileResult::Fail(FileErrorText("Read JPEG", path, why));
}

FileResult WriteJpeg(FILE* f, const Bitmap& src, int quality, const std::string& path) {
  Bitmap converted;
  const Bitmap* b = &As24Bit(src, converted);
  if (!b->HasPixels())
    return FileResult::Fail(FileErrorText("Write JPEG", path, "the bitmap is empty"));
  jpeg_compress_struct cinfo;
  std::memset(&cinfo, 0, sizeof cinfo);
  ErrorManager err;
  Install(err);
  cinfo.err = &err.pub;
  std::string why;
  const bool ok = Encode(cinfo, err, f, *b, quality, why);
  jpeg_destroy_compress(&cinfo);
  if (ok && !std::ferror(f)) return {};
  return FileResult::Fail(FileErrorText("Write JPEG", path, why.empty() ? "write error" : why));
}

}  // namespace tv
