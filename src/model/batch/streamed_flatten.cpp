#include "model/batch/streamed_flatten.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "engine/painter.h"
#include "engine/parallel.h"
#include "model/batch/command_line_scan.h"
#include "model/batch/stream_plan.h"
#include "model/codecs/jpeg_codec.h"
#include "model/codecs/picture_extras.h"
#include "model/codecs/picture_row_writer.h"
#include "model/codecs/raster_manager.h"
#include "model/document/ras_image_manager.h"
#include "model/io/byte_source.h"
#include "model/io/decode_budget.h"
#include "model/io/image_limits.h"
#include "model/shell/app_info.h"

namespace tv {

namespace {

using cmdline::IsProjectExtension;

// Rows per band of the last layer: painted on one core while the other
// encodes the bands before it. A multiple of the JPEG writer's 16 rows.
constexpr int32_t kBandRows = 64;

// Emptied bitmaps whose buffers the next decode reuses: warm pages instead
// of fresh ones, which the kernel must clear first.
class BitmapPool {
 public:
  explicit BitmapPool(size_t keep) : keep_(keep) {}

  std::unique_ptr<Bitmap> Take(size_t bytes) {
    std::lock_guard lock(m_);
    if (free_.empty()) return std::make_unique<Bitmap>();
    // The smallest buffer that fits, else the largest (it grows once).
    size_t best = 0;
    for (size_t i = 1; i < free_.size(); ++i) {
      const bool fits = free_[i].bytes >= bytes, bestFits = free_[best].bytes >= bytes;
      if ((fits && (!bestFits || free_[i].bytes < free_[best].bytes)) ||
          (!fits && !bestFits && free_[i].bytes > free_[best].bytes))
        best = i;
    }
    std::unique_ptr<Bitmap> b = std::move(free_[best].bitmap);
    free_.erase(free_.begin() + static_cast<long>(best));
    return b;
  }

  void Give(std::unique_ptr<Bitmap> b) {
    if (!b) return;
    const size_t bytes = b->ByteSize();
    b->SetSize(0, 0);  // keeps the buffer
    std::lock_guard lock(m_);
    if (free_.size() < keep_) free_.push_back({std::move(b), bytes});
  }

 private:
  struct Entry {
    std::unique_ptr<Bitmap> bitmap;
    size_t bytes;
  };
  std::mutex m_;
  std::vector<Entry> free_;
  size_t keep_;
};

// One pass over the plan: decode, paint, and write the output.
class LayerStream {
 public:
  LayerStream(StreamPlan& plan, TRasImageManager& manager, TColor fill)
      : plan_(plan),
        manager_(manager),
        fill_(fill),
        pool_(static_cast<size_t>(WorkerCount()) + 1) {}

  // Paints every layer below the top one (index 0) and decodes the top one.
  void PaintAllButTheTop(int32_t width, int32_t height);
  // The canvas as painted so far.
  Bitmap& Canvas() { return canvas_; }
  ~LayerStream() { top_.reset(); }
  // Paints the top layer band by band while `writer` (when given) encodes
  // the finished bands; without a writer the layer is painted on all cores.
  // False when the top layer, decoded while the others were painted, failed
  // or came out at another size than its header said: the output is void.
  bool PaintTheTop(PictureRowWriter* writer);
  // Waits for the top layer's decode: false when it failed or came out at
  // another size than its header said.
  bool TopAsAssumed();
  // The top layer's decode as it really went, into its slot.
  void RecordTopDecode();
  // Masks of a layer that fell to it from failed layers below.
  void TakeInheritedMasks(size_t k);
  // Cuts the canvas to its top-left width x height: canvas pixel (x, y)
  // shows canvas point (x, y) at every canvas size.
  void CropCanvas(int32_t width, int32_t height);

