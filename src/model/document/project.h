// Project: the document the editor works on. It owns the layers, the
// active layer, the work canvas, the file the project came from and whether
// it changed since it was loaded or saved. Every change goes through it and
// is announced to its listeners as one Notice, so the views redraw from the
// notices instead of being refreshed by whoever made the change.
//
//   Project doc;
//   auto id = doc.Subscribe([](const Project::Notice& n) { ... });
//   doc.AddLayer(std::move(layer));        // Notice{Change::Layers}
//   doc.SetOpacity(0, 128);                // Notice{Change::LayerProperties, 0}
//   doc.Unsubscribe(id);
//
// Code that still edits the list or a layer in place (the loaders, the layer
// commands) does so through EditLayers() or Layers() and then says what it
// did with LayersEdited(), LayerPixelsChanged() or LayerPropertiesChanged().
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/geometry.h"
#include "engine/ras_image.h"

namespace tv {

class History;

// The size of the picture that Export, Print and Copy take, placed at (0, 0).
struct TWorkCanvas {
  int32_t wWidth = 0;
  int32_t wHeight = 0;
  bool operator==(const TWorkCanvas&) const = default;
};

class Project {
 public:
  enum class Change : uint8_t {
    Layers,           // added, removed, reordered or replaced
    LayerPixels,      // one layer's image or mask
    LayerProperties,  // one layer's opacity, visibility, name, place
    ActiveLayer,
    WorkCanvas,
    FileState,  // file name or modified flag
  };
  struct Notice {
    Change Kind;
    int Index = -1;  // the layer, for LayerPixels and LayerProperties
  };
  using Listener = std::function<void(const Notice&)>;
  using ListenerId = int;

  Project() = default;
  ~Project();
  Project(const Project&) = delete;
  Project& operator=(const Project&) = delete;

  ListenerId Subscribe(Listener listener);

  // The undo history that records this project's changes (History's
  // constructor attaches itself). Changes made through SetOpacity,
  // SetVisible, MoveLayer, AddLayer, RemoveLayer and EditLayers open a step
  // of their own when no command has opened one; Clear empties it.
  void SetHistory(History* history) { history_ = history; }
  History* GetHistory() const { return history_; }
  void Unsubscribe(ListenerId id);

  // ---- layers
  const TRasImageList& Layers() const { return layers_; }
  // For code that edits the list in place: call LayersEdited() after.
  TRasImageList& Layers() { return layers_; }
  int Count() const { return static_cast<int>(layers_.size()); }
  bool Empty() const { return layers_.empty(); }
  PRasImage Layer(int index) const;

  // Inserts at index (appends when out of range); the new layer becomes
  // active when it is the first.
  void AddLayer(std::unique_ptr<TRasImage> layer, int index = -1);
  // Returns the layer taken out (nullptr when the index is out of range).
  std::unique_ptr<TRasImage> TakeLayer(int index);
  // The history keeps the layer for Undo.
  void RemoveLayer(int index);
  // The layer at from goes to to; the active layer stays the same layer.
  void MoveLayer(int from, int to);
  // Removes every layer: no active layer, no file, unmodified. The canvas
  // stays (New proposes its size); the next layers set it again.
  void Clear();

  // Runs edit on the list (a loader appending, a command reordering), then
  // keeps the active index valid and announces Layers. A project that had
  // no layers at its last notice and has some now takes their bounding
  // size as its work canvas: a project opened after Close All gets its own
  // canvas, not the previous one's.
  void EditLayers(const std::function<void(TRasImageList&)>& edit);
  // The list was changed in place without EditLayers.
  void LayersEdited() { AfterLayersEdit(); }

  void LayerPixelsChanged(int index);
  void LayerPropertiesChanged(int index);
  // The layer's opacity (Alpha); nothing when it already has it.
  void SetOpacity(int index, uint8_t alpha);
  void SetVisible(int index, bool visible);

  // ---- active layer: -1 only when there are no layers
  int ActiveIndex() const { return active_; }
  PRasImage ActiveLayer() const { return Layer(active_); }
  // Out-of-range indexes are ignored.
  void SetActiveIndex(int index);

  // ---- work canvas
  const TWorkCanvas& WorkCanvas() const { return canvas_; }
  void SetWorkCanvas(TWorkCanvas canvas);
  // The canvas takes the size of the layers' bounding rectangle (0 x 0
  // without layers).
  void FitCanvasToLayers();
  // The layers' bounding rectangle; false without layers.
  bool Bounds(TRect& rect) const;

  // ---- file and modified state
  const std::string& FileName() const { return fileName_; }
  bool Modified() const { return modified_; }
  // After a successful load or save of the whole project under path.
  void MarkSaved(const std::string& path);
  void SetModified(bool modified);

 private:
  void Notify(Change kind, int index = -1);
  void AutoStep(const std::string& name);
  void AfterLayersEdit();
  void ClampActive();

  TRasImageList layers_;
  int active_ = -1;
  TWorkCanvas canvas_;
  std::string fileName_;
  bool modified_ = false;
  // The list was empty when Layers was last announced.
  bool announcedEmpty_ = true;
  std::vector<std::pair<ListenerId, Listener>> listeners_;
  History* history_ = nullptr;
  ListenerId nextId_ = 1;
};

}  // namespace tv
