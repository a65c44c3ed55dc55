// The editor's "Print" command: the current page's picture, printed through
// TRasPrinter with the print dialog and the print preview.
#pragma once

namespace tv::app {

class TRasFrame;
class PrintQuestions;

// Adds the action "Print1" to the frame's actions.
void AddPrintCommand(TRasFrame& frame);
// Replaces the print dialog and the preview (tests); nullptr restores them.
void SetPrintQuestions(PrintQuestions* questions);

}  // namespace tv::app
