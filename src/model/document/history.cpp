/*
 * Keeps undo and redo for a Project's layer list as steps that each hold only what differs: old
 * layer properties, old pixels as tiles or whole bitmaps, the other layer order with a pool of
 * layers outside the list, the active layer and the work canvas. Apply swaps a step's contents
 * with the document, so the step then holds the state it replaced and the same step serves undo
 * and redo. Commands open steps with Begin/End (nested by depth) or with the auto-closing AutoStep
 * and BeginGesture. Before changing anything they report it through TouchLayer, TouchRect and
 * Keep, and CloseStep diffs those copies against the document. Changes made outside any step are
 * found by comparing the list with a baseline snapshot on layer notices (Adopt). Each step's
 * memory is measured, and the oldest steps are dropped past the budget.
 */
#include "model/document/history.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

namespace tv {

// Everything of a layer record but its identity and its bitmaps.
struct Props {
  // Compared field by field by the defaulted ==, so a change to any one of these makes a layer
  // count as changed.
  std::string Name, FileName;
  int32_t Left = 0, Top = 0, Width = 0, Height = 0;
  int16_t Angle = 0;
  uint8_t Alpha = 255, Reserved = 0;
  TColor TransparentColor = clNone;
  PixelBGR AverageColor{};
  bool Visible = true;
  int32_t FileSize = 0;
  bool operator==(const Props&) const = default;
};

namespace {

// The initializer order follows the field order of Props.
Props PropsOf(const TRasImage& l) {
  return {l.Name,         l.FileName, l.Left,    l.Top,      l.Width,
          l.Height,       l.Angle,    l.Alpha,   l.Reserved, l.TransparentColor,
          l.AverageColor, l.Visible,  l.FileSize};
}

// An exchange, not a copy: after Apply, the Props hold the values the layer had, ready for the
// reverse.
void SwapProps(TRasImage& l, Props& p) {
  std::swap(l.Name, p.Name);
  std::swap(l.FileName, p.FileName);
  std::swap(l.Left, p.Left);
  std::swap(l.Top, p.Top);
  std::swap(l.Width, p.Width);
  std::swap(l.Height, p.Height);
  std::swap(l.Angle, p.Angle);
  std::swap(l.Alpha, p.Alpha);
  std::swap(l.Reserved, p.Reserved);
  std::swap(l.TransparentColor, p.TransparentColor);
  std::swap(l.AverageColor, p.AverageColor);
  std::swap(l.Visible, p.Visible);
  std::swap(l.FileSize, p.FileSize);
}

// An estimate: the struct plus the string contents.
size_t PropsBytes(const Props& p) { return sizeof(Props) + p.Name.size() + p.FileName.size(); }

// Bytes per pixel of the formats kept tile by tile; 0 for the others.
int PixelBytes(const Bitmap& b) {
  switch (b.GetPixelFormat()) {
    case PixelFormat::Bit24:
      return 3;
    case PixelFormat::Bit32:
      return 4;
    default:
      return 0;
  }
}

// Stride times height plus the object itself; null counts as 0.
size_t BitmapBytes(const Bitmap* b) { return b ? sizeof(Bitmap) + b->Stride() * b->Height() : 0; }

std::unique_ptr<Bitmap>& Slot(TRasImage& l, bool mask) { return mask ? l.Mask : l.Image; }
const Bitmap* BitmapOf(const TRasImage& l, bool mask) {
  return mask ? l.Mask.get() : l.Image.get();
}

// False if either is null, so a bitmap that came or went is never diffed tile by tile.
bool SameShape(const Bitmap* a, const Bitmap* b) {
  return a && b && a->Width() == b->Width() && a->Height() == b->Height() &&
         a->GetPixelFormat() == b->GetPixelFormat();
}

// A rectangle of one bitmap in pixels, with its bytes packed row after row, W times
// bytes-per-pixel per row.
struct Tile {
  int32_t X = 0, Y = 0, W = 0, H = 0;
  std::vector<uint8_t> Pixels;
};

void CopyTileOut(const Bitmap& b, int bpp, Tile& t) {
  const size_t row = static_cast<size_t>(t.W) * static_cast<size_t>(bpp);
  t.Pixels.resize(row * static_cast<size_t>(t.H));
  for (int32_t y = 0; y < t.H; ++y)
    std::memcpy(t.Pixels.data() + row * static_cast<size_t>(y),
                b.ScanLine(t.Y + y) + static_cast<size_t>(t.X) * static_cast<size_t>(bpp), row);
}

// Swapping rather than copying means one call restores the old pixels and keeps the new ones, and
// a second call undoes the first.
void SwapTile(Bitmap& b, int bpp, Tile& t) {
  const size_t row = static_cast<size_t>(t.W) * static_cast<size_t>(bpp);
  for (int32_t y = 0; y < t.H; ++y) {
    uint8_t* p = b.ScanLine(t.Y + y) + static_cast<size_t>(t.X) * static_cast<size_t>(bpp);
    std::swap_ranges(p, p + row, t.Pixels.data() + row * static_cast<size_t>(y));
  }
}

// The tile grid of one bitmap.
struct Grid {
  int32_t Cols = 0, Rows = 0;
  // Edge tiles are clipped: the last column is Width - (Cols - 1) * kTile wide.
  Tile At(const Bitmap& b, int32_t c, int32_t r) const {
    Tile t;
    t.X = c * History::kTile;
    t.Y = r * History::kTile;
    t.W = std::min(History::kTile, b.Width() - t.X);
    t.H = std::min(History::kTile, b.Height() - t.Y);
    return t;
  }
  static Grid Of(const Bitmap& b) {
    // Cols and Rows round up, so a partial tile at the right or bottom edge still counts.
    return {(b.Width() + History::kTile - 1) / History::kTile,
            (b.Height() + History::kTile - 1) / History::kTile};
  }
};

// Stops at the first differing row.
bool TileDiffers(const Bitmap& a, const Bitmap& b, int bpp, const Tile& t) {
  const size_t row = static_cast<size_t>(t.W) * static_cast<size_t>(bpp);
  const size_t off = static_cast<size_t>(t.X) * static_cast<size_t>(bpp);
  for (int32_t y = 0; y < t.H; ++y)
    if (std::memcmp(a.ScanLine(t.Y + y) + off, b.ScanLine(t.Y + y) + off, row) != 0) return true;
  return false;
}

// What a step keeps of one bitmap: tiles of a bitmap of unchanged shape, or
// the whole bitmap (null: the layer had none).
struct PixelChange {
  // When Whole is set, Bitmap_ replaces the slot on apply. Otherwise Tiles are swapped into the
  // existing bitmap.
  bool Whole = false;
  std::unique_ptr<Bitmap> Bitmap_;
  std::vector<Tile> Tiles;
  size_t Bytes() const {
    size_t n = sizeof(PixelChange) + BitmapBytes(Bitmap_.get());
    for (const Tile& t : Tiles) n += sizeof(Tile) + t.Pixels.size();
    return n;
  }
};

struct LayerChange {
  uint64_t Uid = 0;
  std::optional<Props> OldProps;
  // An empty optional means that bitmap did not change.
  std::optional<PixelChange> Parts[2];  // image, mask
};

// Null entries are skipped, and null is returned when the uid is absent.
TRasImage* FindIn(TRasImageList& list, uint64_t uid) {
  for (auto& l : list)
    if (l && l->Uid == uid) return l.get();
  return nullptr;
}

}  // namespace

struct History::Step {
  std::string Name;
  // Set when the layer order or membership changed. Only then are Order and Pool kept; otherwise
  // CloseStep empties both.
  bool Structural = false;
  std::vector<uint64_t> Order;  // the other state's layer order
  uint64_t ActiveUid = 0;
  TWorkCanvas Canvas;
  TRasImageList Pool;  // layers not in the list in the present state
  std::vector<LayerChange> Layers;
  size_t Bytes = 0;
  bool Discard = false;  // cleared while open: records nothing
  // Only while open: the properties of every layer at Begin.
  std::vector<std::pair<uint64_t, Props>> Before;