 private:
  void Worker();
  void Decode(size_t k, std::vector<uint8_t>& file);
  void Paint(size_t k, TRasPainter& painter, const TRect* clip);
  void Release(size_t k);
  size_t NextToDecode(size_t k) const;
  // The top layer's decode on a thread of its own (an AheadThreads thread,
  // as band tasks wait for its rows), its rows published as they come, so
  // that the output's bands are painted and encoded while the rest of it is
  // decoded: only for a top layer no mask can fall onto.
  bool TopCanStream() const;
  void DecodeTop();
  bool TopRowsReady(int32_t canvasRowEnd) const;  // under topM_
  void JoinTop() {
    if (top_) top_->Join();
  }

  StreamPlan& plan_;
  TRasImageManager& manager_;
  TColor fill_;
  BitmapPool pool_;
  Bitmap canvas_;
  TViewRec view_;

  std::mutex m_;
  std::condition_variable cv_;
  std::vector<uint8_t> ready_;  // per slot: decoded (or nothing to decode)
  bool filled_ = false, filling_ = false, painting_ = false, abort_ = false;
  long nextPaint_ = -1;   // the lowest layer not painted yet
  long nextDecode_ = -1;  // the next layer to decode, bottom first
  size_t held_ = 0;       // decoded or decoding layers not painted yet
  size_t limit_ = 3;
  std::exception_ptr error_;

