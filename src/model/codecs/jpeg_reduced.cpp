/*
 * Decodes a JPEG held in memory at n/8 of its size through libjpeg's DCT scaling, into 24-bit BGR
 * rows. ReadJpegScaled fills a Guard with the error manager and progress monitor, then Decode does
 * all library work between setjmp and the longjmp of the error callbacks. The size and budget
 * checks come before anything large is allocated. The caller destroys the decompressor on either
 * path and releases the bitmap on failure. SmallestJpegScale picks the smallest scale whose fitted
 * side still exceeds a limit.
 */
#include "model/codecs/jpeg_reduced.h"

// clang-format off
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>
// clang-format on
#include <csetjmp>
#include <cstring>
#include <new>
#include <vector>

#include "model/codecs/jpeg_codec.h"
#include "model/io/decode_budget.h"
#include "model/io/image_limits.h"

namespace tv {

namespace {

// The same guards as the full-size reader: errors jump out, warnings of
// lost data end the read, at most 100 scans, a file too short for its
// blocks is refused before any work.
struct Guard {
  // Must stay the first member: OnError and CheckScans cast cinfo->err back to a Guard to reach
  // jump and message.
  jpeg_error_mgr pub;
  jpeg_progress_mgr progress;
  jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

constexpr int kMaxJpegScans = 100;

// The library's text for the error is written into message before jumping back to Decode's setjmp.
void OnError(j_common_ptr cinfo) {
  auto* g = reinterpret_cast<Guard*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, g->message);
  longjmp(g->jump, 1);
}
void Quiet(j_common_ptr) {}
// A negative level is a warning; trace messages (level 0 and above) are ignored.
void OnMessage(j_common_ptr cinfo, int level) {
  if (level >= 0) return;
  const int code = cinfo->err->msg_code;
  if (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER || code == JWRN_MUST_RESYNC) OnError(cinfo);
}
// Called by libjpeg as it reads; any scan past the 100th jumps out with its own message.
void CheckScans(j_common_ptr cinfo) {
  if (reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number <= kMaxJpegScans) return;
  auto* g = reinterpret_cast<Guard*>(cinfo->err);
  std::snprintf(g->message, sizeof g->message, "the file has more than %d scans", kMaxJpegScans);
  longjmp(g->jump, 1);
}

// Example: a 100 x 100 picture with 4:2:0 sampling has 13 x 13 luma blocks and 7 x 7 for each
// chroma component, giving 267.
uint64_t Blocks(const jpeg_decompress_struct& cinfo) {
  uint64_t blocks = 0;
  for (int c = 0; c < cinfo.num_components; ++c)
    blocks += uint64_t{cinfo.comp_info[c].width_in_blocks} * cinfo.comp_info[c].height_in_blocks;
  return blocks;
}

// Every local here is trivially destructible, so a longjmp back into this frame skips no
// destructor; the failure text goes out through `why`.
bool Decode(jpeg_decompress_struct& cinfo, Guard& g, const uint8_t* data, size_t size, int eighths,
            Bitmap& out, std::string& why, std::vector<uint8_t>& cmykRow) {
  // setjmp returns nonzero only when an error callback jumps back here.
  if (setjmp(g.jump)) {
    why = g.message;
    return false;
  }
  jpeg_create_decompress(&cinfo);
  g.progress.progress_monitor = CheckScans;
  cinfo.progress = &g.progress;
  jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
  jpeg_read_header(&cinfo, TRUE);
  why = CheckImageSize(cinfo.image_width, cinfo.image_height);
  if (!why.empty()) return false;
  // Every block costs at least one bit of Huffman-coded data.
  if (!cinfo.arith_code && Blocks(cinfo) > uint64_t{size} * 8) {
    why = "the file is too short for the " + std::to_string(cinfo.image_width) + " x " +
          std::to_string(cinfo.image_height) + " picture it declares (truncated)";
    return false;
  }
  // A progressive picture keeps every coefficient of the full size.
  if (cinfo.progressive_mode) {
    // 64 two-byte coefficients per block, counted at full size, because coefficients are not
    // scaled; the reduced picture is reserved separately below.
    why = ReserveDecodeBytes(Blocks(cinfo) * 128);
    if (!why.empty()) return false;
  }
  const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGR;
  // After jpeg_calc_output_dimensions, output_width and output_height are the reduced sizes, so
  // only those are reserved and allocated.
  cinfo.scale_num = static_cast<unsigned>(eighths);
  cinfo.scale_denom = 8;
  jpeg_calc_output_dimensions(&cinfo);
  why = ReservePicture(cinfo.output_width, cinfo.output_height);
  if (!why.empty()) return false;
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
      // No profile is used here; Adobe's marker alone decides whether the inks are inverted.
      CmykRowToBgr(cmykRow.data(), out.ScanLine(y), w, cinfo.saw_Adobe_marker);
    } else {
      // Up to 16 rows per call, written straight into the bitmap.
      JSAMPROW rows[16];
      int32_t k = 0;
      for (; k < 16 && y + k < h; ++k) rows[k] = out.ScanLine(y + k);
      jpeg_read_scanlines(&cinfo, rows, static_cast<JDIMENSION>(k));
    }
  }
  jpeg_finish_decompress(&cinfo);
  return true;
}

}  // namespace

// Example: 1000 x 500 with maxSide 300 uses the width; n = 1 gives 125, n = 2 gives 250, n = 3
// gives (3000 + 7) / 8 = 375 > 300, so the result is 3. A side of 301 never exceeds 300 below n =
// 8, so the result is 8.
int SmallestJpegScale(int32_t width, int32_t height, int32_t maxSide) {
  const int64_t side = width > maxSide ? width : height > maxSide ? height : 0;
  if (side <= 0) return 8;
  for (int n = 1; n < 8; ++n)
    if ((side * n + 7) / 8 > maxSide) return n;
  return 8;
}

FileResult ReadJpegScaled(const uint8_t* data, size_t size, int eighths, Bitmap& out,
                          const std::string& path) {
  // Out-of-range scales are refused before any library setup.
  if (eighths < 1 || eighths > 8)
    return FileResult::Fail(FileErrorText("Read JPEG", path, "the scale must be 1/8 to 8/8"));
  jpeg_decompress_struct cinfo;
  std::memset(&cinfo, 0, sizeof cinfo);
  Guard g;
  // Zeroing leaves every unused progress field at zero before jpeg_std_error fills the error
  // manager.
  std::memset(&g, 0, sizeof g);
  jpeg_std_error(&g.pub);
  g.pub.error_exit = OnError;
  g.pub.emit_message = OnMessage;
  g.pub.output_message = Quiet;
  cinfo.err = &g.pub;
  std::string why;
  std::vector<uint8_t> cmykRow;
  const bool ok = Decode(cinfo, g, data, size, eighths, out, why, cmykRow);
  // Destroyed on both paths, including after an error jump.
  jpeg_destroy_decompress(&cinfo);
  if (ok) return {};
  out.Release();
  return FileResult::Fail(FileErrorText("Read JPEG", path, why));
}

}  // namespace tv
