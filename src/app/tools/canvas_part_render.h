// Re-rendering a part of the main canvas. Compositing works pixel by pixel
// and the view mapping only shifts with the viewport's origin, so a part
// rendered through a view moved by the part's corner holds exactly the
// pixels a full render puts there.
#pragma once
#include "engine/geometry.h"

namespace tv::app {

class EditorContext;
class ToolHost;

// Renders the viewport rectangle r (clipped to the box) of the main canvas
// into its render bitmap. False when this display cannot be rendered in
// parts (rectangle display, Dark Outside, no bitmap yet); the caller then
// renders the whole canvas.
bool RenderMainPart(const EditorContext& ctx, const ToolHost& host, TRect r);

}  // namespace tv::app
