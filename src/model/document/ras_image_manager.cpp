/*
 * TRasImageManager builds, copies and empties layer records and searches layer lists by size and
 * position. Pixels copied into a record always end as 24-bit bitmaps. The progress, completion and
 * wait-cursor reports go only to the callbacks that have been set. The list queries accept a null
 * list and treat it as empty.
 */
#include "model/document/ras_image_manager.h"

#include <cmath>
#include <limits>

#include "engine/average_color.h"
#include "engine/checked.h"
#include "engine/raster.h"
#include "model/io/paths.h"
#include "model/shell/app_info.h"

namespace tv {

TRasImageManager::TRasImageManager() : AppName(tv::AppName()), AppPath(tv::AppPath()) {}

// Resets every field to its default and gives the record fresh, empty image and mask bitmaps;
// visible, fully opaque, with no transparent colour.
void TRasImageManager::InitRasImage(TRasImage& rec) const {
  rec.Name.clear();
  rec.FileName.clear();
  rec.Left = rec.Top = rec.Width = rec.Height = 0;
  rec.Angle = 0;
  rec.Alpha = 255;
  rec.Reserved = 0;
  rec.TransparentColor = clNone;
  rec.AverageColor = {};
  rec.Visible = true;
  rec.Image = std::make_unique<Bitmap>();
  rec.Mask = std::make_unique<Bitmap>();
  rec.FileSize = 0;
}

std::unique_ptr<TRasImage> TRasImageManager::NewRasImage() const {
  return std::make_unique<TRasImage>();
}

namespace {

// A missing source empties the destination instead of leaving its old pixels, and the result is
// always converted to 24 bits.
void CopyPixels(const Bitmap* from, Bitmap& to) {
  if (from)
    to.Assign(*from);
  else
    to.Release();
  to.SetPixelFormat(PixelFormat::Bit24);
}

}  // namespace

// The height comes before the width in the parameters. The name is the base name of path, but
// FileName stays unset.
std::unique_ptr<TRasImage> TRasImageManager::CreateBlankImage(const std::string& path,
                                                              bool colourIsTransparent,
                                                              TColor colour, int32_t height,
                                                              int32_t width) const {
  auto rec = NewRasImage();
  rec->Name = FileBaseName(path);
  rec->Width = width;
  rec->Height = height;
  rec->Image->SetSize(width, height);
  FillBitmapColor(*rec->Image, colour);
  rec->TransparentColor = colourIsTransparent ? colour : clNone;
  return rec;
}

std::unique_ptr<TRasImage> TRasImageManager::CreateImageFromBitmap(const std::string& path,
                                                                   const Bitmap* bmp) const {
  // An empty bitmap gives no record, so callers must check for nullptr.
  if (IsEmptyBitmap(bmp)) return nullptr;
  // The blank fill would be overwritten at once: size the record directly.
  auto rec = NewRasImage();
  rec->Name = FileBaseName(path);
  // The size is read after the 24-bit conversion, so Width and Height match the stored picture.
  rec->Image->Assign(*bmp);
  rec->Image->SetPixelFormat(PixelFormat::Bit24);
  rec->FileName = path;
  GetAverageColor(*rec->Image, rec->AverageColor);
  rec->Width = rec->Image->Width();
  rec->Height = rec->Image->Height();
  return rec;
}

std::unique_ptr<TRasImage> TRasImageManager::DuplicateImage(const TRasImage& source) const {
  // An empty source yields nullptr instead of a blank copy.
  if (IsImageEmpty(source)) return nullptr;
  auto rec = NewRasImage();
  CopyImageProperties(source, *rec);
  CopyPixels(source.Image.get(), *rec->Image);
  CopyPixels(source.Mask.get(), *rec->Mask);
  return rec;
}

// Copies every field except the Image and Mask bitmaps; copying a record onto itself does nothing.
void TRasImageManager::CopyImageProperties(const TRasImage& s, TRasImage& d) const {
  if (&s == &d) return;
  d.Name = s.Name;
  d.FileName = s.FileName;
  d.Left = s.Left;
  d.Top = s.Top;
  d.Width = s.Width;
  d.Height = s.Height;
  d.Angle = s.Angle;
  d.Alpha = s.Alpha;
  d.Reserved = s.Reserved;
  d.TransparentColor = s.TransparentColor;
  d.AverageColor = s.AverageColor;
  d.Visible = s.Visible;
  d.FileSize = s.FileSize;
}

void TRasImageManager::CopyImage(const TRasImage& source, TRasImage& dest) const {
  if (IsImageEmpty(source)) return;
  AssignImage(source, dest);
}

void TRasImageManager::AssignImage(const TRasImage& source, TRasImage& dest) const {
  if (&source == &dest) return;
  CopyImageProperties(source, dest);
  if (!dest.Image) dest.Image = std::make_unique<Bitmap>();
  if (!dest.Mask) dest.Mask = std::make_unique<Bitmap>();
  // The copy is always visible, even when the source is hidden.
  dest.Visible = true;
  CopyPixels(source.Image.get(), *dest.Image);
  CopyPixels(source.Mask.get(), *dest.Mask);
}

void TRasImageManager::ClearImage(TRasImage& rec) const {
  // Frees the pixels but keeps the bitmap objects, unlike FreeImageBitmaps, which drops them.
  if (rec.Image) rec.Image->Release();
  if (rec.Mask) rec.Mask->Release();
}

void TRasImageManager::FreeImageBitmaps(TRasImage& rec) const {
  rec.Image.reset();
  rec.Mask.reset();
}

int TRasImageManager::AddImage(TRasImageList& list, std::unique_ptr<TRasImage> rec) const {
  list.push_back(std::move(rec));
  return static_cast<int>(list.size()) - 1;
}

void TRasImageManager::FreeImageList(TRasImageList& list) const {
  for (auto& rec : list)
    if (rec) FreeImageBitmaps(*rec);
  list.clear();
}

bool TRasImageManager::IsListEmpty(const TRasImageList* list) const {
  return list == nullptr || list->empty();
}

bool TRasImageManager::IsImageEmpty(const TRasImage& rec) const {
  return IsEmptyBitmap(rec.Image.get());
}

namespace {

int32_t ImageWidth(const TRasImage& r) { return r.Image ? r.Image->Width() : 0; }
int32_t ImageHeight(const TRasImage& r) { return r.Image ? r.Image->Height() : 0; }

}  // namespace

bool TRasImageManager::GetImageRect(const TRasImageList* list, int index, TRect& rect) const {
  if (IsListEmpty(list) || index < 0 || index >= static_cast<int>(list->size()) ||
      !(*list)[static_cast<size_t>(index)]) {
    // An invalid list, index or record still yields a 320 x 320 rectangle, with false.
    rect = {0, 0, 320, 320};
    return false;
  }
  rect = ImageRect(*(*list)[static_cast<size_t>(index)]);
  return true;
}

bool TRasImageManager::GetImagesBounds(const TRasImageList* list, TRect& rect) const {
  if (IsListEmpty(list)) return false;
  return LayersBounds(*list, rect);
}

PRasImage TRasImageManager::FindWidestImage(const TRasImageList* list, int32_t& width) const {
  width = 0;
  PRasImage best = nullptr;
  if (IsListEmpty(list)) return nullptr;
  for (const auto& rec : *list) {
    // The comparison is strict, so among equal widths the first record wins; when every width is 0
    // the result is nullptr.
    if (rec && ImageWidth(*rec) > width) {
      width = ImageWidth(*rec);
      best = rec.get();
    }
  }
  return best;
}

PRasImage TRasImageManager::FindTallestImage(const TRasImageList* list, int32_t& height) const {
  height = 0;
  PRasImage best = nullptr;
  if (IsListEmpty(list)) return nullptr;
  for (const auto& rec : *list) {
    if (rec && ImageHeight(*rec) > height) {
      height = ImageHeight(*rec);
      best = rec.get();
    }
  }
  return best;
}

bool TRasImageManager::ImageContainsPoint(const TRasImage& rec, TPoint p, TRect& rect) const {
  rect = ImageRect(rec);
  // Right and bottom are exclusive: a 10-pixel-wide rectangle at 0 contains x 0 to 9.
  return p.X >= rect.Left && p.X < rect.Right && p.Y >= rect.Top && p.Y < rect.Bottom;
}

int TRasImageManager::FindImageAt(const TRasImageList* list, TPoint p, bool& found) const {
  int result = -1;
  found = false;
  if (IsListEmpty(list)) return result;
  // Among the rectangles that contain the point, the one whose centre is nearest wins.
  double best = 2147483647.0;
  for (size_t i = 0; i < list->size(); ++i) {
    const auto& rec = (*list)[i];
    TRect r;
    if (!rec || !ImageContainsPoint(*rec, p, r)) continue;
    // Centre with truncating division, as integers.
    const int64_t cx = (int64_t{r.Left} + r.Right) / 2;
    const int64_t cy = (int64_t{r.Top} + r.Bottom) / 2;
    const double dx = static_cast<double>(p.X - cx), dy = static_cast<double>(p.Y - cy);
    const double d = std::sqrt(dx * dx + dy * dy);
    if (d < best) {  // ties keep the upper layer
      best = d;
      result = static_cast<int>(i);
      found = true;
    }
  }
  return result;
}

void TRasImageManager::ReportProgress(const std::string& caption, const std::string& mainText,
                                      const std::string& subText, uint8_t mainPos,
                                      uint8_t subPos) const {
  // Progress is reported only while ShowProgress is set and a handler exists.
  if (ShowProgress && OnProgress) OnProgress(caption, mainText, subText, mainPos, subPos);
}

void TRasImageManager::ReportCompleted(const std::string& text, int32_t elapsedMs) const {
  if (OnCompleted) OnCompleted(text, elapsedMs);
}

void TRasImageManager::SetWaitCursor(bool waiting) const {
  if (OnWaitCursor) OnWaitCursor(waiting);
}

}  // namespace tv