  std::optional<AheadThreads> top_;
  std::mutex topM_;  // also guards the band state of PaintTheTop
  std::condition_variable topCv_;
  bool topStreams_ = false, topDone_ = false, topOk_ = false;
  int32_t topRows_ = 0, topWidth_ = 0, topHeight_ = 0;
  std::string topFailure_;
};

bool LayerStream::TopCanStream() const {
  const StreamSlot& s = plan_.slots[0];
  if (!s.NeedsDecode() || !s.sized) return false;
  return std::none_of(plan_.masks.begin(), plan_.masks.end(),
                      [](const StreamMask& m) { return m.slotsBefore >= 1; });
}

void LayerStream::DecodeTop() {
  StreamSlot& s = plan_.slots[0];
  TRasImage& layer = *s.layer;
  std::vector<uint8_t> file;
  std::string why;
  FileResult r;
  if (!ReadWholeFile(s.path, file, why)) {
    r = FileResult::Fail(FileErrorText("Load picture", s.path, why));
  } else if (LooksLikeJpeg(file.data(), file.size())) {
    // The reader the content test picks for a JPEG, with its rows published.
    const JpegRowsDone published = [this](int32_t rows) {
      std::lock_guard lock(topM_);
      topRows_ = rows;
      topCv_.notify_all();
    };
    PictureExtras extras;
    r = ReadJpegRows(file.data(), file.size(), *layer.Image, s.path, &published, &extras);
    if (r) r = FinishPicture(extras, *layer.Image, nullptr, s.path);
  } else {
    Bitmap alpha;
    r = DecodeRaster(file.data(), file.size(), s.path, *layer.Image, &alpha);
    if (r) TakeAlphaMask(layer, alpha);
  }
  if (r) {
    layer.FileName = s.path;
    layer.FileSize = manager_.GetFileSize(s.path);
    layer.Name = FileBaseName(s.path);
    layer.Width = layer.Image->Width();
    layer.Height = layer.Image->Height();
  }
  std::lock_guard lock(topM_);
  topOk_ = r.Ok();
  topFailure_ = r.Message();
  topWidth_ = layer.Image->Width();
  topHeight_ = layer.Image->Height();
  if (topOk_) topRows_ = topHeight_;
  topDone_ = true;
  topCv_.notify_all();
}

bool LayerStream::TopRowsReady(int32_t canvasRowEnd) const {
  if (!topStreams_ || (topDone_ && topOk_)) return true;
  const StreamSlot& s = plan_.slots[0];
  const int32_t need = std::min(canvasRowEnd - s.layer->Top, s.height);
  return topRows_ >= need;
}

bool LayerStream::TopAsAssumed() {
  JoinTop();
  const StreamSlot& s = plan_.slots[0];
  return !topStreams_ || (topOk_ && topWidth_ == s.width && topHeight_ == s.height);
}

void LayerStream::RecordTopDecode() {
  JoinTop();
  StreamSlot& s = plan_.slots[0];
  if (topOk_) {
    s.decodedWidth = topWidth_;
    s.decodedHeight = topHeight_;
  } else {
    s.Fail(topFailure_);
  }
}

// The next slot to decode after slot k: decodes go from the bottom of the
// stack (the last index) up, so it is the nearest slot above k that needs one.
size_t LayerStream::NextToDecode(size_t k) const {
  for (size_t i = k; i-- > 0;)
    if (plan_.slots[i].NeedsDecode()) return i;
  return static_cast<size_t>(-1);
}

void LayerStream::PaintAllButTheTop(int32_t width, int32_t height) {
  const size_t n = plan_.slots.size();
  canvas_.SetPixelFormat(PixelFormat::Bit24);
  canvas_.SetSize(width, height);
  MakeIdentityView(view_, width, height);
  ready_.assign(n, 1);
  for (size_t i = 0; i < n; ++i)
    if (plan_.slots[i].NeedsDecode()) ready_[i] = 0;
  nextPaint_ = static_cast<long>(n) - 1;
  const size_t first = NextToDecode(n);
  nextDecode_ = first == static_cast<size_t>(-1) ? -1 : static_cast<long>(first);
  const int workers = WorkerCount();
  limit_ = static_cast<size_t>(workers) + 1;
  ParallelTasks(workers, [this](int) { Worker(); });
  if (error_) std::rethrow_exception(error_);
}

void LayerStream::Worker() {
  std::vector<uint8_t> file;  // the file's bytes; reused from one decode to the next
  TRasPainter painter;
  std::unique_lock lock(m_);
  for (;;) {
    if (abort_) return;
    try {
      if (!filled_ && !filling_) {
        filling_ = true;
        lock.unlock();
        painter.FillCanvas(canvas_, canvas_.Width(), canvas_.Height(), fill_);
        lock.lock();
        filled_ = true;
        cv_.notify_all();
        continue;
      }
      // Paint in stack order, bottom first; the top layer is left for the
      // last step, which overlaps its painting with the output's encoding.
      if (filled_ && !painting_ && nextPaint_ >= 1 && ready_[static_cast<size_t>(nextPaint_)]) {
        const size_t k = static_cast<size_t>(nextPaint_);
        painting_ = true;
        lock.unlock();
        TakeInheritedMasks(k);
        Paint(k, painter, nullptr);
        const bool held = plan_.slots[k].NeedsDecode();
        Release(k);
        lock.lock();
        painting_ = false;
        if (held) --held_;
        --nextPaint_;
        cv_.notify_all();
        continue;
      }
      if (nextDecode_ == 0 && TopCanStream()) {
        // Taken to be what its header says until its own thread tells.
        StreamSlot& s = plan_.slots[0];
        s.ok = true;
        s.decodedWidth = s.width;
        s.decodedHeight = s.height;
        s.layer->Image =
            pool_.Take(RowStride(s.width, PixelFormat::Bit24) * static_cast<size_t>(s.height));
        s.layer->Image->SetPixelFormat(PixelFormat::Bit24);
        topStreams_ = true;
        nextDecode_ = -1;
        top_.emplace(1, [this](int) {
          try {
            DecodeTop();
          } catch (...) {
            // The band tasks wait for its rows: tell them it has ended.
            std::lock_guard topLock(topM_);
            topOk_ = false;
            topDone_ = true;
            topCv_.notify_all();
            throw;
          }
        });
        continue;
      }
      if (nextDecode_ >= 0 && held_ < limit_) {
        const size_t k = static_cast<size_t>(nextDecode_);
        const size_t below = NextToDecode(k);
        nextDecode_ = below == static_cast<size_t>(-1) ? -1 : static_cast<long>(below);
        ++held_;
        lock.unlock();
        Decode(k, file);
        lock.lock();
        ready_[k] = 1;
        cv_.notify_all();
        continue;
      }
    } catch (...) {
      if (!lock.owns_lock()) lock.lock();
      if (!error_) error_ = std::current_exception();
      abort_ = true;
      cv_.notify_all();
      return;
    }
    if (filled_ && nextPaint_ < 1 && nextDecode_ < 0) return;
    cv_.wait(lock);
  }
}

void LayerStream::Decode(size_t k, std::vector<uint8_t>& file) {
  StreamSlot& s = plan_.slots[k];
  TRasImage& layer = *s.layer;
  std::unique_ptr<Bitmap> image =
      pool_.Take(RowStride(s.width, PixelFormat::Bit24) * static_cast<size_t>(s.height));
  // LoadRaster's steps, with the file buffer reused.
  FileResult r;
  Bitmap alpha;
  std::string why;
  if (!ReadWholeFile(s.path, file, why))
    r = FileResult::Fail(FileErrorText("Load picture", s.path, why));
  else
    r = DecodeRaster(file.data(), file.size(), s.path, *image, &alpha);
  if (!r) {
    s.Fail(r.Message());
    pool_.Give(std::move(image));
    return;
  }
  image->SetPixelFormat(PixelFormat::Bit24);
  layer.Image = std::move(image);
  TakeAlphaMask(layer, alpha);  // before the masks given after it, which replace it
  layer.FileName = s.path;
  layer.FileSize = manager_.GetFileSize(s.path);
  layer.Name = FileBaseName(s.path);
  layer.Width = layer.Image->Width();
  layer.Height = layer.Image->Height();
  s.decodedWidth = layer.Width;
  s.decodedHeight = layer.Height;
  s.ok = true;
  // Masks right after this input on the command line are its own.
  plan_.LoadMasks(manager_, k, k + 1, k + 1);
}

void LayerStream::TakeInheritedMasks(size_t k) {
  const StreamSlot& s = plan_.slots[k];
  if (!s.ok) return;
  // A decoded input has taken the masks right after it already.
  const size_t from = s.deferred ? k + 2 : k + 1;
  plan_.LoadMasks(manager_, k, from, plan_.NextGoodBelow(k));
}

void LayerStream::Paint(size_t k, TRasPainter& painter, const TRect* clip) {
  const StreamSlot& s = plan_.slots[k];
  if (!s.ok || !s.layer || !s.layer->Visible) return;
  painter.PaintRasImage(view_, *s.layer, true, true, clip, canvas_);
}

void LayerStream::Release(size_t k) {
  StreamSlot& s = plan_.slots[k];
  if (!s.deferred || !s.layer) return;
  pool_.Give(std::move(s.layer->Image));
  s.layer->Image = std::make_unique<Bitmap>();
  s.layer->Mask->Release();
}

void LayerStream::CropCanvas(int32_t width, int32_t height) {
  Bitmap cut(width, height);
  for (int32_t y = 0; y < height; ++y)
    std::copy_n(canvas_.ScanLine(y), 3 * static_cast<size_t>(width), cut.ScanLine(y));
  canvas_.Swap(cut);
  MakeIdentityView(view_, width, height);
}

bool LayerStream::PaintTheTop(PictureRowWriter* writer) {
  if (plan_.slots.empty()) return true;
  StreamSlot& top = plan_.slots[0];
  if (top.ok && top.layer && !topStreams_) {
    // Bands are painted by several threads at once: the bitmaps must not
    // change format under them.
    top.layer->Image->SetPixelFormat(PixelFormat::Bit24);
    if (top.layer->Mask) top.layer->Mask->SetPixelFormat(PixelFormat::Bit24);
  }
  const int32_t h = canvas_.Height();
  if (!writer) {
    if (!TopAsAssumed()) return false;
    TRasPainter painter;
    Paint(0, painter, nullptr);
    Release(0);
    return true;
  }
  // Bands are painted as the top layer's rows arrive; task 0 writes the
  // painted bands in order and paints when it would wait, the others paint.
  // Run one after another, task 0 alone does everything.
  const int32_t bands = (h + kBandRows - 1) / kBandRows;
  std::vector<uint8_t> done(static_cast<size_t>(bands), 0);
  int32_t next = 0;
  bool abandoned = false;
  std::exception_ptr failed;
  ParallelTasks(std::max(2, WorkerCount()), [&](int task) {
    TRasPainter painter;
    int32_t written = 0;
    std::unique_lock lock(topM_);
    for (;;) {
      if (abandoned || failed) return;
      if (task == 0 && written == bands) return;
      if (task == 0 && done[static_cast<size_t>(written)]) {
        const int32_t y0 = written * kBandRows;
        lock.unlock();
        writer->WriteRows(canvas_, y0, std::min(h, y0 + kBandRows));
        lock.lock();
        ++written;
        continue;
      }
      if (next < bands && TopRowsReady(std::min(h, (next + 1) * kBandRows))) {
        const int32_t b = next++;
        const int32_t y0 = b * kBandRows;
        const TRect clip{0, y0, canvas_.Width(), std::min(h, y0 + kBandRows)};
        lock.unlock();
        try {
          Paint(0, painter, &clip);
        } catch (...) {
          lock.lock();
          if (!failed) failed = std::current_exception();
          topCv_.notify_all();
          return;
        }
        lock.lock();
        done[static_cast<size_t>(b)] = 1;
        topCv_.notify_all();
        continue;
      }
      if (topStreams_ && topDone_ && !topOk_) {
        abandoned = true;  // the top layer failed: this output is void
        topCv_.notify_all();
        return;
      }
      if (task != 0 && next >= bands) return;
      topCv_.wait(lock);
    }
  });
  const bool asAssumed = TopAsAssumed();
  if (failed) std::rethrow_exception(failed);
  if (!asAssumed) return false;
  Release(0);
  return true;
}

// Whether a pass can run within the picture limits and the decode budget
// wherever the run that holds every layer would: its canvas and every
// picture still to decode, at their header sizes, with room for a reader's
// working memory on top. When in doubt the held run is taken instead, so
// that both refuse the same commands with the same reasons.
bool FitsAsHeld(const StreamPlan& plan) {
  TRect b{};
  if (!plan.Bounds(b, false)) return true;  // nothing to paint
  const int64_t w = std::abs(int64_t{b.Right} - b.Left), h = std::abs(int64_t{b.Bottom} - b.Top);
  if (w <= 0 || h <= 0) return true;  // no canvas is made
  if (!CheckImageSize(w, h).empty()) return false;
  uint64_t need = RowStride(static_cast<int32_t>(w), PixelFormat::Bit24) * static_cast<uint64_t>(h);
  uint64_t largest = 0;
  for (const StreamSlot& s : plan.slots) {
    if (!s.NeedsDecode()) continue;
    if (!s.sized || !CheckImageSize(s.width, s.height).empty()) return false;
    const uint64_t bytes = RowStride(s.width, PixelFormat::Bit24) * static_cast<uint64_t>(s.height);
    need += bytes;
    largest = std::max(largest, bytes);
  }
  return FitsDecodeBudget(need + 3 * largest).empty();
}

}  // namespace

CommandLineOutcome RunCommandLineStreamed(TRasImageManager& manager,
                                          const std::vector<std::string>& args, TRasImageList& list,
                                          TColor canvasFillColour,
                                          const CommandLineMessageSink& show) {
  // Only a picture output can be streamed; a project keeps every layer.
  std::string output;
  {
    cmdline::Scanner scan;
    for (const std::string& a : args)
      if (const cmdline::Step s = scan.Next(a); s.kind == cmdline::Step::Output) output = s.path;
  }
  if (output.empty() || IsProjectExtension(LowerExtension(output)))
    return RunCommandLine(manager, args, list, canvasFillColour, show);

  CommandLineOutcome out;
  // One budget for the whole command, as the held run has.
  std::optional<DecodeBudgetScope> budget(std::in_place);
  auto planOwner = std::make_unique<StreamPlan>();
  StreamPlan& plan = *planOwner;
  // Messages wait until the run is known to stream to its end.
  std::vector<std::pair<std::string, std::string>> shown;
  CommandLineMessageSink hold;
  if (show) hold = [&](const std::string& a, const std::string& b) { shown.emplace_back(a, b); };
  const auto runHeld = [&] {
    planOwner.reset();
    budget.reset();
    return RunCommandLine(manager, args, list, canvasFillColour, show);
  };
  // Decodes here run side by side and reserve in another order than the
  // held run's: whatever the budget refuses on the way, the held run
  // decides, so that the same input is refused for the same reason.
  const uint64_t refusalsBefore = DecodeRefusals();
  const auto refused = [&] { return DecodeRefusals() != refusalsBefore; };
  out.Parse = PlanCommandLine(manager, args, plan, hold);
  if (refused()) return runHeld();
  const std::string& path = out.Parse.OutputPath;
  const auto size = [](const TRect& r, int32_t& w, int32_t& h) {
    w = std::abs(r.Right - r.Left);
    h = std::abs(r.Bottom - r.Top);
  };
  bool painted = false;
  bool handToHeld = false;  // after the pass's stream has ended
  // The canvas is sized from the headers. A decode that fails or disagrees
  // with its header changes it: a smaller canvas is cut from this one, a
  // larger one is painted again with the sizes found.
  for (int pass = 0; pass < 3; ++pass) {
    plan.ClearPassResults();
    out.WorkWidth = out.WorkHeight = 0;
    TRect bounds{};
    int32_t w = 0, h = 0;
    if (!plan.Bounds(bounds, false)) break;
    if (!FitsAsHeld(plan)) return runHeld();
    size(bounds, w, h);
    if (w <= 0 || h <= 0) {
      out.WorkWidth = w, out.WorkHeight = h;
      break;
    }
    // The canvas is decoded memory too, reserved as the held run reserves it.
    if (!ReservePicture(w, h).empty()) return runHeld();
    LayerStream stream(plan, manager, canvasFillColour);
    stream.PaintAllButTheTop(w, h);
    if (refused()) {
      handToHeld = true;
      break;
    }
    TRect found{};
    int32_t fw = 0, fh = 0;
    if (!plan.Bounds(found, true)) break;
    size(found, fw, fh);
    out.WorkWidth = fw, out.WorkHeight = fh;
    if (fw <= 0 || fh <= 0) break;
    if ((fw > w || fh > h) && pass == 0) {
      plan.AdoptDecodedSizes();
      continue;
    }
    if (fw != w || fh != h) stream.CropCanvas(std::min(fw, w), std::min(fh, h));
    out.WorkWidth = stream.Canvas().Width(), out.WorkHeight = stream.Canvas().Height();
    stream.TakeInheritedMasks(0);
    FileResult opened;
    std::unique_ptr<PictureRowWriter> writer =
        PictureRowWriter::Open(path, out.WorkWidth, out.WorkHeight, out.Parse.WriteOptions, opened);
    painted = true;
    if (!opened) {
      const bool asAssumed = stream.TopAsAssumed();
      if (refused()) {
        handToHeld = true;
        break;
      }
      if (!asAssumed) {
        stream.RecordTopDecode();
        plan.AdoptDecodedSizes();
        painted = false;
        continue;
      }
      out.OutputError = opened.Message();
      break;
    }
    const bool topPainted = stream.PaintTheTop(writer.get());
    if (refused()) {
      handToHeld = true;
      break;
    }
    if (!topPainted) {
      // The top layer failed or disagreed with its header: drop this file
      // and paint again with what its decode found.
      writer.reset();
      stream.RecordTopDecode();
      plan.AdoptDecodedSizes();
      painted = false;
      out.OutputError.clear();
      continue;
    }
    const FileResult r = writer ? writer->Finish() : WritePictureOutput(out.Parse, stream.Canvas());
    out.OutputWritten = r.Ok();
    if (!r) out.OutputError = r.Message();
    break;
  }
  if (handToHeld) return runHeld();
  if (!painted)
    out.OutputError = FileErrorText("Write picture", path, "there are no layers to write");
  if (show)
    for (const auto& [text, detail] : shown) show(text, detail);
  plan.ReportPassResults(out.Parse.Failures, show);
  return out;
}

}  // namespace tv
