#include "app/frame/frame_print.h"

#include <QPrinter>

#include "app/context/editor_actions.h"
#include "app/frame/current_page.h"
#include "app/frame/ras_frame.h"
#include "app/print/ras_printer.h"

namespace tv::app {

namespace {

PrintQuestions* g_questions = nullptr;

// The whole picture on every page: the page a tool switched to must not
// make a print of one layer.
bool PictureToPrint(TRasFrame& frame, Bitmap& out) { return RenderWholePicture(frame, out); }

}  // namespace

void SetPrintQuestions(PrintQuestions* questions) { g_questions = questions; }

void AddPrintCommand(TRasFrame& frame) {
  frame.Actions().Add(
      {"Print1", "Print", nullptr, {QKeySequence::Print}, "document-print"}, [&frame] {
        Bitmap picture;
        if (!PictureToPrint(frame, picture) || IsEmptyBitmap(picture)) return;
        QtPrintQuestions real(frame.DialogParent());
        QPrinter printer(QPrinter::HighResolution);
        TRasPrinter().PrintBitmap(picture, printer, g_questions ? *g_questions : real);
      });
}

}  // namespace tv::app
