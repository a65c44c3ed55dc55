// The RIS project file: a 280-byte header, one 552-byte record per layer,
// then each layer's image and mask as embedded 24-bit BMP streams. Rows move
// between the file and the layer bitmaps as blocks (vectored positional
// I/O); no layer is ever copied in memory.
#include "model/project/ris_file.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <map>
#include <vector>

#include "model/codecs/bmp_codec.h"
#include "model/document/ras_image_manager.h"
#include "model/io/atomic_file.h"
#include "model/io/byte_order.h"
#include "model/io/decode_budget.h"
#include "model/io/file_status.h"
#include "model/io/paths.h"
#include "model/io/stopwatch.h"
#include "model/project/ras_image_record.h"
#include "model/shell/app_info.h"

namespace tv {

namespace {

// The header starts with this text as a length-prefixed string at offset 0. The fields that follow
// start at offset 256.
constexpr char kIdentity[] = "RIS File Identity";
constexpr size_t kIdentityLength = sizeof kIdentity - 1;
constexpr size_t kRisHeaderSize = 280;
constexpr int32_t kRisVersion = 1;
constexpr char kSaveTitle[] = "Saving RIS/RIZ File";
constexpr char kLoadTitle[] = "Loading RIS/RIZ File";

// (i + 1) / count * 100, rounded to the nearest integer, halves to even.
uint8_t Percent(uint64_t i, uint64_t count) {
  const uint64_t num = (i + 1) * 100;
  uint64_t q = num / count;
  const uint64_t twice = 2 * (num % count);
  if (twice > count || (twice == count && (q & 1))) ++q;
  return static_cast<uint8_t>(q);
}

// The 32 spare bytes cover a formatted int. snprintf truncates rather than overruns if the text is
// longer.
std::string Format(const char* pattern, const std::string& a) {
  std::vector<char> buf(std::strlen(pattern) + a.size() + 32);
  std::snprintf(buf.data(), buf.size(), pattern, a.c_str());
  return buf.data();
}
std::string Format(const char* pattern, int n, const std::string& a) {
  std::vector<char> buf(std::strlen(pattern) + a.size() + 32);
  std::snprintf(buf.data(), buf.size(), pattern, n, a.c_str());
  return buf.data();
}

// If the path cannot be made absolute, it is returned unchanged.
std::string FullPath(const std::string& path) {
  std::error_code ec;
  const auto p = std::filesystem::absolute(path, ec);
  return ec ? path : p.lexically_normal().string();
}

bool HasPixels(const std::unique_ptr<Bitmap>& b) { return !IsEmptyBitmap(b.get()); }

// Clears Busy on every way out.
struct BusyScope {
  explicit BusyScope(bool& flag) : flag_(flag) { flag_ = true; }
  ~BusyScope() { flag_ = false; }
  bool& flag_;
};

}  // namespace

FileResult WriteRisTo(TRasImageManager& m, int fd, const std::string& full,
                      const TRasImageList& list, uint8_t kind) {
  const char* op = "Save RIS file";
  // Every stream's size is known in advance, so the header and records are
  // written once with their final offsets; the streams follow in list order.
  const size_t n = list.size();
  // One zeroed buffer holds the header and every record, so all bytes the code does not set are
  // written as 0.
  std::vector<uint8_t> head(kRisHeaderSize + n * kRasImageRecordSize, 0);
  std::vector<int64_t> imageAt(n, 0), maskAt(n, 0);
  // Streams start right after the records. Example: with 2 layers the first stream lands at 280 +
  // 2 × 552 = 1384.
  int64_t pos = static_cast<int64_t>(head.size());
  for (size_t i = 0; i < n; ++i) {
    const TRasImage* layer = list[i].get();
    // A missing layer or an empty bitmap keeps offset 0. The reader treats offset 0 as no stream,
    // and no real stream can start there.
    if (layer && HasPixels(layer->Image)) {
      imageAt[i] = pos;
      pos += static_cast<int64_t>(BmpStreamSize(*layer->Image));
    }
    if (layer && HasPixels(layer->Mask)) {
      maskAt[i] = pos;
      pos += static_cast<int64_t>(BmpStreamSize(*layer->Mask));
    }
    // The summing stops once the total passes the 32-bit offset range, because no larger file can
    // be written.
    if (pos > INT32_MAX) break;
  }
  if (pos > INT32_MAX)
    return FileResult::Fail(
        FileErrorText(op, full, "the project needs more than 2 GB, the most a RIS file can hold"));
  // Header layout: identity, then version at 256, total file size at 260, header and record
  // strides at 264 and 268, layer count at 272, and kind at 276.
  head[0] = static_cast<uint8_t>(kIdentityLength);
  std::memcpy(head.data() + 1, kIdentity, kIdentityLength);
  PutLEI32(head.data() + 256, kRisVersion);
  PutLEI32(head.data() + 260, static_cast<int32_t>(pos));
  PutLEI32(head.data() + 264, static_cast<int32_t>(kRisHeaderSize));
  PutLEI32(head.data() + 268, static_cast<int32_t>(kRasImageRecordSize));
  PutLEI32(head.data() + 272, static_cast<int32_t>(n));
  head[276] = kind;
  for (size_t i = 0; i < n; ++i) {
    // A null entry still gets a record, with default fields and both references 0.
    static const TRasImage kEmpty;
    const TRasImage& layer = list[i] ? *list[i] : kEmpty;
    SerializeRasImage(layer, static_cast<int32_t>(imageAt[i]), static_cast<int32_t>(maskAt[i]),
                      head.data() + kRisHeaderSize + i * kRasImageRecordSize);
  }
  FileResult result;
  // If the header write fails, result is false and the stream loop below never runs.
  if (!WriteAllAt(fd, 0, head.data(), head.size()))
    result = FileResult::Fail(FileErrorText(op, full, std::strerror(errno)));
  const std::string fileName = FileNameOnly(full);
  for (size_t i = 0; i < n && result; ++i) {
    const TRasImage* layer = list[i].get();
    const uint8_t pct = Percent(i, n);
    m.ReportProgress(kSaveTitle, Format("Saving [ %s ] ...", fileName),
                     Format("%d%% - %s", pct, layer ? layer->Name : std::string()), 100, pct);
    // A nonzero offset implies the layer is non-null and has pixels, so the dereference holds.
    if (imageAt[i]) result = WriteBmp(fd, static_cast<uint64_t>(imageAt[i]), *layer->Image, full);
    if (result && maskAt[i])
      result = WriteBmp(fd, static_cast<uint64_t>(maskAt[i]), *layer->Mask, full);
  }
  return result;
}

FileResult TRasImageManager::SaveRis(const std::string& path, const TRasImageList& list,
                                     uint8_t kind) {
  const char* op = "Save RIS file";
  // An empty list is refused before any file or folder is touched.
  if (list.empty()) return FileResult::Fail(FileErrorText(op, path, "the project has no layers"));
  const Stopwatch timer;
  const std::string full = FullPath(path);
  ForceFolder(FolderOf(full));
  WaitCursorScope cursor(*this);
  FileResult result;
  // The project is written through AtomicFile. Only a successful Commit makes the file whole at
  // `full`.
  AtomicFile file(full);
  if (!file.Open()) {
    result = FileResult::Fail(FileErrorText(op, full, file.ErrorText()));
  } else {
    result = WriteRisTo(*this, fileno(file.Stream()), full, list, kind);
    if (result && !file.Commit())
      result = FileResult::Fail(FileErrorText(op, full, file.ErrorText()));
  }
  // Completion is reported on failure as well as on success.
  ReportCompleted(Format("%s Completed.", kSaveTitle), timer.ElapsedMs());
  return result;
}

namespace {

// Passes reads through and remembers how far they reached, so that the
// bytes one stream's decode used are known afterwards.
class ReachSource final : public ByteSource {
 public:
  explicit ReachSource(ByteSource& inner) : inner_(inner) {}
  uint64_t Size() const override { return inner_.Size(); }
  bool ReadAt(uint64_t offset, void* dst, size_t n) override {
    Note(offset, n);
    return inner_.ReadAt(offset, dst, n);
  }
  bool ReadSpansAt(uint64_t offset, uint8_t* const* dst, size_t count, size_t n) override {
    // If count × n would overflow 64 bits, the span read is not noted.
    Note(offset, count && n && count <= UINT64_MAX / n ? uint64_t(count) * n : 0);
    return inner_.ReadSpansAt(offset, dst, count, n);
  }
  void Restart() { end_ = 0; }
  uint64_t End() const { return end_; }

