// The brush the paint tools stamp, the one home of the chosen brush: the
// source is the brush picked from the library or made from a layer (a
// copy), Brush is built from it for the current size, strength,
// colour mode and foreground colour.
#pragma once
#include <memory>

#include "engine/colour.h"
#include "engine/ras_image.h"

namespace tv::app {

class TBrushSettings {
 public:
  TBrushSettings();
  ~TBrushSettings();

  // "User Define Color" (true: a solid colour through the brush's shape) or
  // "Original Brush" (false). The foreground colour by default: a brush's
  // own picture darkens towards its black rim, which greys a stroke.
  bool MonoColor = true;

  const TRasImage& Source() const { return *source_; }
  const TRasImage& Brush() const { return *brush_; }
  TRasImage& Brush() { return *brush_; }
  bool Empty() const;

  // Copies a library brush into the source (the built-in brush when empty).
  void SetSource(const TRasImage& brush);
  // The brush the user chose (Brush menu, brush browser, a layer made a
  // brush): the source from now on, ahead of any start brush.
  void Choose(const TRasImage& brush);
  bool Chosen() const { return chosen_; }
  // Builds Brush from the source: the picture scaled to size pixels wide,
  // its footprint the source's mask stretched to it (or the grey picture of
  // the picture when the source has no mask); in MonoColor mode the
  // footprint is the grey picture and the picture is filled with fore.
  // Nothing when the source is empty.
  void Build(int32_t size, uint8_t strength, TColor fore);
  // A new foreground colour: nothing when the brush already has it at (0, 0);
  // in MonoColor mode the picture is refilled. True when something changed.
  bool Recolour(TColor c);

  // The built-in brush "RasBrush01": a solid white disc (MakeBuiltInBrush).
  static std::unique_ptr<TRasImage> BuiltInBrush();

 private:
  std::unique_ptr<TRasImage> source_;
  std::unique_ptr<TRasImage> brush_;
  bool chosen_ = false;
};

// The brush the editor starts with from a library: "Circle01" when present,
// else the first brush, else the built-in one. (The brush library replaces
// this once it chooses brushes itself.)
const TRasImage* ChooseStartBrush(const TRasImageList& library);

}  // namespace tv::app
