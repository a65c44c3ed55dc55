// The undo history of a project: a list of named steps, each holding only
// what its change took away. Undo and redo swap a step's contents with the
// project's, so one stored state serves both directions.
//
//   History h(doc);                  // doc.SetHistory(&h) is done for you
//   h.Begin("Spray Paint");          // or let a document change open one
//   h.TouchRect(*layer, false, r);   // before pixels in r change
//   ... stamp ...
//   h.End();
//   h.Undo();  h.Redo();  h.JumpTo(0);
//
// What a step keeps:
// - pixels: the 64 x 64 tiles a stroke touched (TouchRect), or, after a
//   TouchLayer, the tiles that differ from the copy taken before; a bitmap
//   that changed size or came or went is kept whole;
// - properties (name, place, opacity, visibility, ...): the old values of the
//   layers whose values changed, found by comparing with a snapshot taken at
//   Begin;
// - the layer list: the order of layer identities, and the layer records
//   that left the list (moved here, not copied).
// Layers are found by identity (TRasImage::Uid), so steps survive reorders
// and renames.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/geometry.h"
#include "engine/ras_image.h"
#include "model/document/project.h"

namespace tv {

class History {
 public:
  static constexpr int kTile = 64;
  // A quarter of physical memory, at most 2 GB.
  static size_t DefaultBudget();

  explicit History(Project& doc);
  ~History();
  History(const History&) = delete;
  // The project is being destroyed: nothing more is asked of it.
  void DocumentGone() { docGone_ = true; }
  History& operator=(const History&) = delete;

  // Opens a step; a step opened inside another joins it. A step left open
  // by AutoStep is closed first.
  void Begin(const std::string& name);
  void End();
  // Before a change that no command announced (an opacity slider, a
  // visibility box): opens a step of that name unless one is open. A run
  // of changes of one name (a slider drag) stays one step.
  void AutoStep(const std::string& name);
  // Closes a step AutoStep left open.
  void Close();
  // A gesture (a stroke, a drag): a step of its own that stays open until
  // Close, the next step or Undo.
  void BeginGesture(const std::string& name);
  // Inside a step opened by Begin (a named command).
  bool InCommand() const { return open_ && depth_ > 0; }
  bool InStep() const { return open_ != nullptr; }
  // Code that changed layer properties or the order before saying so (a
  // list widget renaming, hiding or dragging a layer) is caught up with
  // here: the difference from the state after the last step becomes a step
  // of its own. Begin, Undo, Redo and every document notice outside a step
  // call it.
  void Adopt();

  // Before the layer's pixels change in ways only a comparison can find
  // (fill, text, crop): a copy of its image and/or mask to compare at End.
  enum Part : unsigned { kImage = 1, kMask = 2, kBoth = 3 };
  void TouchLayer(const TRasImage& layer, unsigned parts = kBoth);
  // Before the pixels of rect (in the bitmap's own coordinates) of the
  // layer's image or mask change: keeps the tiles not kept yet.
  void TouchRect(const TRasImage& layer, bool mask, const TRect& rect);
  // A layer taken out of the list during a step: the step keeps it so that
  // Undo can put it back. Without an open step it is simply freed.
  void Keep(std::unique_ptr<TRasImage> layer);
  // Where a command that takes layers out puts them (TrashImages'
  // removed); nullptr without an open step.
  TRasImageList* KeepList();

  // A step AutoStep left open counts: it is closed by Undo.
  bool CanUndo() const { return pos_ > 0 || autoOpen_; }
  bool CanRedo() const { return pos_ < steps_.size() && !autoOpen_; }
  bool Undo();
  bool Redo();
  // Undoes or redoes until `count` steps are applied (0: all undone).
  bool JumpTo(size_t count);
  // Forgets every step (Close All, another project). Inside a command the
  // rest of that command is not recorded either: the project it loads is
  // where the new history starts.
  void Clear();

  size_t Count() const { return steps_.size(); }
  // Steps applied: Undo takes back Name(Position() - 1).
  size_t Position() const { return pos_; }
  const std::string& Name(size_t i) const;
  size_t Bytes() const { return bytes_; }
  size_t Budget() const { return budget_; }
  // Called when what Undo or Redo would do changed (a step kept, taken
  // back or given again, a gesture begun, the history cleared).
  std::function<void()> OnChanged;
  void SetBudget(size_t bytes);

 private:
  struct Step;
  struct Pending;
  void Snapshot();
  void CloseStep();
  void Apply(Step& s);
  void Trim();
  void DropRedo();
  Pending* PendingFor(const TRasImage& layer);

  Project& doc_;
  std::vector<std::unique_ptr<Step>> steps_;
  size_t pos_ = 0;
  size_t bytes_ = 0;
  size_t budget_;
  int depth_ = 0;
  bool autoOpen_ = false;
  std::unique_ptr<Step> open_;
  std::vector<std::unique_ptr<Pending>> pending_;
  bool applying_ = false;
  // Every layer's identity and properties after the last step, in order.
  std::vector<std::pair<uint64_t, struct Props>> baseline_;
  Project::ListenerId listener_ = 0;
  bool docGone_ = false;
};

}  // namespace tv
