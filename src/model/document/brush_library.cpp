#include "model/document/brush_library.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "engine/average_color.h"
#include "engine/transformer.h"
#include "model/codecs/jpeg_codec.h"
#include "model/codecs/jpeg_reduced.h"
#include "model/codecs/picture_probe.h"
#include "model/codecs/raster_manager.h"
#include "model/document/ras_image_manager.h"
#include "model/io/byte_source.h"
#include "model/io/decode_budget.h"
#include "model/io/text_case.h"
#include "model/shell/app_info.h"

namespace tv {

namespace {

std::string WithSlash(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

bool WritableFolder(const std::string& folder) {
  ForceFolder(folder);
  struct stat st;
  return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && access(folder.c_str(), W_OK) == 0;
}

// Takes the bitmap's pixels over (a folder picture is not copied first).
void FillBrushRecord(const TRasImageManager& m, TRasImage& rec, Bitmap&& bmp, const Bitmap* mask) {
  m.InitRasImage(rec);
  rec.Image->Swap(bmp);
  rec.Image->SetPixelFormat(PixelFormat::Bit24);
  if (mask && mask->HasPixels()) {
    rec.Mask->Assign(*mask);
    rec.Mask->SetPixelFormat(PixelFormat::Bit24);
  }
  LimitBrushSize(rec);
  GetAverageColor(*rec.Image, rec.AverageColor);
  rec.Width = rec.Image->Width();
  rec.Height = rec.Image->Height();
}

void FillBrushRecord(const TRasImageManager& m, TRasImage& rec, const Bitmap& bmp,
                     const Bitmap* mask) {
  Bitmap copy;
  copy.Assign(bmp);
  FillBrushRecord(m, rec, std::move(copy), mask);
}

// A folder picture whose header announces more than kMaxBrushPictureBytes:
// a JPEG is decoded at the smallest DCT scale that still leaves the brush
// size to the fit; other formats decode whole when the decode budget holds
// them. The fit to the brush size follows in FillBrushRecord.
FileResult LoadReducedPicture(const std::string& path, int32_t width, int32_t height, Bitmap& out) {
  std::vector<uint8_t> data;
  std::string why;
  if (!ReadWholeFile(path, data, why))
    return FileResult::Fail(FileErrorText("Load picture", path, why));
  DecodeBudgetScope budget;
  if (LooksLikeJpeg(data.data(), data.size()))
    return ReadJpegScaled(data.data(), data.size(), SmallestJpegScale(width, height, kMaxBrushSize),
                          out, path);
  return DecodeRaster(data.data(), data.size(), path, out);
}

}  // namespace

std::string BrushFolder() {
  if (!InstalledLayout()) {
    const std::string beside = AppPath() + "Brushes/";
    if (WritableFolder(beside)) return beside;
  }
  const std::string work = WorkFolder() + "Brushes/";
  ForceFolder(work);
  SeedFolderFrom(DataPath() + "Brushes/", work);
  return work;
}

Bitmap MakeBuiltInBrush() {
  Bitmap b(64, 64, PixelFormat::Bit24);
  const double r = b.Width() / 2.0;
  for (int32_t y = 0; y < b.Height(); ++y) {
    uint8_t* row = b.ScanLine(y);
    for (int32_t x = 0; x < b.Width(); ++x) {
      // Full inside, the rim's last pixel weighted by how far it reaches in.
      const double d = std::hypot(x + 0.5 - r, y + 0.5 - r);
      const auto g = static_cast<uint8_t>(std::lround(255.0 * std::clamp(r - d, 0.0, 1.0)));
      row[x * 3] = row[x * 3 + 1] = row[x * 3 + 2] = g;
    }
  }
  return b;
}

void LimitBitmapSize(Bitmap& bmp, int32_t maxSize) {
  if (!bmp.HasPixels() || maxSize <= 0) return;
  double factor = 0;
  if (bmp.Width() > maxSize)
    factor = static_cast<double>(maxSize) / bmp.Width();
  else if (bmp.Height() > maxSize)
    factor = static_cast<double>(maxSize) / bmp.Height();
  if (factor == 0) return;
  TRasTransformer().ScaleInPlace(&bmp, factor);
}

void LimitBrushSize(TRasImage& brush, int32_t maxSize) {
  if (brush.Image) LimitBitmapSize(*brush.Image, maxSize);
  if (brush.Mask) LimitBitmapSize(*brush.Mask, maxSize);
  if (brush.Image && brush.Image->HasPixels()) {
    brush.Width = brush.Image->Width();
    brush.Height = brush.Image->Height();
  }
}

bool AddBrush(const TRasImageManager& m, TRasImageList& brushes, const Bitmap* bmp,
              const std::string& path) {
  if (IsEmptyBitmap(bmp)) return false;
  auto rec = m.NewRasImage();
  FillBrushRecord(m, *rec, *bmp, nullptr);
  rec->FileName = path;
  rec->Name = FileBaseName(path);
  m.AddImage(brushes, std::move(rec));
  return true;
}

bool AddBrushWithMask(const TRasImageManager& m, TRasImageList& brushes, const Bitmap* bmp,
                      const Bitmap* mask, const std::string& name) {
  if (IsEmptyBitmap(bmp)) return false;
  auto rec = m.NewRasImage();
  FillBrushRecord(m, *rec, *bmp, mask);
  rec->Name = name;
  m.AddImage(brushes, std::move(rec));
  return true;
}

int FindBrushByName(const TRasImageList& brushes, const std::string& name) {
  for (size_t i = 0; i < brushes.size(); ++i)
    if (brushes[i] && SameText(brushes[i]->Name, name)) return static_cast<int>(i);
  return -1;
}

BrushLibrarySync::Stamp BrushLibrarySync::StampOf(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  return {static_cast<int64_t>(st.st_size),
          static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

void BrushLibrarySync::ReadFile(TRasImageManager& m, const std::string& file,
                                TRasImageList& brushes, std::string& error) {
  file_ = StampOf(file);
  unread_ = false;
  fileUids_.clear();
  if (file_.Size < 0) return;
  TRasImageList read;
  if (FileResult r = m.LoadRis(file, read); !r) {
    error = r.Message();
    unread_ = true;
  }
  for (auto& b : read) {
    fileUids_.insert(b->Uid);
    brushes.push_back(std::move(b));
  }
}

std::map<std::string, BrushLibrarySync::Stamp> BrushLibrarySync::ScanFolder(
    const TRasImageManager& m, const std::string& dir) const {
  std::vector<std::string> files;
  ListFolderFiles(dir, files);
  std::map<std::string, Stamp> found;
  for (const std::string& f : files) {
    // Projects, the library itself, its set-aside copy and half-written
    // temporary files are no pictures.
    const std::string name = FileNameOnly(f);
    if (!m.IsAcceptedFile(f) || name.rfind(kBrushLibraryFileName, 0) == 0 ||
        LowerExtension(f) == ".tmp")
      continue;
    const Stamp at = StampOf(f);
    if (at.Size >= 0) found.emplace(f, at);
  }
  return found;
}

bool BrushLibrarySync::AddPicture(const TRasImageManager& m, const std::string& path,
                                  const Stamp& at, TRasImageList& brushes) {
  Picture& p = pictures_[path];
  p = Picture{at};
  if (FindBrushByName(brushes, FileBaseName(path)) >= 0) return false;  // tried again later
  // Unchanged since its brush was made (the library file was read again):
  // that brush comes back instead of a second decode.
  if (const auto kept = kept_.find(path); kept != kept_.end() && kept->second.first == at) {
    p.Uid = kept->second.second->Uid;
    brushes.push_back(std::move(kept->second.second));
    kept_.erase(kept);
    return true;
  }
  // A brush keeps at most kMaxBrushSize pixels on a side, and the folder
  // is read unattended: a picture whose header announces far more is
  // decoded reduced. Smaller ones decode whole, as they always did, so
  // their brushes keep their pixels.
  int32_t w = 0, h = 0;
  Bitmap bmp;
  const bool large =
      ProbePictureSize(path, w, h) && uint64_t(w) * uint64_t(h) * 3 > kMaxBrushPictureBytes;
  if (!(large ? LoadReducedPicture(path, w, h, bmp) : LoadRaster(path, bmp)) ||
      IsEmptyBitmap(bmp)) {
    p.Unreadable = true;  // until the picture changes
    return false;
  }
  auto rec = m.NewRasImage();
  FillBrushRecord(m, *rec, std::move(bmp), nullptr);
  rec->FileName = path;
  rec->Name = FileBaseName(path);
  m.AddImage(brushes, std::move(rec));
  p.Uid = brushes.back()->Uid;
  return true;
}

BrushLibraryLoad BrushLibrarySync::Load(TRasImageManager& m, const std::string& folder,
                                        TRasImageList& brushes) {
  BrushLibraryLoad r;
  m.FreeImageList(brushes);
  brushes.clear();
  pictures_.clear();
  const std::string dir = WithSlash(folder);
  ReadFile(m, dir + kBrushLibraryFileName, brushes, r.Error);
  r.FromFile = file_.Size >= 0 && !unread_;
  for (const auto& [path, at] : ScanFolder(m, dir))
    if (AddPicture(m, path, at, brushes)) r.FromFolder = true;
  standIn_ = 0;
  if (brushes.empty()) {
    const Bitmap builtIn = MakeBuiltInBrush();
    AddBrush(m, brushes, &builtIn, kBuiltInBrushName);
    standIn_ = brushes.back()->Uid;
    r.BuiltIn = true;
  }
  const int preferred = FindBrushByName(brushes, kPreferredBrushName);
  r.Selected = preferred >= 0 ? preferred : 0;
  return r;
}

BrushLibrarySync::RefreshResult BrushLibrarySync::Refresh(TRasImageManager& m,
                                                          const std::string& folder,
                                                          TRasImageList& brushes) {
  RefreshResult r;
  bool brought = false;  // brushes arrived from the file or the folder
  const std::string dir = WithSlash(folder);
  const std::string file = dir + kBrushLibraryFileName;
  const auto indexOf = [&brushes](uint64_t uid) {
    for (size_t i = 0; i < brushes.size(); ++i)
      if (brushes[i]->Uid == uid) return static_cast<int>(i);
    return -1;
  };

  if (StampOf(file) != file_) {
    // The file's part is read again; the run's own brushes stay, after it,
    // and the pictures' brushes are set aside to come back unless changed.
    TRasImageList own, stale;
    for (auto& b : brushes) {
      if (IsFolderPicture(*b)) {
        for (const auto& [path, pic] : pictures_)
          if (pic.Uid == b->Uid) {
            kept_.emplace(path, std::make_pair(pic.At, std::move(b)));
            break;
          }
        if (b) stale.push_back(std::move(b));
      } else if (!fileUids_.count(b->Uid)) {
        own.push_back(std::move(b));
      } else {
        stale.push_back(std::move(b));
      }
    }
    m.FreeImageList(stale);
    brushes.clear();
    pictures_.clear();
    ReadFile(m, file, brushes, r.Error);
    brought = !brushes.empty();
    for (auto& b : own) brushes.push_back(std::move(b));
    for (const auto& [path, at] : ScanFolder(m, dir)) brought |= AddPicture(m, path, at, brushes);
    // Pictures gone, changed or now hidden by a file brush of their name.
    TRasImageList unused;
    for (auto& [path, kept] : kept_) unused.push_back(std::move(kept.second));
    kept_.clear();
    m.FreeImageList(unused);
    r.Changed = r.FileReread = true;
  } else {
    const std::map<std::string, Stamp> now = ScanFolder(m, dir);
    // Pictures that went away take their brushes with them.
    for (auto it = pictures_.begin(); it != pictures_.end();) {
      if (now.count(it->first)) {
        ++it;
        continue;
      }
      if (const int i = it->second.Uid ? indexOf(it->second.Uid) : -1; i >= 0) {
        brushes.erase(brushes.begin() + i);
        r.Changed = true;
      }
      it = pictures_.erase(it);
    }
    for (const auto& [path, at] : now) {
      const auto known = pictures_.find(path);
      if (known != pictures_.end() && known->second.At == at) {
        // Unchanged: only a picture whose name was taken may join now.
        if (known->second.Uid || known->second.Unreadable) continue;
        brought |= AddPicture(m, path, at, brushes);
        continue;
      }
      // New or changed. A changed picture's brush is replaced in its place.
      const int old =
          known != pictures_.end() && known->second.Uid ? indexOf(known->second.Uid) : -1;
      if (old >= 0) {
        auto previous = std::move(brushes[static_cast<size_t>(old)]);
        brushes.erase(brushes.begin() + old);
        r.Changed = true;
        if (AddPicture(m, path, at, brushes)) {
          brought = true;
          auto fresh = std::move(brushes.back());
          brushes.pop_back();
          brushes.insert(brushes.begin() + old, std::move(fresh));
        }
        continue;
      }
      brought |= AddPicture(m, path, at, brushes);
    }
  }
  r.Changed |= brought;
  if (const int i = standIn_ ? indexOf(standIn_) : -1; i < 0) {
    standIn_ = 0;
  } else if (brought && brushes.size() > 1) {
    brushes.erase(brushes.begin() + i);
    standIn_ = 0;
  }
  if (brushes.empty()) {
    const Bitmap builtIn = MakeBuiltInBrush();
    AddBrush(m, brushes, &builtIn, kBuiltInBrushName);
    standIn_ = brushes.back()->Uid;
    r.Changed = true;
  }
  return r;
}

FileResult BrushLibrarySync::Save(TRasImageManager& m, const std::string& folder,
                                  TRasImageList& brushes) {
  if (brushes.empty()) return {};
  const std::string dir = WithSlash(folder);
  const std::string file = dir + kBrushLibraryFileName;
  // The pictures step out of the list for the write and go back to their
  // places afterwards, whatever happens.
  struct Aside {
    TRasImageList& list;
    std::vector<std::pair<size_t, std::unique_ptr<TRasImage>>> out;
    ~Aside() {
      for (auto& [i, b] : out)
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(i), std::move(b));
    }
  } aside{brushes, {}};
  for (size_t i = 0; i < brushes.size(); ++i)
    if (IsFolderPicture(*brushes[i])) aside.out.emplace_back(i, std::move(brushes[i]));
  std::erase(brushes, nullptr);
  if (brushes.empty()) {
    // Nothing of our own to keep: every stored brush was deleted. The file
    // steps aside (a RIS file holds at least one record), so they do not
    // come back at the next start.
    if (StampOf(file).Size < 0 || std::rename(file.c_str(), (file + ".old").c_str()) == 0) {
      file_ = {};
      fileUids_.clear();
      return {};
    }
    return FileResult::Fail(
        FileErrorText("Save brush library", file, "the emptied library could not be set aside"));
  }
  ForceFolder(dir);
  struct stat st;
  if (unread_ && stat(file.c_str(), &st) == 0 &&
      std::rename(file.c_str(), (file + ".unread").c_str()) != 0)
    return FileResult::Fail(
        FileErrorText("Save brush library", file, "the unreadable library could not be set aside"));
  FileResult r = m.SaveRis(file, brushes, kBrushLibraryKind);
  if (r) {
    unread_ = false;
    standIn_ = 0;  // stored now, a brush like any other
    file_ = StampOf(file);
    fileUids_.clear();
    for (const auto& b : brushes) fileUids_.insert(b->Uid);
  }
  return r;
}

bool BrushLibrarySync::IsFolderPicture(const TRasImage& brush) const {
  for (const auto& [path, p] : pictures_)
    if (p.Uid != 0 && p.Uid == brush.Uid) return true;
  return false;
}

void BrushLibrarySync::Forget() {
  pictures_.clear();
  fileUids_.clear();
  standIn_ = 0;
}

BrushLibraryLoad LoadBrushLibrary(TRasImageManager& m, const std::string& folder,
                                  TRasImageList& brushes) {
  return BrushLibrarySync().Load(m, folder, brushes);
}

FileResult SaveBrushLibrary(TRasImageManager& m, const std::string& folder,
                            const TRasImageList& brushes, bool keepUnreadFile) {
  if (brushes.empty()) return {};
  const std::string dir = WithSlash(folder);
  ForceFolder(dir);
  const std::string file = dir + kBrushLibraryFileName;
  struct stat st;
  if (keepUnreadFile && stat(file.c_str(), &st) == 0 &&
      std::rename(file.c_str(), (file + ".unread").c_str()) != 0)
    return FileResult::Fail(
        FileErrorText("Save brush library", file, "the unreadable library could not be set aside"));
  return m.SaveRis(file, brushes, kBrushLibraryKind);
}

}  // namespace tv
