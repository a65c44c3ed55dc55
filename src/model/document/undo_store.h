// One level of undo and redo for one layer. SaveUndo keeps a copy of a layer
// (record and pixels) as it was before an edit; Undo puts that copy back and
// keeps the layer's state before the first Undo for Redo.
//
// The copy goes back into the very layer it was taken from (TRasImage::Uid),
// not into a layer that happens to carry the same name: two layers of one
// name must not trade pixels. When that layer is gone, Undo and Redo do
// nothing.
//
//   store.SaveUndo(*layer);   // before the edit
//   store.Undo(layers, active);
//   store.Redo(layers);       // or Toggle (Ctrl+Z): Redo while RedoAvailable
#pragma once
#include <cstdint>

#include "engine/ras_image.h"

namespace tv {

class TRasImageManager;

class UndoStore {
 public:
  explicit UndoStore(const TRasImageManager& manager) : m_(manager) {}

  // Nothing is copied for a layer without pixels; RedoAvailable is cleared
  // either way.
  void SaveUndo(const TRasImage& layer);
  // Needs layers, a saved copy and an active layer (activeIndex >= 0).
  // Returns true when a layer changed.
  bool Undo(TRasImageList& layers, int activeIndex);
  bool Redo(TRasImageList& layers);
  // Redo while RedoAvailable, else Undo.
  bool Toggle(TRasImageList& layers, int activeIndex);
  bool RedoAvailable() const { return redoAvailable_; }
  bool CanUndo() const;
  bool CanRedo() const;
  // Empties both copies (a new project).
  void Clear();

 private:
  TRasImage* FindLayer(TRasImageList& layers, uint64_t uid) const;

  const TRasImageManager& m_;
  TRasImage undo_;
  TRasImage redo_;
  uint64_t undoLayer_ = 0;  // Uid of the layer the copies belong to
  uint64_t redoLayer_ = 0;
  bool redoAvailable_ = false;
};

}  // namespace tv
