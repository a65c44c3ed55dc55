// The picture of the "Active Layer" page: the active layer alone at its
// canvas place, drawn through the main view as its image, its mask or one
// colour channel, raw or as it composes ("Preview Mask Result").
#pragma once
#include <QFont>

#include "engine/bitmap.h"
#include "engine/ras_image.h"
#include "engine/view_control.h"

namespace tv {
class TRasPainter;
}

namespace tv::app {

// The tabs of tcActLyr, in their order.
enum TActLyrTab : int { atImage = 0, atMask = 1, atRed = 2, atGreen = 3, atBlue = 4 };

// Paints the layer's tab onto b, which already holds the background:
//   Image        the layer, with its mask and Alpha only when previewMask;
//   Red/Green/Blue  the same with only that channel of the image;
//   Mask         previewMask: the image multiplied by the mask lightened by
//                32; otherwise the mask itself blended at 230 of 255.
//                Without a mask: the image (previewMask) under a red
//                outline and cross and the text "[ name ] No Mask Data!".
// The layer is only borrowed: its own bitmaps are in place on return, also
// when painting throws.
void PaintActiveLayerTab(TRasPainter& painter, const TViewRec& view, TRasImage& layer, int tab,
                         bool previewMask, const QFont& font, Bitmap& b);

}  // namespace tv::app