 private:
  void Note(uint64_t offset, uint64_t n) {
    // A read whose end would overflow is not noted.
    if (n && offset <= UINT64_MAX - n) end_ = std::max(end_, offset + n);
  }
  ByteSource& inner_;
  uint64_t end_ = 0;
};

// Reads the layers of an open RIS file into the list; stops at the first
// damage with the layers read so far kept.
class RisReader {
 public:
  RisReader(TRasImageManager& m, ByteSource& src, const std::string& path, TRasImageList& list)
      : m_(m), src_(src), path_(path), list_(list) {}

  FileResult Run() {
    uint8_t hdr[kRisHeaderSize];
    // The header is read at its known 280-byte size. Bytes a larger stride puts after it are
    // skipped through headerSize.
    if (!src_.ReadAt(0, hdr, sizeof hdr)) return Fail("the file is too short to be a RIS file");
    if (hdr[0] != kIdentityLength ||
        strncasecmp(reinterpret_cast<const char*>(hdr + 1), kIdentity, kIdentityLength) != 0)
      return Fail("the file is not a RIS file (no \"RIS File Identity\")");
    // Other writers may use larger headers and records: both are strides.
    const int32_t headerSize = GetLEI32(hdr + 264);
    const int32_t recordSize = GetLEI32(hdr + 268);
    const int32_t count = GetLEI32(hdr + 272);
    if (headerSize < static_cast<int32_t>(kRisHeaderSize))
      return Fail("header size " + std::to_string(headerSize) + " is below 280");
    if (recordSize < static_cast<int32_t>(kRasImageRecordSize))
      return Fail("record size " + std::to_string(recordSize) + " is below 552");
    if (count < 0) return Fail("negative layer count " + std::to_string(count));
    // Streams live after the records; an offset before that end is damage.
    const uint64_t recordsEnd = uint64_t(headerSize) + uint64_t(count) * uint64_t(recordSize);
    const std::string fileName = FileNameOnly(path_);

    for (int32_t i = 0; i < count; ++i) {
      const uint64_t at = uint64_t(headerSize) + uint64_t(i) * uint64_t(recordSize);
      uint8_t rec[kRasImageRecordSize];
      // The full stride must lie inside the source. Only its first 552 bytes are read, so any
      // extra fields from a larger record are ignored.
      if (!src_.Contains(at, uint64_t(recordSize)) || !src_.ReadAt(at, rec, sizeof rec))
        return Fail("record " + std::to_string(i + 1) + " of " + std::to_string(count) +
                    " lies past the end of the file");
      auto layer = m_.NewRasImage();
      const RasImageRefs refs = DeserializeRasImage(rec, sizeof rec, *layer);
      const uint8_t pct = Percent(uint64_t(i), uint64_t(count));
      m_.ReportProgress(kLoadTitle, Format("Loading [ %s ] ...", fileName),
                        Format("%d%% - %s", pct, layer->Name), 100, pct);
      // A record without an image adds no layer; its mask is skipped too.
      if (refs.Image != 0) {
        // The image is decoded into the new layer before the layer joins the list. A bad image
        // therefore adds nothing.
        if (FileResult r = ReadStream(refs.Image, recordsEnd, *layer->Image, i, "image"); !r)
          return r;
        // A layer whose far edge lies beyond the coordinate range could be
        // neither drawn nor measured.
        if (int64_t{layer->Left} + layer->Image->Width() > INT32_MAX ||
            int64_t{layer->Top} + layer->Image->Height() > INT32_MAX)
          return Fail("layer " + std::to_string(i + 1) + " lies outside the coordinate range (at " +
                      std::to_string(layer->Left) + ", " + std::to_string(layer->Top) + ")");
        // The layer has been moved here, so its mask is reached through list_.back().
        m_.AddImage(list_, std::move(layer));
        if (refs.Mask != 0) {
          if (FileResult r = ReadStream(refs.Mask, recordsEnd, *list_.back()->Mask, i, "mask"); !r)
            return r;
        }
      }
      // Busy is checked after each record. If it turns false while reading, the read ends as a
      // failure, and the layers already added stay in the list.
      if (!m_.Busy) return Fail("the read was stopped");
      // The list change is announced at records 0, 30, 60 and so on.
      if (i % 30 == 0 && m_.OnListChanged) m_.OnListChanged(list_, static_cast<int>(list_.size()));
    }
    return {};
  }

