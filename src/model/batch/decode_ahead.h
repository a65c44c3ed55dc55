// Decoding pictures ahead of their consumer on every core: the batch
// mode's parse and the editor's Import take the pictures in their order
// while the next ones are being decoded.
#pragma once
#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/bitmap.h"
#include "engine/parallel.h"
#include "model/codecs/picture_probe.h"
#include "model/codecs/raster_manager.h"
#include "model/io/decode_budget.h"
#include "model/io/file_result.h"
#include "model/io/file_status.h"
#include "model/io/image_limits.h"

namespace tv {

namespace cmdline {
// An exception that reached a command's boundary, as the reason of a failure.
std::string ExceptionText(const std::exception& e);
}  // namespace cmdline

// Decodes the raster inputs ahead, one thread per core, while the parse
// consumes them in command-line order. The inputs come in runs between the
// steps that load on the parse's own thread (projects, folders, masks); a
// run is opened to the threads only once the parse has passed the step
// before it, and decoded concurrently only when its header sizes fit the
// decode budget's room with space to spare. Otherwise the parse decodes it
// itself, in order. Either way the budget sees the reservations in
// command-line order (a concurrent run's decodes take turns at it): which
// picture the budget refuses, and with what reason, must not depend on
// which thread got there first.
//
// The threads are AheadThreads (engine/parallel.h): each claims the next
// opened input under the lock; the parse, when it needs an input that no
// thread has claimed, claims and decodes it itself, so it waits only for
// decodes under way.
class DecodeAhead {
 public:
  // `runEnds`: the index one past each run's last input, ascending.
  DecodeAhead(std::vector<std::string> paths, std::vector<size_t> runEnds)
      : paths_(std::move(paths)), runEnds_(std::move(runEnds)), slots_(paths_.size()) {
    const size_t workers = std::min<size_t>(paths_.size(), static_cast<size_t>(WorkerCount()));
    if (workers > 1) threads_.emplace(static_cast<int>(workers), [this](int) { Work(); });
    OpenNextRun();
  }
  ~DecodeAhead() {
    {
      std::lock_guard lock(m_);
      stop_ = true;
    }
    open_.notify_all();
    threads_.reset();  // joins them before the slots and turns go
  }

  // Called by the parse after each step that loads on its own thread.
  void OpenNextRun() {
    if (run_ >= runEnds_.size()) return;
    const size_t begin = opened_, end = runEnds_[run_++];
    const bool concurrent = threads_ && end - begin > 1 && RunFits(begin, end);
    {
      std::lock_guard lock(m_);
      if (concurrent) turns_.push_back(std::make_unique<DecodeTurns>(end - begin));
      for (size_t i = begin; i < end; ++i) {
        slots_[i].inParse = !concurrent;
        if (concurrent) slots_[i].turns = turns_.back().get(), slots_[i].turn = i - begin;
      }
      opened_ = end;
    }
    open_.notify_all();
  }

  // The decoded picture of input i and its transparency: decoded here when
  // no thread has claimed it, else waited for.
  FileResult Take(size_t i, Bitmap& out, Bitmap& alpha) {
    std::unique_lock lock(m_);
    Slot& s = slots_[i];
    if (s.inParse || !s.claimed) {
      s.claimed = true;
      lock.unlock();
      return Decode(s, paths_[i], out, alpha);
    }
    done_.wait(lock, [&] { return s.ready; });
    out.Swap(s.bitmap);
    alpha.Swap(s.alpha);
    return s.result;
  }

 private:
  struct Slot {
    Bitmap bitmap;
    Bitmap alpha;
    FileResult result;
    bool ready = false;
    bool inParse = false;
    bool claimed = false;
    DecodeTurns* turns = nullptr;  // a concurrent run's turns at the budget
    size_t turn = 0;
  };

  static FileResult Decode(const Slot& s, const std::string& path, Bitmap& b, Bitmap& alpha) {
    std::optional<DecodeTurns::Turn> turn;
    if (s.turns) turn.emplace(*s.turns, s.turn);
    try {
      return LoadRaster(path, b, &alpha);
    } catch (const std::exception& e) {
      b.Release();
      alpha.Release();
      return FileResult::Fail(FileErrorText("Load picture", path, cmdline::ExceptionText(e)));
    }
  }

  // Whether no order of the run's reservations can be refused: its pictures
  // at their header sizes, with room for a reader's working memory on top,
  // fit what the budget has left.
  bool RunFits(size_t begin, size_t end) const {
    uint64_t need = 0, largest = 0;
    for (size_t i = begin; i < end; ++i) {
      int32_t w = 0, h = 0;
      if (!ProbePictureSize(paths_[i], w, h) || !CheckImageSize(w, h).empty()) return false;
      const uint64_t bytes = RowStride(w, PixelFormat::Bit24) * static_cast<uint64_t>(h);
      need += bytes;
      largest = std::max(largest, bytes);
    }
    return FitsDecodeBudget(need + 3 * largest).empty();
  }

  void Work() {
    for (;;) {
      size_t i = 0;
      {
        std::unique_lock lock(m_);
        open_.wait(lock, [&] { return stop_ || next_ < opened_; });
        if (stop_) return;
        i = next_++;
        // Claims go in order, so an earlier input's turn is always under way.
        if (slots_[i].inParse || slots_[i].claimed) continue;
        slots_[i].claimed = true;
      }
      Bitmap b, alpha;
      FileResult r = Decode(slots_[i], paths_[i], b, alpha);
      std::lock_guard lock(m_);
      slots_[i].bitmap.Swap(b);
      slots_[i].alpha.Swap(alpha);
      slots_[i].result = std::move(r);
      slots_[i].ready = true;
      done_.notify_all();
    }
  }

  std::vector<std::string> paths_;
  std::vector<size_t> runEnds_;
  std::vector<Slot> slots_;
  std::vector<std::unique_ptr<DecodeTurns>> turns_;  // one per concurrent run
  size_t run_ = 0;                                   // the parse's thread only
  size_t opened_ = 0;                                // guarded by m_ from here on
  size_t next_ = 0;
  bool stop_ = false;
  std::mutex m_;
  std::condition_variable open_, done_;
  std::optional<AheadThreads> threads_;  // last: joined before the rest goes
};

}  // namespace tv
