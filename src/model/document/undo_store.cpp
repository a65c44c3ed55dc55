/*
 * The store keeps one undo copy and one redo copy of a layer, with TRasImageManager doing the
 * copying and emptiness tests. redoAvailable_ decides which way Toggle goes.
 */
#include "model/document/undo_store.h"

#include "model/document/ras_image_manager.h"

namespace tv {

void UndoStore::SaveUndo(const TRasImage& layer) {
  if (!m_.IsImageEmpty(layer)) {
    m_.CopyImage(layer, undo_);
    undoLayer_ = layer.Uid;
  }
  // A new save makes the next Toggle an Undo, even though redo_ still holds its earlier copy.
  redoAvailable_ = false;
}

TRasImage* UndoStore::FindLayer(TRasImageList& layers, uint64_t uid) const {
  for (auto& rec : layers)
    if (rec && rec->Uid == uid) return rec.get();
  return nullptr;
}

bool UndoStore::CanUndo() const { return !m_.IsImageEmpty(undo_); }
bool UndoStore::CanRedo() const { return !m_.IsImageEmpty(redo_); }

bool UndoStore::Undo(TRasImageList& layers, int activeIndex) {
  // activeIndex is only checked for being non-negative; the layer to restore is found by
  // undoLayer_, not by index.
  if (layers.empty() || !CanUndo() || activeIndex < 0) return false;
  TRasImage* layer = FindLayer(layers, undoLayer_);
  if (!layer) return false;
  // Repeated undos keep the redo copy taken by the first.
  if (!redoAvailable_) {
    m_.CopyImage(*layer, redo_);
    redoLayer_ = layer->Uid;
  }
  redoAvailable_ = true;
  // After Save A, Edit and Undo, the layer holds A and redo_ holds the edited state. A second Undo
  // writes A again and leaves redo_ as it was.
  m_.CopyImage(undo_, *layer);
  return true;
}

bool UndoStore::Redo(TRasImageList& layers) {
  if (layers.empty() || !CanRedo()) return false;
  TRasImage* layer = FindLayer(layers, redoLayer_);
  if (!layer) return false;
  m_.CopyImage(redo_, *layer);
  // Clearing the flag sends the next Toggle back to Undo, so Ctrl+Z alternates between the two
  // states.
  redoAvailable_ = false;
  return true;
}

bool UndoStore::Toggle(TRasImageList& layers, int activeIndex) {
  return redoAvailable_ ? Redo(layers) : Undo(layers, activeIndex);
}

void UndoStore::Clear() {
  m_.ClearImage(undo_);
  m_.ClearImage(redo_);
  undoLayer_ = redoLayer_ = 0;
  redoAvailable_ = false;
}

}  // namespace tv
