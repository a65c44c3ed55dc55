/*
 * Turns a RIS or RIZ project file into a small 24-bit bitmap. MakeProjectThumbnail first sniffs
 * the kind on a non-blocking descriptor. It then loads the layers through the image manager inside
 * a decode budget scope, and checks and reserves the canvas taken from the layers' bounds. Last,
 * it flattens the layers over the fill colour, frees them, and scales the picture with
 * ThumbnailSize and ShrinkByBlockMeans. ThumbnailDecodeBudget turns a setting in megabytes into a
 * byte budget capped by the general one.
 */
#include "thumbnailer/thumbnail.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/ras_image.h"
#include "model/document/flatten.h"
#include "model/document/ras_image_manager.h"
#include "model/io/decode_budget.h"
#include "model/io/file_status.h"
#include "model/io/image_limits.h"
#include "model/shell/app_info.h"

namespace tv {

namespace {

// Unknown when neither the first bytes nor the extension match; MakeProjectThumbnail refuses it.
enum class ProjectKind { Ris, Riz, Unknown };

// The RIS header starts with its identity's length and the identity; a RIZ
// file is a zip archive. Opened without blocking and checked on the open
// descriptor, so that a named pipe or a device (also one swapped in after a
// check by name) is refused instead of waited on.
FileResult SniffProject(const std::string& path, ProjectKind& kind) {
  const char* op = "Thumbnail";
  if (const std::string why = WhyNotReadableFile(path); !why.empty())
    return FileResult::Fail(FileErrorText(op, path, why));
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return FileResult::Fail(FileErrorText(op, path, std::strerror(errno)));
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return FileResult::Fail(FileErrorText(op, path, "it is a pipe, device or socket, not a file"));
  }
  // 18 bytes: the length byte 17 followed by the 17-character identity.
  uint8_t head[18] = {};
  const ssize_t n = ::read(fd, head, sizeof head);
  ::close(fd);
  kind = ProjectKind::Unknown;
  // The identity is compared case-insensitively. A short or failed read (n < 0) falls through to
  // the zip signature, then to the extension.
  if (n == static_cast<ssize_t>(sizeof head) && head[0] == 17 &&
      strncasecmp(reinterpret_cast<const char*>(head + 1), "RIS File Identity", 17) == 0)
    kind = ProjectKind::Ris;
  else if (n >= 4 && std::memcmp(head, "PK\3\4", 4) == 0)
    kind = ProjectKind::Riz;
  else if (const std::string ext = LowerExtension(path); ext == ".ris")
    kind = ProjectKind::Ris;
  else if (ext == ".riz")
    kind = ProjectKind::Riz;
  return {};
}

}  // namespace

void ThumbnailSize(int32_t width, int32_t height, int32_t size, int32_t& thumbWidth,
                   int32_t& thumbHeight) {
  thumbWidth = width;
  thumbHeight = height;
  const int32_t longer = std::max(width, height);
  // Example: 1000 x 500 with size 128 has longer 1000 > 128. Width becomes 128 and height
  // round(500 * 128 / 1000) = 64. A size of 0 or less keeps the original size.
  if (size <= 0 || longer <= size) return;
  const auto side = [&](int32_t other) {
    return std::max<int32_t>(1,
                             static_cast<int32_t>(std::nearbyint(double(other) * size / longer)));
  };
  // For a square picture the width takes size directly and side(height) also yields size.
  thumbWidth = width >= height ? size : side(width);
  thumbHeight = height > width ? size : side(height);
}

