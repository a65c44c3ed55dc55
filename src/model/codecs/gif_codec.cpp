/*
 * Decodes the first frame of a GIF held in memory, and encodes a 24-bit bitmap as a single-frame
 * GIF, both through giflib's callback interface. ReadGif opens the library on a MemoryCursor that
 * ReadData pulls from. DecodeFirstFrame walks the records up to the first image descriptor, noting
 * the transparent index from graphic control extensions, then paints the frame over a logical
 * screen filled with the background colour. When alpha is wanted, it also builds a seen mask that
 * AlphaCollector turns into the alpha bitmap. WriteGif quantises to at most 256 colours, pads the
 * palette to a power of two, and writes one screen and one image through WriteData.
 */
#include "model/codecs/gif_codec.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <unordered_map>
#include <vector>

#include "engine/colour_quantiser.h"
#include "model/codecs/picture_extras.h"
#include "model/io/byte_source.h"
#include "model/io/decode_budget.h"
#include "model/io/image_limits.h"

namespace tv {

namespace {

// A negative request reads nothing; the return is the count the cursor delivered, which is short
// at the end of the data.
int ReadData(GifFileType* gif, GifByteType* dst, int n) {
  return static_cast<int>(
      static_cast<MemoryCursor*>(gif->UserData)->Read(dst, n < 0 ? 0 : static_cast<size_t>(n)));
}

int WriteData(GifFileType* gif, const GifByteType* src, int n) {
  return static_cast<int>(
      std::fwrite(src, 1, static_cast<size_t>(n), static_cast<FILE*>(gif->UserData)));
}

// GifErrorString gives null for codes it does not know, hence the fallback text.
std::string GifError(int code) {
  const char* s = GifErrorString(code);
  return s ? s : "damaged GIF data";
}

FileResult Fail(const char* op, const std::string& path, const std::string& why) {
  return FileResult::Fail(FileErrorText(op, path, why));
}

// Row order of an interlaced frame: four passes.
std::vector<int32_t> RowOrder(int32_t h, bool interlaced) {
  // Example for h = 10, interlaced: pass 0 gives 0, 8; pass 1 gives 4; pass 2 gives 2, 6; pass 3
  // gives 1, 3, 5, 7, 9, which makes ten rows.
  std::vector<int32_t> order;
  order.reserve(static_cast<size_t>(h));
  if (!interlaced) {
    for (int32_t y = 0; y < h; ++y) order.push_back(y);
    return order;
  }
  static const int32_t start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
  for (int p = 0; p < 4; ++p)
    for (int32_t y = start[p]; y < h; y += step[p]) order.push_back(y);
  return order;
}

// The frame's transparent index from a graphic control extension (4 bytes:
// flags, delay, index), -1 when none.
int TransparentIndex(const GifByteType* ext) {
  // ext[0] is the block length; bit 0 of the flags says the index in ext[4] is meaningful.
  if (!ext || ext[0] < 4 || !(ext[1] & 1)) return -1;
  return ext[4];
}

// Alpha of the logical screen: where the frame shows its transparent index,
// and the screen outside the frame, nothing is seen.
std::string CollectAlpha(const std::vector<uint8_t>& seen, int32_t w, int32_t h, Bitmap& alpha) {
  // Each row of the mask starts at y * w in `seen`; the first non-empty text from Row stops the
  // collection.
  AlphaCollector collect(alpha, w, h);
  for (int32_t y = 0; y < h; ++y)
    if (std::string why = collect.Row(y, seen.data() + static_cast<size_t>(y) * w, 1); !why.empty())
      return why;
  collect.Done();
  return "";
}

FileResult DecodeFirstFrame(GifFileType* gif, Bitmap& out, const std::string& path,
                            PictureExtras* extras) {
  const char* op = "Read GIF";
  int transparent = -1;
  GifRecordType type;
  // Each graphic control extension overwrites `transparent`, so the last one before the image is
  // the one that counts.
  do {
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) return Fail(op, path, GifError(gif->Error));
    if (type == EXTENSION_RECORD_TYPE) {
      int code;
      GifByteType* ext = nullptr;
      if (DGifGetExtension(gif, &code, &ext) == GIF_ERROR)
        return Fail(op, path, GifError(gif->Error));
      if (code == GRAPHICS_EXT_FUNC_CODE) transparent = TransparentIndex(ext);
      // Drains the extension's remaining sub-blocks; ext becomes null after the last one.
      while (ext) {
        if (DGifGetExtensionNext(gif, &ext) == GIF_ERROR)
          return Fail(op, path, GifError(gif->Error));
      }
    } else if (type == TERMINATE_RECORD_TYPE) {
      return Fail(op, path, "the file holds no picture");
    }
  } while (type != IMAGE_DESC_RECORD_TYPE);
  if (DGifGetImageDesc(gif) == GIF_ERROR) return Fail(op, path, GifError(gif->Error));

