#include "model/codecs/picture_probe.h"

// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "model/codecs/bmp_codec.h"
#include "model/codecs/jpeg_codec.h"
#include "model/codecs/picture_extras.h"
#include "model/codecs/png_codec.h"
#include "model/io/byte_order.h"
#include "model/io/file_status.h"
#include "model/io/image_limits.h"

namespace tv {

namespace {

// Enough for the headers met in practice (EXIF and colour profiles come
// before a JPEG's frame header); a header beyond it is decoded at once.
constexpr size_t kProbeBytes = 256 * 1024;

struct ProbeError {
  jpeg_error_mgr pub;
  jmp_buf jump;
};

void OnError(j_common_ptr cinfo) { longjmp(reinterpret_cast<ProbeError*>(cinfo->err)->jump, 1); }
void Quiet(j_common_ptr) {}

bool JpegHeader(jpeg_decompress_struct& cinfo, ProbeError& err, const uint8_t* d, size_t n,
                int64_t& w, int64_t& h) {
  if (setjmp(err.jump)) return false;
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, d, static_cast<unsigned long>(n));
  jpeg_save_markers(&cinfo, JPEG_APP0 + 1, 0xFFFF);
  if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) return false;
  w = cinfo.image_width;
  h = cinfo.image_height;
  // The size the picture will have once its orientation tag is applied.
  for (jpeg_saved_marker_ptr m = cinfo.marker_list; m; m = m->next)
    if (m->data_length >= 6 && std::memcmp(m->data, "Exif\0\0", 6) == 0) {
      if (App1Orientation(m->data, m->data_length) >= 5) std::swap(w, h);
      break;
    }
  return true;
}

bool ProbeJpeg(const uint8_t* d, size_t n, int64_t& w, int64_t& h) {
  jpeg_decompress_struct cinfo;
  std::memset(&cinfo, 0, sizeof cinfo);
  ProbeError err;
  jpeg_std_error(&err.pub);
  err.pub.error_exit = OnError;
  err.pub.output_message = Quiet;
  cinfo.err = &err.pub;
  const bool ok = JpegHeader(cinfo, err, d, n, w, h);
  jpeg_destroy_decompress(&cinfo);
  return ok;
}

bool ProbeBmp(const uint8_t* d, size_t n, int64_t& w, int64_t& h) {
  if (n < 26) return false;
  const uint32_t info = GetLE32(d + 14);
  if (info == 12) {
    w = GetLE16(d + 18);
    h = GetLE16(d + 20);
  } else {
    w = static_cast<int32_t>(GetLE32(d + 18));
    h = static_cast<int32_t>(GetLE32(d + 22));
    h = std::llabs(h);  // negative: rows stored top-down
  }
  return true;
}

bool ProbePng(const uint8_t* d, size_t n, int64_t& w, int64_t& h) {
  if (n < 24 || std::memcmp(d + 12, "IHDR", 4) != 0) return false;
  w = GetBE32(d + 16);
  h = GetBE32(d + 20);
  return true;
}

}  // namespace

bool ProbePictureSize(const std::string& path, int32_t& width, int32_t& height) {
  // A pipe or device in a folder of pictures must not stall the planner.
  std::string why;
  const int fd = OpenPlainFile(path, why);
  if (fd < 0) return false;
  // Nothing to look at in an empty file (and kernel files that report no
  // size may hand out data only once: they are not read here).
  struct stat st;
  if (fstat(fd, &st) != 0 || st.st_size == 0) {
    ::close(fd);
    return false;
  }
  thread_local std::vector<uint8_t> head(kProbeBytes);  // one buffer for every probe
  size_t n = 0;
  while (n < head.size()) {
    const ssize_t r = ::read(fd, head.data() + n, head.size() - n);
    if (r <= 0) break;
    n += static_cast<size_t>(r);
  }
  ::close(fd);
  int64_t w = 0, h = 0;
  // The same content order as the readers' choice.
  bool ok = false;
  if (LooksLikeBmp(head.data(), n))
    ok = ProbeBmp(head.data(), n, w, h);
  else if (LooksLikeJpeg(head.data(), n))
    ok = ProbeJpeg(head.data(), n, w, h);
  else if (LooksLikePng(head.data(), n))
    ok = ProbePng(head.data(), n, w, h);
  if (!ok || w <= 0 || h <= 0 || !CheckImageSize(w, h).empty()) return false;
  width = static_cast<int32_t>(w);
  height = static_cast<int32_t>(h);
  return true;
}

}  // namespace tv
