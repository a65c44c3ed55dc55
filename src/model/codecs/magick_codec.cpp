#include "model/codecs/magick_codec.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "model/codecs/magick_library.h"
#include "model/codecs/picture_extras.h"
#include "model/io/decode_budget.h"
#include "model/io/image_limits.h"

namespace tv {

namespace {

struct Coder {
  const char* format;
  const char* extensions;  // space separated, lower case, no dot
};

// Truevision, Paintbrush, Photoshop, SGI, Photo-CD, icons, portable maps,
// metafiles, Dr. Halo, Alias/Wavefront, Sun, DIB, PICT, X pixmaps and
// bitmaps, Palm, WordPerfect graphics, WebP.
constexpr Coder kCoders[] = {
    {"TGA", "tga icb vda vst"},
    {"PCX", "pcx"},
    {"DCX", "dcx"},
    {"PSD", "psd"},
    {"SGI", "sgi rgb rgba bw"},
    {"PCD", "pcd"},
    {"PCDS", ""},
    {"ICO", "ico"},
    {"PNM", "pnm"},
    {"PBM", "pbm"},
    {"PGM", "pgm"},
    {"PPM", "ppm"},
    {"PAM", "pam"},
    {"WMF", "wmf"},
    {"CUT", "cut"},
    {"RLA", "rla"},
    {"SUN", "sun ras"},
    {"RAS", ""},
    {"DIB", "dib"},
    {"PICT", "pict pct pic"},
    {"XPM", "xpm"},
    {"XBM", "xbm"},
    {"PALM", "palm"},
    {"WPG", "wpg"},
    {"WEBP", "webp"},
    // Bitmaps have their own reader; this coder serves as a second opinion.
    {"BMP", ""},
};

bool Allowed(const std::string& format) {
  return std::any_of(std::begin(kCoders), std::end(kCoders),
                     [&](const Coder& c) { return format == c.format; });
}

// Reading a picture from memory must never reach the network or start a program.
MagickPassFail ConfirmAccess(const ConfirmAccessMode mode, const char*, ExceptionInfo*) {
  return mode == FileReadConfirmAccessMode || mode == FileWriteConfirmAccessMode ? MagickPass
                                                                                 : MagickFail;
}

// The library, initialised once; nullptr when it cannot be loaded.
const MagickLibrary* Initialise(std::string* why = nullptr) {
  const MagickLibrary* gm = OpenMagickLibrary(why);
  if (!gm) return nullptr;
  static std::once_flag once;
  std::call_once(once, [gm] {
    gm->Initialize(nullptr);
    gm->SetConfirmAccessHandler(ConfirmAccess);
    gm->SetResourceLimit(WidthResource, kMaxPixelWidth);
  });
  return gm;
}

inline uint8_t Round16(uint16_t v) {
  return static_cast<uint8_t>((uint32_t{v} * 255 + 32767) / 65535);
}

std::string ExceptionText(const ExceptionInfo& e) {
  std::string s = e.reason ? e.reason : "the picture cannot be read";
  if (e.description) s += std::string(" (") + e.description + ")";
  return s;
}

}  // namespace

std::string MagickFormatOf(const uint8_t* head, size_t n) {
  const MagickLibrary* gm = Initialise();
  if (!gm) return "";  // without the library no further format is known
  char format[MaxTextExtent] = "";
  ExceptionInfo e;
  gm->GetException(&e);
  gm->FileFormat(head, std::min<size_t>(n, 2048), format, sizeof format, &e);
  gm->DestroyException(&e);
  return Allowed(format) ? std::string(format) : std::string();
}

std::vector<std::string> MagickReadExtensions() {
  std::vector<std::string> out;
  const MagickLibrary* gm = Initialise();
  if (!gm) return out;
  for (const Coder& c : kCoders) {
    if (!*c.extensions) continue;
    // A coder the library was built without (WebP needs its own library)
    // reads nothing: its types are not offered.
    ExceptionInfo e;
    gm->GetException(&e);
    const MagickInfo* info = gm->Info(c.format, &e);
    gm->DestroyException(&e);
    if (!info || !info->decoder) continue;
    std::string list = c.extensions;
    for (size_t start = 0; start < list.size();) {
      const size_t space = list.find(' ', start);
      const size_t end = space == std::string::npos ? list.size() : space;
      if (end > start) out.push_back(list.substr(start, end - start));
      start = end + 1;
    }
  }
  return out;
}

std::string MagickFormatForExtension(const std::string& ext) {
  if (ext.size() < 2 || ext[0] != '.') return "";
  std::string word = " ";
  word.append(ext, 1, std::string::npos).append(" ");
  for (const Coder& c : kCoders) {
    std::string list = " ";
    list.append(c.extensions).append(" ");
    if (list.find(word) != std::string::npos) return c.format;
  }
  return "";
}

FileResult ReadWithMagick(const uint8_t* data, size_t size, const std::string& format, Bitmap& out,
                          const std::string& path, PictureExtras* extras) {
  auto fail = [&](const std::string& why) {
    out.Release();
    return FileResult::Fail(FileErrorText("Read picture", path, why));
  };
  if (!Allowed(format)) return fail("the format " + format + " is not read");
  std::string unavailable;
  const MagickLibrary* gm = Initialise(&unavailable);
  if (!gm) return fail(unavailable);
  gm->SetResourceLimit(PixelsResource, static_cast<magick_int64_t>(MaxImagePixels()));
  ImageInfo* info = gm->CloneInfo(nullptr);
  std::snprintf(info->magick, sizeof info->magick, "%s", format.c_str());
  // The prefix fixes the coder; the name part is never opened for a blob.
  std::snprintf(info->filename, sizeof info->filename, "%s:picture", format.c_str());
  ExceptionInfo e;
  gm->GetException(&e);
  Image* image = gm->BlobToImage(info, data, size, &e);
  std::string why;
  if (!image) {
    why = ExceptionText(e);
  } else if (why = ReservePicture(static_cast<int64_t>(image->columns),
                                  static_cast<int64_t>(image->rows));
             why.empty()) {
    try {
      out.SetPixelFormat(PixelFormat::Bit24);
      out.SetSize(static_cast<int32_t>(image->columns), static_cast<int32_t>(image->rows));
      // Rows as 16-bit samples, rounded to 8 here: the library's own 8-bit
      // export truncates (v / 257), which puts deep pictures one below.
      const bool alpha = extras && extras->wantAlpha && image->matte;
      const size_t channels = alpha ? 4 : 3;
      std::vector<uint16_t> row(static_cast<size_t>(image->columns) * channels);
      std::vector<uint8_t> alphaRow(alpha ? static_cast<size_t>(image->columns) : 0);
      AlphaCollector collect(extras ? extras->alpha : out, out.Width(), out.Height());
      for (int32_t y = 0; y < out.Height() && why.empty(); ++y) {
        if (gm->Dispatch(image, 0, y, image->columns, 1, alpha ? "BGRA" : "BGR", ShortPixel,
                         row.data(), &e) != MagickPass) {
          why = ExceptionText(e);
          break;
        }
        uint8_t* dst = out.ScanLine(y);
        for (size_t x = 0; x < static_cast<size_t>(out.Width()); ++x) {
          const uint16_t* p = row.data() + x * channels;
          for (size_t c = 0; c < 3; ++c) dst[3 * x + c] = Round16(p[c]);
          if (alpha) alphaRow[x] = Round16(p[3]);
        }
        if (alpha) why = collect.Row(y, alphaRow.data(), 1);
      }
      if (alpha && why.empty()) collect.Done();
    } catch (const std::bad_alloc&) {
      why = "not enough memory for the picture";
    }
  }
  if (image) gm->DestroyList(image);
  gm->DestroyInfo(info);
  gm->DestroyException(&e);
  if (why.empty()) return {};
  return fail(why);
}

}  // namespace tv