  // An estimate that counts pooled layers' bitmaps and names. It is re-run after each Apply,
  // because swapping changes what the step holds.
  size_t Measure() const {
    size_t n = sizeof(Step) + Name.size() + Order.size() * sizeof(uint64_t);
    for (const auto& l : Pool)
      n += sizeof(TRasImage) + BitmapBytes(l->Image.get()) + BitmapBytes(l->Mask.get()) +
           l->Name.size() + l->FileName.size();
    for (const LayerChange& c : Layers) {
      n += sizeof(LayerChange);
      if (c.OldProps) n += PropsBytes(*c.OldProps);
      for (const auto& p : c.Parts)
        if (p) n += p->Bytes();
    }
    return n;
  }
};

// A layer touched in the open step.
struct History::Pending {
  uint64_t Uid = 0;
  struct Part {
    bool Copied = false;  // TouchLayer: Copy holds the bitmap as it was
    std::unique_ptr<Bitmap> Copy;
    Grid TileGrid;  // TouchRect: the tiles kept so far
    // One cell per tile of the grid: -1 until that tile is kept, then its position in Tiles.
    std::vector<int32_t> Index;
    std::vector<Tile> Tiles;
  } Parts[2];
};

size_t History::DefaultBudget() {
  // A quarter of physical memory, capped at 2 GiB: 4 GiB gives 1 GiB and 16 GiB gives 2 GiB. If
  // sysconf fails, the result is 512 MiB.
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long size = sysconf(_SC_PAGESIZE);
  const size_t cap = size_t{2} << 30;
  if (pages <= 0 || size <= 0) return cap / 4;
  return std::min(cap, static_cast<size_t>(pages) * static_cast<size_t>(size) / 4);
}

History::History(Project& doc) : doc_(doc), budget_(DefaultBudget()) {
  doc_.SetHistory(this);
  // Sets the baseline that Adopt compares against.
  Snapshot();
  listener_ = doc_.Subscribe([this](const Project::Notice& n) {
    // Only list and property notices are heard. Pixel edits reach the history through TouchLayer
    // and TouchRect instead.
    if (n.Kind == Project::Change::Layers || n.Kind == Project::Change::LayerProperties) Adopt();
  });
}

History::~History() {
  // With docGone_ set, the document is not touched at all.
  if (docGone_) return;
  doc_.Unsubscribe(listener_);
  // The document's pointer is cleared only when it still names this history.
  if (doc_.GetHistory() == this) doc_.SetHistory(nullptr);
}

void History::Snapshot() {
  baseline_.clear();
  // Kept in list order as uid and properties, so Adopt can tell a reorder from a property change.
  for (const auto& l : doc_.Layers()) baseline_.emplace_back(l->Uid, PropsOf(*l));
}

void History::Adopt() {
  // During an open step the changes belong to that step; during Apply they are the history's own.
  if (open_ || applying_) return;
  const TRasImageList& list = doc_.Layers();
  bool same = list.size() == baseline_.size();
  for (size_t i = 0; same && i < list.size(); ++i)
    same = list[i]->Uid == baseline_[i].first && PropsOf(*list[i]) == baseline_[i].second;
  if (same) return;
  std::vector<uint64_t> order;
  for (const auto& [uid, p] : baseline_) order.push_back(uid);
  std::vector<uint64_t> now;
  for (const auto& l : list) now.push_back(l->Uid);
  // Layers that came or went unannounced (a loader filling the list) cannot
  // be given back: that state is where the history goes on from.
  {
    std::vector<uint64_t> a = order, b = now;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    // Different uid sets mean layers came or went unannounced. The redo steps are dropped, and the
    // new state becomes the baseline without any step.
    if (a != b) {
      DropRedo();
      Snapshot();
      return;
    }
  }
  // A name the user recognises: what changed, of which layer.
  std::string name = "Change Layers";
  if (order != now) {
    name = "Reorder Layers";
  } else {
    for (size_t i = 0; i < list.size(); ++i) {
      const Props& was = baseline_[i].second;
      const TRasImage& l = *list[i];
      if (PropsOf(l) == was) continue;
      // The name comes from the first changed layer in list order, checked by name, visibility,
      // opacity, then position. Hiding "Sky" gives "Hide Sky"; a rename uses the old name, "Rename
      // Sky".
      if (l.Name != was.Name)
        name = "Rename " + was.Name;
      else if (l.Visible != was.Visible)
        name = (l.Visible ? "Show " : "Hide ") + l.Name;
      else if (l.Alpha != was.Alpha)
        name = "Opacity " + l.Name;
      else if (l.Left != was.Left || l.Top != was.Top)
        name = "Move " + l.Name;
      else
        name = "Change " + l.Name;
      break;
    }
  }
  // The step takes the baseline as its Before and its order, so CloseStep turns the differences
  // into OldProps and a Structural reorder. The canvas is the present one, so no canvas change is
  // recorded.
  open_ = std::make_unique<Step>();
  open_->Name = name;
  open_->Order = std::move(order);
  open_->Before = baseline_;
  const PRasImage active = doc_.ActiveLayer();
  open_->ActiveUid = active ? active->Uid : 0;
  open_->Canvas = doc_.WorkCanvas();
  CloseStep();
}

// at() throws std::out_of_range for an i past the end.
const std::string& History::Name(size_t i) const { return steps_.at(i)->Name; }

// Trimmed at once, so lowering the budget drops old steps now.
void History::SetBudget(size_t bytes) {
  budget_ = bytes;
  Trim();
}

void History::Begin(const std::string& name) {
  // Ignored during Apply, so the state an undo restores is not recorded as a new step.
  if (applying_) return;
  // A Begin inside an open explicit step only deepens it. The End that brings depth back to 0
  // closes it.
  if (open_ && depth_ > 0) {
    ++depth_;
    return;
  }
  // An auto step still open is closed first. Adopt then records any unannounced property or order
  // change as a step of its own, so it is not merged into this one.
  Close();
  Adopt();
  open_ = std::make_unique<Step>();
  open_->Name = name;
  for (const auto& l : doc_.Layers()) {
    open_->Order.push_back(l->Uid);
    open_->Before.emplace_back(l->Uid, PropsOf(*l));
  }
  const PRasImage active = doc_.ActiveLayer();
  open_->ActiveUid = active ? active->Uid : 0;
  open_->Canvas = doc_.WorkCanvas();
  // Depth 1 and not auto: only End, or an Undo, Redo or JumpTo, closes it; Close does not.
  depth_ = 1;
  autoOpen_ = false;
}

void History::End() {
  // An unmatched End is ignored.
  if (!open_ || depth_ == 0) return;
  if (--depth_ == 0) CloseStep();
}

void History::AutoStep(const std::string& name) {
  if (applying_) return;
  // Returns inside an explicit step, and when an auto step of this name is open, so repeated edits
  // of one kind merge into one step. A different name closes the open auto step and starts a new
  // one.
  if (open_ && (depth_ > 0 || !autoOpen_ || open_->Name == name)) return;
  Close();
  Begin(name);
  // At depth 0 with autoOpen_ set, the step stays open until the next Close, Begin, AutoStep,
  // BeginGesture, Undo, Redo or JumpTo.
  depth_ = 0;
  autoOpen_ = true;
  if (OnChanged) OnChanged();
}

void History::BeginGesture(const std::string& name) {
  // Unlike AutoStep, it always starts a fresh step, even under the same name, so each gesture is
  // its own undo. It is ignored while InCommand() is true.
  if (applying_ || InCommand()) return;
  Close();
  Begin(name);
  depth_ = 0;
  autoOpen_ = true;
  if (OnChanged) OnChanged();
}

void History::Close() {
  // Explicit steps are left for End.
  if (open_ && autoOpen_) CloseStep();
}

// A linear search by uid. The first touch of a layer in the step creates its entry.
History::Pending* History::PendingFor(const TRasImage& layer) {
  for (auto& p : pending_)
    if (p->Uid == layer.Uid) return p.get();
  pending_.push_back(std::make_unique<Pending>());
  pending_.back()->Uid = layer.Uid;
  return pending_.back().get();
}

void History::TouchLayer(const TRasImage& layer, unsigned parts) {
  if (!open_ || open_->Discard || applying_) return;
  Pending* p = PendingFor(layer);
  for (int i = 0; i < 2; ++i) {
    // Bit 0 is the image, bit 1 the mask.
    if (!(parts & (1u << i))) continue;
    Pending::Part& part = p->Parts[i];
    // Copied once per step: the first copy holds the bitmap from before the command, and later
    // touches add nothing.
    if (part.Copied) continue;
    part.Copied = true;
    const Bitmap* b = BitmapOf(layer, i == 1);
    // A layer without that bitmap still counts as copied; a null Copy means it had none.
    if (b) part.Copy = std::make_unique<Bitmap>(*b);
  }
}

void History::TouchRect(const TRasImage& layer, bool mask, const TRect& rect) {
  if (!open_ || open_->Discard || applying_) return;
  const Bitmap* b = BitmapOf(layer, mask);
  if (!b || !b->HasPixels()) return;
  Pending* p = PendingFor(layer);
  Pending::Part& part = p->Parts[mask ? 1 : 0];
  // A whole copy already covers any rect.
  if (part.Copied) return;
  const int bpp = PixelBytes(*b);
  // Formats other than 24- and 32-bit are not tiled; the whole bitmap is copied instead.
  if (bpp == 0) {
    TouchLayer(layer, mask ? kMask : kImage);
    return;
  }
  // The grid is fixed at the first touch in the step, from the bitmap's size at that moment.
  if (part.Index.empty()) {
    part.TileGrid = Grid::Of(*b);
    part.Index.assign(static_cast<size_t>(part.TileGrid.Cols) * part.TileGrid.Rows, -1);
  }
  const Grid& g = part.TileGrid;
  // The rect is normalised, taking Left/Right and Top/Bottom in either order, with Right and
  // Bottom exclusive. Left 0, Right kTile covers column 0 only; Right kTile + 1 adds column 1. The
  // result is then clamped to the grid.
  const int32_t c0 = std::max(0, std::min(rect.Left, rect.Right) / kTile);
  const int32_t r0 = std::max(0, std::min(rect.Top, rect.Bottom) / kTile);
  const int32_t c1 = std::min(g.Cols - 1, (std::max(rect.Left, rect.Right) - 1) / kTile);
  const int32_t r1 = std::min(g.Rows - 1, (std::max(rect.Top, rect.Bottom) - 1) / kTile);
  for (int32_t r = r0; r <= r1; ++r)
    for (int32_t c = c0; c <= c1; ++c) {
      int32_t& at = part.Index[static_cast<size_t>(r) * g.Cols + c];
      // A tile already kept keeps its first copy, the pixels from before the stroke.
      if (at >= 0) continue;
      at = static_cast<int32_t>(part.Tiles.size());
      part.Tiles.push_back(g.At(*b, c, r));
      CopyTileOut(*b, bpp, part.Tiles.back());
    }
}

void History::Keep(std::unique_ptr<TRasImage> layer) {
  // Without an open, recording step, the layer is dropped here and destroyed.
  if (!layer || !open_ || open_->Discard || applying_) return;
  open_->Pool.push_back(std::move(layer));
}

TRasImageList* History::KeepList() {
  // Null when nothing would be recorded, so callers then have nowhere to keep layers.
  return open_ && !open_->Discard && !applying_ ? &open_->Pool : nullptr;
}

void History::CloseStep() {
  // The open step and the pending touches are taken and the state reset first, so every return
  // leaves no step open.
  std::unique_ptr<Step> s = std::move(open_);
  std::vector<std::unique_ptr<Pending>> pending = std::move(pending_);
  pending_.clear();
  depth_ = 0;
  autoOpen_ = false;
  if (!s) return;
  if (s->Discard) {
    // A discarded step records nothing. The baseline moves to the present state, so Adopt does not
    // pick up its changes.
    Snapshot();
    return;
  }
  TRasImageList& list = doc_.Layers();
  // A layer is looked for in the list first, then in the pool of layers taken out.
  const auto find = [&](uint64_t uid) {
    TRasImage* l = FindIn(list, uid);
    return l ? l : FindIn(s->Pool, uid);
  };
  const auto changeFor = [&](uint64_t uid) -> LayerChange& {
    for (LayerChange& c : s->Layers)
      if (c.Uid == uid) return c;
    s->Layers.push_back({});
    s->Layers.back().Uid = uid;
    return s->Layers.back();
  };
  // Layers taken out that were not there at Begin came and went within it.
  std::erase_if(s->Pool, [&](const auto& l) {
    return std::find(s->Order.begin(), s->Order.end(), l->Uid) == s->Order.end();
  });
  for (auto& p : pending) {
    // A layer that is neither in the list nor kept is gone for good and is skipped.
    TRasImage* l = find(p->Uid);
    if (!l) continue;
    for (int i = 0; i < 2; ++i) {
      Pending::Part& part = p->Parts[i];
      const Bitmap* now = BitmapOf(*l, i == 1);
      if (part.Copied) {
        const Bitmap* was = part.Copy.get();
        const bool wasEmpty = !was || !was->HasPixels();
        const bool nowEmpty = !now || !now->HasPixels();
        // Both empty with the same null-ness: nothing changed. Null to an empty bitmap, or the
        // reverse, still counts as a change.
        if (wasEmpty && nowEmpty && !was == !now) continue;
        const int bpp = SameShape(was, now) ? PixelBytes(*now) : 0;
        // With the same shape, a tiled format and old pixels, only differing tiles are stored,
        // each with its old pixels. If no tile differs, no change is recorded.
        if (bpp > 0 && !wasEmpty) {
          std::vector<Tile> tiles;
          const Grid g = Grid::Of(*now);
          for (int32_t r = 0; r < g.Rows; ++r)
            for (int32_t c = 0; c < g.Cols; ++c) {
              Tile t = g.At(*now, c, r);
              if (!TileDiffers(*was, *now, bpp, t)) continue;
              CopyTileOut(*was, bpp, t);
              tiles.push_back(std::move(t));
            }
          if (!tiles.empty()) changeFor(p->Uid).Parts[i].emplace().Tiles = std::move(tiles);
        } else {
          // The shape, format or presence changed, so the old bitmap, possibly null, is kept
          // whole.
          PixelChange& pc = changeFor(p->Uid).Parts[i].emplace();
          pc.Whole = true;
          pc.Bitmap_ = std::move(part.Copy);
        }
      } else if (!part.Tiles.empty()) {
        // A bitmap that changed its shape during a stroke cannot take tiles back.
        if (!now || Grid::Of(*now).Cols != part.TileGrid.Cols ||
            Grid::Of(*now).Rows != part.TileGrid.Rows)
          continue;
        // TouchRect tiles are kept as copied, even those whose pixels ended unchanged.
        changeFor(p->Uid).Parts[i].emplace().Tiles = std::move(part.Tiles);
      }
    }
  }
  for (auto& [uid, before] : s->Before) {
    TRasImage* l = find(uid);
    // Only layers whose properties differ from Begin get OldProps.
    if (l && !(PropsOf(*l) == before)) changeFor(uid).OldProps = std::move(before);
  }
  s->Before.clear();
  s->Before.shrink_to_fit();
  std::vector<uint64_t> now;
  now.reserve(list.size());
  for (const auto& l : list) now.push_back(l->Uid);
  // Structural when the uid order differs from Begin, which includes layers added or removed.
  s->Structural = now != s->Order;
  if (!s->Structural) {
    s->Order.clear();
    s->Order.shrink_to_fit();
    s->Pool.clear();
  }
  // Compared before Snapshot. A canvas change alone is enough to make a step.
  const bool canvasChanged = !(s->Canvas == doc_.WorkCanvas());
  Snapshot();
  // A step that changed nothing is dropped without touching the redo steps.
  if (!s->Structural && s->Layers.empty() && !canvasChanged) return;
  // A new step ends the redo branch.
  DropRedo();
  s->Bytes = s->Measure();
  bytes_ += s->Bytes;
  steps_.push_back(std::move(s));
  pos_ = steps_.size();
  Trim();
  if (OnChanged) OnChanged();
}

void History::DropRedo() {
  while (steps_.size() > pos_) {
    bytes_ -= steps_.back()->Bytes;
    steps_.pop_back();
  }
}

void History::Trim() {
  // The newest step stays even when it alone is over the budget.
  size_t drop = 0;
  while (bytes_ > budget_ && drop + 1 < pos_) bytes_ -= steps_[drop++]->Bytes;
  // For example, a budget of 100 with steps of 60, 50 and 40 and pos_ 3 drops the first step,
  // leaving 90. The step at pos_ - 1 and any redo steps are never dropped.
  if (drop == 0) return;
  steps_.erase(steps_.begin(), steps_.begin() + static_cast<std::ptrdiff_t>(drop));
  // pos_ follows the erase, so it still counts the applied steps.
  pos_ -= drop;
}

void History::Apply(Step& s) {
  // applying_ stops Touch, Keep, Begin and Adopt from recording the history's own changes.
  applying_ = true;
  const PRasImage active = doc_.ActiveLayer();
  const uint64_t target = s.ActiveUid;
  // The active uid is exchanged like everything else, so the step now holds the one being left.
  s.ActiveUid = active ? active->Uid : 0;
  const auto swap = [&](TRasImageList& list) {
    if (s.Structural) {
      std::vector<uint64_t> order;
      for (const auto& l : list) order.push_back(l->Uid);
      // The present layers and the pool are gathered together. Those named in Order are rebuilt
      // into the list in that order, the rest go to the pool, and Order becomes the order just
      // left.
      TRasImageList all = std::move(list);
      for (auto& l : s.Pool) all.push_back(std::move(l));
      s.Pool.clear();
      list.clear();
      for (uint64_t uid : s.Order)
        for (auto& l : all)
          if (l && l->Uid == uid) {
            list.push_back(std::move(l));
            break;
          }
      for (auto& l : all)
        if (l) s.Pool.push_back(std::move(l));
      s.Order = std::move(order);
    }
    for (LayerChange& c : s.Layers) {
      TRasImage* l = FindIn(list, c.Uid);
      if (!l) l = FindIn(s.Pool, c.Uid);
      // A layer in neither the list nor the pool is skipped.
      if (!l) continue;
      if (c.OldProps) SwapProps(*l, *c.OldProps);
      for (int i = 0; i < 2; ++i) {
        if (!c.Parts[i]) continue;
        PixelChange& pc = *c.Parts[i];
        std::unique_ptr<Bitmap>& slot = Slot(*l, i == 1);
        // Whole parts swap the bitmap pointers. Tile parts swap pixels in place, and only when the
        // layer has that bitmap.
        if (pc.Whole) {
          std::swap(slot, pc.Bitmap_);
        } else if (slot) {
          const int bpp = PixelBytes(*slot);
          for (Tile& t : pc.Tiles) SwapTile(*slot, bpp, t);
        }
      }
    }
  };
  if (s.Structural) {
    // Structural changes go through EditLayers, which receives the swap lambda.
    doc_.EditLayers(swap);
  } else {
    // The list stays: the views hear of each layer that changed, as they
    // would from the command itself.
    swap(doc_.Layers());
    for (const LayerChange& c : s.Layers)
      for (int i = 0; i < doc_.Count(); ++i) {
        if (doc_.Layer(i)->Uid != c.Uid) continue;
        if (c.Parts[0] || c.Parts[1]) doc_.LayerPixelsChanged(i);
        if (c.OldProps) doc_.LayerPropertiesChanged(i);
      }
  }
  TWorkCanvas canvas = doc_.WorkCanvas();
  std::swap(canvas, s.Canvas);
  doc_.SetWorkCanvas(canvas);
  // The active layer is set only if the target uid is in the list after the swap.
  for (int i = 0; i < doc_.Count(); ++i)
    if (doc_.Layer(i)->Uid == target) doc_.SetActiveIndex(i);
  bytes_ -= s.Bytes;
  // Re-measured, because the swapped-in contents may differ in size from those swapped out.
  s.Bytes = s.Measure();
  bytes_ += s.Bytes;
  applying_ = false;
  // The baseline is taken after the apply, so Adopt does not mistake the restored state for an
  // unannounced change.
  Snapshot();
  if (OnChanged) OnChanged();
}

bool History::Undo() {
  // Any open step, explicit ones included, is closed first, so its changes are recorded before the
  // undo.
  if (open_) CloseStep();
  Adopt();
  if (pos_ == 0) return false;
  // Step pos_ - 1 is applied and pos_ drops. Redo applies step pos_ and raises it, the same swap
  // in the other direction.
  Apply(*steps_[--pos_]);
  return true;
}

bool History::Redo() {
  if (open_) CloseStep();
  Adopt();
  if (pos_ >= steps_.size()) return false;
  Apply(*steps_[pos_++]);
  return true;
}

bool History::JumpTo(size_t count) {
  if (open_) CloseStep();
  Adopt();
  // count is the number of steps to have applied: 0 undoes all of them and steps_.size() redoes
  // all of them. Each step in between is applied in turn.
  if (count > steps_.size() || count == pos_) return false;
  while (pos_ > count) Apply(*steps_[--pos_]);
  while (pos_ < count) Apply(*steps_[pos_++]);
  return true;
}

void History::Clear() {
  pending_.clear();
  // An explicit step in the middle of a command stays open but is marked Discard and its pool
  // emptied, so its End closes it without recording.
  if (open_ && depth_ > 0) {
    open_->Discard = true;
    open_->Pool.clear();
  } else {
    open_.reset();
    depth_ = 0;
    autoOpen_ = false;
  }
  steps_.clear();
  pos_ = 0;
  bytes_ = 0;
  // A new baseline, so the present state is where the history starts.
  Snapshot();
  if (OnChanged) OnChanged();
}

}  // namespace tv