 private:
  FileResult Fail(const std::string& detail) const {
    return FileResult::Fail(FileErrorText("Load RIS file", path_, detail));
  }

  FileResult ReadStream(int32_t offset, uint64_t recordsEnd, Bitmap& into, int32_t i,
                        const char* which) {
    const std::string where = "layer " + std::to_string(i + 1) + " " + which;
    // A stream offset must lie at or past the end of all records. Example: with 2 records of 552
    // bytes, offsets below 1384 fail.
    if (offset < 0 || uint64_t(offset) < recordsEnd)
      return Fail(where + " offset " + std::to_string(offset) +
                  " points into the header or records");
    if (uint64_t(offset) >= src_.Size())
      return Fail(where + " offset " + std::to_string(offset) + " lies past the end of the file");
    // Every stream is written once, for one record: a stream that starts
    // inside, or reaches into, one already read is shared, and sharing lets
    // a file of a few kilobytes decode to gigabytes.
    const uint64_t start = uint64_t(offset);
    // The first check asks only whether the stream's first byte lies inside an earlier stream. The
    // full range is unknown until the decode has run.
    if (Overlaps(start, start + 1))
      return Fail(where + " offset " + std::to_string(offset) +
                  " points into the data of an earlier layer");
    reach_.Restart();
    // The decode goes through reach_, so the last byte it touched is known once it returns.
    if (FileResult r = ReadBmp(reach_, start, into, path_ + " (" + where + ")"); !r) return r;
    // The range spans at least one byte, so even a stream that read nothing still claims its
    // start.
    const uint64_t end = std::max(reach_.End(), start + 1);
    if (Overlaps(start, end))
      return Fail(where + " at offset " + std::to_string(offset) +
                  " shares its data with an earlier layer");
    // The range is recorded only after it has passed both checks.
    read_.emplace(start, end);
    return {};
  }