  const GifImageDesc& d = gif->Image;
  // A local colour table takes precedence over the global one.
  const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
  if (!map || map->ColorCount <= 0) return Fail(op, path, "the picture has no colour table");
  if (d.Width <= 0 || d.Height <= 0) return Fail(op, path, "the frame has no pixels");
  // The picture is the logical screen, grown to hold the frame when it lies outside.
  const int64_t w = std::max<int64_t>(gif->SWidth, int64_t{d.Left} + d.Width);
  // The sums are done in 64 bits so Left + Width cannot overflow; for example, a 100 x 80 screen
  // with a frame at left 90, 20 wide, gives w = 110.
  const int64_t h = std::max<int64_t>(gif->SHeight, int64_t{d.Top} + d.Height);
  if (const std::string why = ReservePicture(w, h); !why.empty()) return Fail(op, path, why);

  // Zeroed, so indices past the table's colour count paint black.
  uint8_t pal[256][3] = {};
  for (int i = 0; i < std::min(map->ColorCount, 256); ++i)
    pal[i][0] = map->Colors[i].Blue, pal[i][1] = map->Colors[i].Green,
    pal[i][2] = map->Colors[i].Red;
  uint8_t background[3] = {0, 0, 0};
  // The background index is only used when it lies inside the global table; otherwise the screen
  // stays black.
  if (gif->SColorMap && gif->SBackGroundColor < gif->SColorMap->ColorCount) {
    const GifColorType& c = gif->SColorMap->Colors[gif->SBackGroundColor];
    background[0] = c.Blue, background[1] = c.Green, background[2] = c.Red;
  }
  std::vector<GifPixelType> line;
  try {
    out.SetPixelFormat(PixelFormat::Bit24);
    out.SetSize(static_cast<int32_t>(w), static_cast<int32_t>(h));
    line.resize(static_cast<size_t>(d.Width));
  } catch (const std::bad_alloc&) {
    return Fail(op, path, "not enough memory for the picture");
  }
  // The whole screen, including any part the frame does not cover, starts as background.
  for (int32_t y = 0; y < out.Height(); ++y) {
    uint8_t* row = out.ScanLine(y);
    for (int32_t x = 0; x < out.Width(); ++x) std::memcpy(row + 3 * x, background, 3);
  }
  // Only a frame with a transparent colour has an alpha to hand over.
  const bool alpha = extras && extras->wantAlpha && transparent >= 0;
  std::vector<uint8_t> seen;
  if (alpha) {
    // The mask costs one byte per screen pixel, checked against the decode budget before
    // allocating.
    if (const std::string why = FitsDecodeBudget(static_cast<uint64_t>(w * h)); !why.empty())
      return Fail(op, path, why);
    try {
      // Pixels outside the frame keep 0 and so read as unseen.
      seen.assign(static_cast<size_t>(w * h), 0);
    } catch (const std::bad_alloc&) {
      return Fail(op, path, "not enough memory for the picture");
    }
  }
  // DGifGetLine delivers lines in file order; RowOrder gives the frame row each successive line
  // belongs to.
  for (const int32_t y : RowOrder(d.Height, d.Interlace)) {
    if (DGifGetLine(gif, line.data(), d.Width) == GIF_ERROR)
      return Fail(op, path, GifError(gif->Error));
    // The screen was grown to hold the frame, so Top + y and Left + x stay inside the bitmap.
    uint8_t* row = out.ScanLine(d.Top + y) + 3 * static_cast<size_t>(d.Left);
    // pal has 256 entries, so every byte index is in range.
    for (int32_t x = 0; x < d.Width; ++x)
      std::memcpy(row + 3 * x, pal[line[static_cast<size_t>(x)]], 3);
    if (alpha) {
      uint8_t* a = seen.data() + static_cast<size_t>(d.Top + y) * static_cast<size_t>(w) + d.Left;
      // 0 where the pixel shows the transparent index, 255 where it shows a colour.
      for (int32_t x = 0; x < d.Width; ++x)
        a[x] = line[static_cast<size_t>(x)] == transparent ? 0 : 255;
    }
  }
  if (alpha) {
    if (const std::string why =
            CollectAlpha(seen, static_cast<int32_t>(w), static_cast<int32_t>(h), extras->alpha);
        !why.empty())
      return Fail(op, path, why);
  }
  return {};
}

}  // namespace

