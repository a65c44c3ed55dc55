/*
 * Project keeps the layer list, the active index, the work canvas and the file state, and turns
 * each edit into notices to its subscribed listeners. Edits that go through Project open an undo
 * step with AutoStep before they touch the list, so the history sees the state from before the
 * change. List edits end in AfterLayersEdit, or in TakeLayer's own bookkeeping, which keep active_
 * in range and announce Layers before ActiveLayer. The announcedEmpty_ flag lets the first layers
 * of an empty project set the work canvas.
 */
#include "model/document/project.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "model/document/history.h"

namespace tv {

// Ids count up from 1 and are never reused, so a stale id passed to Unsubscribe matches nothing.
Project::ListenerId Project::Subscribe(Listener listener) {
  const ListenerId id = nextId_++;
  listeners_.emplace_back(id, std::move(listener));
  return id;
}

void Project::Unsubscribe(ListenerId id) {
  std::erase_if(listeners_, [id](const auto& l) { return l.first == id; });
}

void Project::Notify(Change kind, int index) {
  // A copy: a listener may subscribe or unsubscribe while it is told.
  const auto listeners = listeners_;
  const Notice n{kind, index};
  for (const auto& [id, listener] : listeners)
    if (listener) listener(n);
}

// A history that outlives its project (a child object of the editor frame)
// must not reach back into it.
Project::~Project() {
  if (history_) history_->DocumentGone();
}

void Project::AutoStep(const std::string& name) {
  if (history_) history_->AutoStep(name);
}

PRasImage Project::Layer(int index) const {
  return index >= 0 && index < Count() ? layers_[static_cast<size_t>(index)].get() : nullptr;
}

void Project::SetModified(bool modified) {
  if (modified_ == modified) return;
  modified_ = modified;
  Notify(Change::FileState);
}

void Project::MarkSaved(const std::string& path) {
  const bool changed = modified_ || fileName_ != path;
  fileName_ = path;
  modified_ = false;
  if (changed) Notify(Change::FileState);
}

void Project::ClampActive() {
  if (layers_.empty())
    active_ = -1;
  else
    active_ = std::clamp(active_, 0, Count() - 1);
}

void Project::AfterLayersEdit() {
  const int oldActive = active_;
  // Clamping also makes the first layer added to an empty project active: active_ goes from -1 to
  // 0.
  ClampActive();
  // The first layers of a project set its canvas; later ones keep it.
  if (announcedEmpty_ && !layers_.empty()) FitCanvasToLayers();
  // An edit that leaves the list empty does not mark the project modified.
  if (!layers_.empty()) SetModified(true);
  announcedEmpty_ = layers_.empty();
  Notify(Change::Layers);
  if (active_ != oldActive) Notify(Change::ActiveLayer);
}

void Project::AddLayer(std::unique_ptr<TRasImage> layer, int index) {
  if (!layer) return;
  // The step opens before the insert so that undo sees the list without the new layer.
  AutoStep("New Layer");
  if (index < 0 || index > Count()) index = Count();
  layers_.insert(layers_.begin() + index, std::move(layer));
  // The active layer stays the same layer.
  if (active_ >= index) ++active_;
  AfterLayersEdit();
}

std::unique_ptr<TRasImage> Project::TakeLayer(int index) {
  if (index < 0 || index >= Count()) return nullptr;
  std::unique_ptr<TRasImage> taken = std::move(layers_[static_cast<size_t>(index)]);
  layers_.erase(layers_.begin() + index);
  const int oldActive = active_;
  // With active 3 and index 1 removed, active becomes 2. When the active layer itself goes, the
  // index stays and names the next layer, or the last layer after clamping.
  if (active_ > index) --active_;
  ClampActive();
  // Unlike AfterLayersEdit, this marks the project modified even when the list is now empty.
  SetModified(true);
  announcedEmpty_ = layers_.empty();
  Notify(Change::Layers);
  // The active layer went (its index now names the next one) or moved down.
  if (active_ != oldActive || oldActive == index) Notify(Change::ActiveLayer);
  return taken;
}

void Project::RemoveLayer(int index) {
  const PRasImage l = Layer(index);
  if (!l) return;
  // The name is read and the step opened before the layer leaves the list.
  AutoStep("Delete " + l->Name);
  std::unique_ptr<TRasImage> taken = TakeLayer(index);
  if (history_) history_->Keep(std::move(taken));
}

void Project::MoveLayer(int from, int to) {
  if (from < 0 || from >= Count() || to < 0 || to >= Count() || from == to) return;
  AutoStep("Reorder " + layers_[static_cast<size_t>(from)]->Name);
  std::unique_ptr<TRasImage> l = std::move(layers_[static_cast<size_t>(from)]);
  layers_.erase(layers_.begin() + from);
  layers_.insert(layers_.begin() + to, std::move(l));
  const int oldActive = active_;
  // Moving 1 to 3 makes an active 2 into 1 and an active 3 into 2; moving 3 to 1 makes an active 1
  // into 2.
  if (active_ == from)
    active_ = to;
  else if (from < active_ && active_ <= to)
    --active_;
  else if (to <= active_ && active_ < from)
    ++active_;
  SetModified(true);
  Notify(Change::Layers);
  if (active_ != oldActive) Notify(Change::ActiveLayer);
}

void Project::Clear() {
  const bool hadLayers = !layers_.empty();
  const bool hadActive = active_ != -1;
  const bool hadFile = modified_ || !fileName_.empty();
  // Each notice below goes out only for state that actually changed.
  layers_.clear();
  // After the layers went: the history's picture of them is the empty list.
  if (history_) history_->Clear();
  announcedEmpty_ = true;
  active_ = -1;
  fileName_.clear();
  modified_ = false;
  if (hadLayers) Notify(Change::Layers);
  if (hadActive) Notify(Change::ActiveLayer);
  if (hadFile) Notify(Change::FileState);
}

void Project::EditLayers(const std::function<void(TRasImageList&)>& edit) {
  AutoStep("Edit Layers");
  edit(layers_);
  AfterLayersEdit();
}

void Project::LayerPixelsChanged(int index) {
  if (!Layer(index)) return;
  SetModified(true);
  Notify(Change::LayerPixels, index);
}

void Project::LayerPropertiesChanged(int index) {
  if (!Layer(index)) return;
  SetModified(true);
  Notify(Change::LayerProperties, index);
}

void Project::SetOpacity(int index, uint8_t alpha) {
  PRasImage l = Layer(index);
  if (!l || l->Alpha == alpha) return;
  AutoStep("Opacity " + l->Name);
  l->Alpha = alpha;
  LayerPropertiesChanged(index);
}

void Project::SetVisible(int index, bool visible) {
  PRasImage l = Layer(index);
  if (!l || l->Visible == visible) return;
  AutoStep((visible ? "Show " : "Hide ") + l->Name);
  l->Visible = visible;
  LayerPropertiesChanged(index);
}

void Project::SetActiveIndex(int index) {
  if (index < 0 || index >= Count()) return;
  if (index == active_) return;
  active_ = index;
  Notify(Change::ActiveLayer);
}

void Project::SetWorkCanvas(TWorkCanvas canvas) {
  if (canvas == canvas_) return;
  canvas_ = canvas;
  // A canvas given to layers already there is theirs: the next edit of the
  // list is no first load.
  if (!layers_.empty()) announcedEmpty_ = false;
  // Resizing the canvas of an empty project does not count as a modification.
  if (!layers_.empty()) SetModified(true);
  Notify(Change::WorkCanvas);
}

bool Project::Bounds(TRect& rect) const { return LayersBounds(layers_, rect); }

void Project::FitCanvasToLayers() {
  TRect r;
  if (Bounds(r))
    SetWorkCanvas({std::abs(r.Right - r.Left), std::abs(r.Bottom - r.Top)});
  else
    SetWorkCanvas({0, 0});
}

}  // namespace tv