  // Whether [start, end) meets a stream read before.
  bool Overlaps(uint64_t start, uint64_t end) const {
    auto next = read_.lower_bound(start);
    if (next != read_.end() && next->first < end) return true;
    return next != read_.begin() && std::prev(next)->second > start;
  }

  TRasImageManager& m_;
  ByteSource& src_;
  const std::string& path_;
  TRasImageList& list_;
  // src_ is declared before reach_, so it is already bound when reach_ is built from it.
  ReachSource reach_{src_};
  std::map<uint64_t, uint64_t> read_;  // the byte ranges of the streams read: start -> end
};

}  // namespace

FileResult ReadRisLayers(TRasImageManager& m, ByteSource& src, const std::string& path,
                         TRasImageList& list) {
  return RisReader(m, src, path, list).Run();
}

FileResult TRasImageManager::LoadRis(const std::string& path, TRasImageList& list) {
  const std::string full = FullPath(path);
  return LoadRisAs(full, full, list);
}

// `file` is what is opened. `shownAs` is the name used in messages and progress, so a temporary
// file can appear under the archive's name.
FileResult TRasImageManager::LoadRisAs(const std::string& file, const std::string& shownAs,
                                       TRasImageList& list) {
  const char* op = "Load RIS file";
  // Readability is checked before Busy, so a file that cannot be read fails without ever setting
  // Busy.
  if (const std::string why = WhyNotReadableFile(file); !why.empty())
    return FileResult::Fail(FileErrorText(op, shownAs, why));
  // Only one read runs at a time. A second call while Busy is set is refused.
  if (Busy)
    return FileResult::Fail(
        FileErrorText(op, shownAs, "another project read or folder import is running"));
  const Stopwatch timer;
  WaitCursorScope cursor(*this);
  BusyScope busy(Busy);
  DecodeBudgetScope budget;
  std::string why;
  const int fd = OpenPlainFile(file, why);
  if (fd < 0) return FileResult::Fail(FileErrorText(op, shownAs, why));
  FileResult result;
  struct stat st;
  if (fstat(fd, &st) != 0) {
    result = FileResult::Fail(FileErrorText(op, shownAs, std::strerror(errno)));
  } else {
    FileSource src(fd, static_cast<uint64_t>(st.st_size));
    result = ReadRisLayers(*this, src, shownAs, list);
  }
  // On success Busy is cleared before the completion report, so the report already sees it false.
  // On failure BusyScope clears it when the method returns.
  if (result) {
    Busy = false;
    ReportCompleted(Format("%s Completed.", kLoadTitle), timer.ElapsedMs());
  }
  ::close(fd);
  return result;
}

FileResult TRasImageManager::LoadProject(const std::string& path, TRasImageList& list) {
  // The extension is compared lower-cased, so ".RIS" dispatches like ".ris".
  const std::string ext = LowerExtension(path);
  if (ext == ".ris") return LoadRis(path, list);
  if (ext == ".riz") return LoadRiz(path, list);
  return FileResult::Fail(FileErrorText("Load project", path, "not a .ris or .riz file"));
}

FileResult TRasImageManager::SaveProject(const std::string& path, const TRasImageList& list) {
  const std::string ext = LowerExtension(path);
  // Saving through SaveProject always writes kind 0.
  if (ext == ".ris") return SaveRis(path, list, 0);
  if (ext == ".riz") return SaveRiz(path, list, 0);
  return FileResult::Fail(FileErrorText("Save project", path, "not a .ris or .riz file"));
}

// Each of these boolean forms passes its FileResult through KeepResult together with LastError.
bool TRasImageManager::SaveRisFile(const std::string& path, const TRasImageList& list,
                                   uint8_t kind) {
  return KeepResult(LastError, SaveRis(path, list, kind));
}
bool TRasImageManager::LoadRisFile(const std::string& path, TRasImageList& list) {
  return KeepResult(LastError, LoadRis(path, list));
}
bool TRasImageManager::LoadProjectFile(const std::string& path, TRasImageList& list) {
  return KeepResult(LastError, LoadProject(path, list));
}
bool TRasImageManager::SaveProjectFile(const std::string& path, const TRasImageList& list) {
  return KeepResult(LastError, SaveProject(path, list));
}
bool TRasImageManager::SaveRizFile(const std::string& path, const TRasImageList& list,
                                   uint8_t kind) {
  return KeepResult(LastError, SaveRiz(path, list, kind));
}
bool TRasImageManager::LoadRizFile(const std::string& path, TRasImageList& list) {
  return KeepResult(LastError, LoadRiz(path, list));
}

}  // namespace tv
