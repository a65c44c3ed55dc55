#include "model/streamed_flatten.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>

#include "engine/diagnostics.h"
#include "engine/painter.h"
#include "engine/parallel.h"
#include "model/app_info.h"
#include "model/byte_source.h"
#include "model/command_line_scan.h"
#include "model/picture_probe.h"
#include "model/picture_row_writer.h"
#include "model/ras_image_manager.h"
#include "model/raster_manager.h"
#include "model/stream_plan.h"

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
      : plan_(plan), manager_(manager), fill_(fill), pool_(static_cast<size_t>(WorkerCount()) + 1) {}

  // Paints every layer below the top one (index 0) and decodes the top one.
  void PaintAllButTheTop(int32_t width, int32_t height);
  // The canvas as painted so far.
  Bitmap& Canvas() { return canvas_; }
  // Paints the top layer band by band while `writer` (when given) encodes
  // the finished bands; without a writer the layer is painted on all cores.
  void PaintTheTop(PictureRowWriter* writer);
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
};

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
  std::unique_ptr<Bitmap> image = pool_.Take(RowStride(s.width, PixelFormat::Bit24) * static_cast<size_t>(s.height));
  // LoadRaster's steps, with the file buffer reused.
  FileResult r;
  std::string why;
  if (!ReadWholeFile(s.path, file, why))
    r = FileResult::Fail(FileErrorText("Load picture", s.path, why));
  else
    r = DecodeRaster(file.data(), file.size(), s.path, *image);
  if (!r) {
    s.Fail(r.Message());
    pool_.Give(std::move(image));
    return;
  }
  image->SetPixelFormat(PixelFormat::Bit24);
  layer.Image = std::move(image);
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

void LayerStream::PaintTheTop(PictureRowWriter* writer) {
  if (plan_.slots.empty()) return;
  StreamSlot& top = plan_.slots[0];
  if (top.ok && top.layer) {
    // Bands are painted by several threads at once: the bitmaps must not
    // change format under them.
    top.layer->Image->SetPixelFormat(PixelFormat::Bit24);
    if (top.layer->Mask) top.layer->Mask->SetPixelFormat(PixelFormat::Bit24);
  }
  const int32_t h = canvas_.Height();
  if (!writer) {
    TRasPainter painter;
    Paint(0, painter, nullptr);
    Release(0);
    return;
  }
  const int32_t bands = (h + kBandRows - 1) / kBandRows;
  std::vector<uint8_t> done(static_cast<size_t>(bands), 0);
  std::atomic<int32_t> next{0};
  std::mutex m;
  std::condition_variable cv;
  std::exception_ptr failed;
  const auto paintBand = [&](TRasPainter& painter, int32_t b) {
    const int32_t y0 = b * kBandRows, y1 = std::min(h, y0 + kBandRows);
    const TRect clip{0, y0, canvas_.Width(), y1};
    std::exception_ptr e;
    try {
      Paint(0, painter, &clip);
    } catch (...) {
      e = std::current_exception();
    }
    // Marked done even when it failed, so that the encoder never waits for it.
    std::lock_guard lock(m);
    if (e && !failed) failed = e;
    done[static_cast<size_t>(b)] = 1;
    cv.notify_all();
  };
  // Task 0 encodes the bands in order and paints when it would wait; the
  // others paint. Run one after another, task 0 alone does everything.
  ParallelTasks(std::max(2, WorkerCount()), [&](int task) {
    TRasPainter painter;
    if (task != 0) {
      for (int32_t b; (b = next.fetch_add(1)) < bands;) paintBand(painter, b);
      return;
    }
    for (int32_t e = 0; e < bands;) {
      bool ready;
      {
        std::lock_guard lock(m);
        ready = done[static_cast<size_t>(e)] != 0;
      }
      if (ready) {
        const int32_t y0 = e * kBandRows;
        writer->WriteRows(canvas_, y0, std::min(h, y0 + kBandRows));
        ++e;
        continue;
      }
      if (const int32_t b = next.fetch_add(1); b < bands) {
        paintBand(painter, b);
        continue;
      }
      std::unique_lock lock(m);
      cv.wait(lock, [&] { return done[static_cast<size_t>(e)] != 0; });
    }
  });
  if (failed) std::rethrow_exception(failed);
  Release(0);
}

}  // namespace

CommandLineOutcome RunCommandLineStreamed(TRasImageManager& manager,
                                          const std::vector<std::string>& args,
                                          TRasImageList& list, TColor canvasFillColour,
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
  StreamPlan plan;
  out.Parse = PlanCommandLine(manager, args, plan, show);
  const std::string& path = out.Parse.OutputPath;
  const auto size = [](const TRect& r, int32_t& w, int32_t& h) {
    w = std::abs(r.Right - r.Left);
    h = std::abs(r.Bottom - r.Top);
  };
  bool painted = false;
  // The canvas is sized from the headers. A decode that fails or disagrees
  // with its header changes it: a smaller canvas is cut from this one, a
  // larger one is painted again with the sizes found.
  for (int pass = 0; pass < 2; ++pass) {
    plan.ClearPassResults();
    TRect bounds{};
    int32_t w = 0, h = 0;
    if (!plan.Bounds(bounds, false)) break;
    size(bounds, w, h);
    if (w <= 0 || h <= 0) {
      out.WorkWidth = w, out.WorkHeight = h;
      break;
    }
    LayerStream stream(plan, manager, canvasFillColour);
    stream.PaintAllButTheTop(w, h);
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
        PictureRowWriter::Open(path, out.WorkWidth, out.WorkHeight, opened);
    painted = true;
    if (!opened) {
      out.OutputError = opened.Message();
      break;
    }
    stream.PaintTheTop(writer.get());
    const FileResult r = writer ? writer->Finish() : SaveRaster(path, stream.Canvas());
    out.OutputWritten = r.Ok();
    if (!r) out.OutputError = r.Message();
    break;
  }
  if (!painted) out.OutputError = FileErrorText("Write picture", path, "there are no layers to write");
  plan.ReportPassResults(out.Parse.Failures, show);
  return out;
}

}  // namespace tv