Bitmap ShrinkByBlockMeans(const Bitmap& source, int32_t width, int32_t height) {
  const int64_t sw = source.Width(), sh = source.Height();
  // Clamping keeps the destination no larger than the source, so each block holds at least one
  // pixel and n below is never 0.
  width = static_cast<int32_t>(std::clamp<int64_t>(width, 1, sw));
  height = static_cast<int32_t>(std::clamp<int64_t>(height, 1, sh));
  Bitmap out(width, height, PixelFormat::Bit24);
  // Column blocks are the same for every row: computed once.
  std::vector<int32_t> x0(width + 1);
  // Example: sw = 10 and width = 3 give x0 = 0, 3, 6, 10, so blocks of 3, 3 and 4 columns.
  for (int64_t x = 0; x <= width; ++x) x0[x] = static_cast<int32_t>(x * sw / width);
  std::vector<uint64_t> sums(static_cast<size_t>(width) * 3);
  for (int64_t y = 0; y < height; ++y) {
    // Rows are split by the same integer-division rule as the columns.
    const int64_t top = y * sh / height, bottom = (y + 1) * sh / height;
    std::fill(sums.begin(), sums.end(), 0);
    for (int64_t sy = top; sy < bottom; ++sy) {
      const uint8_t* row = source.ScanLine(static_cast<int32_t>(sy));
      for (int32_t x = 0; x < width; ++x)
        for (int32_t sx = x0[x]; sx < x0[x + 1]; ++sx)
          for (int c = 0; c < 3; ++c) sums[x * 3 + c] += row[sx * 3 + c];
    }
    uint8_t* dst = out.ScanLine(static_cast<int32_t>(y));
    for (int32_t x = 0; x < width; ++x) {
      const uint64_t n =
          static_cast<uint64_t>(x0[x + 1] - x0[x]) * static_cast<uint64_t>(bottom - top);
      for (int c = 0; c < 3; ++c)
        dst[x * 3 + c] = static_cast<uint8_t>((sums[x * 3 + c] + n / 2) / n);
    }
  }
  return out;
}

uint64_t ThumbnailDecodeBudget(int64_t settingMB) {
  // Out of range (0, negative, more than a terabyte): the default.
  if (settingMB <= 0 || settingMB >= (int64_t{1} << 20)) settingMB = kDefaultThumbnailBudgetMB;
  // The shift converts megabytes to bytes, e.g. 512 becomes 536870912, which is then capped by the
  // general budget.
  return std::min(static_cast<uint64_t>(settingMB) << 20, DefaultDecodeBudget());
}

FileResult MakeProjectThumbnail(TRasImageManager& manager, const std::string& path, int32_t size,
                                TColor fillColour, Bitmap& thumbnail) {
  const char* op = "Thumbnail";
  ProjectKind kind = ProjectKind::Unknown;
  if (FileResult r = SniffProject(path, kind); !r) return r;
  DecodeBudgetScope budget;
  TRasImageList layers;
  ScopedImageListFree freeLayers(manager, layers);
  FileResult read;
  switch (kind) {
    case ProjectKind::Ris:
      read = manager.LoadRis(path, layers);
      break;
    case ProjectKind::Riz:
      read = manager.LoadRiz(path, layers);
      break;
    case ProjectKind::Unknown:
      return FileResult::Fail(FileErrorText(op, path, "not a project file"));
  }
  if (!read) return read;
  TRect bounds{};
  if (!manager.GetImagesBounds(&layers, bounds))
    return FileResult::Fail(FileErrorText(op, path, "the project has no layers"));
  // Widening to int64 before subtracting keeps the difference from overflowing int32, and abs
  // accepts bounds given in either order.
  const int64_t width = std::abs(int64_t{bounds.Right} - bounds.Left);
  const int64_t height = std::abs(int64_t{bounds.Bottom} - bounds.Top);
  if (const std::string why = CheckImageSize(width, height); !why.empty())
    return FileResult::Fail(FileErrorText(op, path, "the work canvas is too large: " + why));
  // The canvas is checked and then reserved before FlattenLayers allocates it.
  if (const std::string why = ReservePicture(width, height); !why.empty())
    return FileResult::Fail(FileErrorText(op, path, "the work canvas is too large: " + why));
  Bitmap picture;
  if (!FlattenLayers(&picture, &layers, static_cast<int32_t>(width), static_cast<int32_t>(height),
                     fillColour, false))
    return FileResult::Fail(FileErrorText(op, path, "the project has no layers to show"));
  manager.FreeImageList(layers);  // the picture is all that is needed now
  int32_t tw = 0, th = 0;
  ThumbnailSize(picture.Width(), picture.Height(), size, tw, th);
  thumbnail = ShrinkByBlockMeans(picture, tw, th);
  return {};
}

}  // namespace tv