bool LooksLikeGif(const uint8_t* head, size_t n) {
  // Both GIF signatures, 87a and 89a, are accepted.
  return n >= 6 && (std::memcmp(head, "GIF87a", 6) == 0 || std::memcmp(head, "GIF89a", 6) == 0);
}

FileResult ReadGif(const uint8_t* data, size_t size, Bitmap& out, const std::string& path,
                   PictureExtras* extras) {
  MemoryCursor in{data, size};
  int err = 0;
  GifFileType* gif = DGifOpen(&in, ReadData, &err);
  if (!gif) return Fail("Read GIF", path, GifError(err));
  FileResult r = DecodeFirstFrame(gif, out, path, extras);
  // The decoder is closed after success and failure alike; any error from closing is not looked
  // at.
  DGifCloseFile(gif, &err);
  if (!r) {
    // A failed read leaves no partial picture or alpha behind.
    out.Release();
    if (extras) extras->alpha.Release();
  }
  return r;
}

FileResult WriteGif(FILE* f, const Bitmap& src, const std::string& path, bool dither) {
  const char* op = "Write GIF";
  Bitmap converted;
  const Bitmap* b = &As24Bit(src, converted);
  if (!b->HasPixels()) return Fail(op, path, "the bitmap is empty");
  // GIF stores the screen's width and height in 16 bits.
  if (b->Width() > 65535 || b->Height() > 65535)
    return Fail(op, path, "the picture is too large for GIF");
  const size_t w = static_cast<size_t>(b->Width()), h = static_cast<size_t>(b->Height());

  QuantisedImage q = QuantiseColours(*b, 256);
  // A picture that fits the palette is written exactly, dithered or not.
  if (dither && !q.Exact) q.Indices = DiffuseToPalette(*b, q.Palette);
  std::vector<GifColorType> colours;
  for (const PixelBGR& c : q.Palette) colours.push_back({c.R, c.G, c.B});
  std::vector<uint8_t>& indices = q.Indices;
  // Smallest power of two holding the palette, at least 2 entries; 5 colours give bits = 3, and
  // the table is padded with black to 8 entries, since giflib accepts only power-of-two tables.
  int bits = 1;
  while ((1u << bits) < colours.size()) ++bits;
  colours.resize(size_t{1} << bits, GifColorType{0, 0, 0});
  ColorMapObject* map = GifMakeMapObject(1 << bits, colours.data());
  int err = 0;
  GifFileType* gif = EGifOpen(f, WriteData, &err);
  if (!gif || !map) {
    GifFreeMapObject(map);
    if (gif) EGifCloseFile(gif, &err);
    return Fail(op, path, GifError(err));
  }
  // Uses the global table only, background index 0, and one non-interlaced image covering the
  // whole screen.
  bool ok =
      EGifPutScreenDesc(gif, static_cast<int>(w), static_cast<int>(h), bits, 0, map) != GIF_ERROR &&
      EGifPutImageDesc(gif, 0, 0, static_cast<int>(w), static_cast<int>(h), false, nullptr) !=
          GIF_ERROR;
  for (size_t y = 0; ok && y < h; ++y)
    ok = EGifPutLine(gif, indices.data() + y * w, static_cast<int>(w)) != GIF_ERROR;
  // The code is taken before EGifCloseFile, which frees `gif`.
  const int code = gif->Error;
  GifFreeMapObject(map);
  if (EGifCloseFile(gif, &err) == GIF_ERROR) ok = false;
  // The stream's error flag also catches write failures that giflib did not report.
  if (ok && !std::ferror(f)) return {};
  return Fail(op, path, GifError(code ? code : err));
}

}  // namespace tv
