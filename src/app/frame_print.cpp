#include "app/frame_print.h"

#include <QPrinter>

#include "app/editor_actions.h"
#include "app/print/ras_printer.h"
#include "app/ras_frame.h"
#include "model/flatten.h"

namespace tv::app {

namespace {

PrintQuestions* g_questions = nullptr;

// SWAP POINT: the picture of the frame's current page. Until the frame has
// RenderCurrentPage, the visible layers flattened on the work canvas over
// its fill colour stand in for it; replace the body with that call.
bool PictureToPrint(TRasFrame& frame, Bitmap& out) {
  if (frame.LayerList.empty()) return false;
  return FlattenLayers(&out, &frame.LayerList, frame.FWorkCanvas.wWidth, frame.FWorkCanvas.wHeight,
                       frame.CanvasFillColor(), false);
}

}  // namespace

void SetPrintQuestions(PrintQuestions* questions) { g_questions = questions; }

void AddPrintCommand(TRasFrame& frame) {
  frame.Actions().Add({"Print1", "Print", nullptr, {QKeySequence::Print}, "document-print"},
                      [&frame] {
                        Bitmap picture;
                        if (!PictureToPrint(frame, picture) || IsEmptyBitmap(picture)) return;
                        QtPrintQuestions real(frame.DialogParent());
                        QPrinter printer(QPrinter::HighResolution);
                        TRasPrinter().PrintBitmap(picture, printer,
                                                  g_questions ? *g_questions : real);
                      });
}

}  // namespace tv::app
