// The services the editor frame works with, handed to it by whoever created
// them (the program's start-up, or a test); they outlive the frame.
#pragma once

namespace tv {
class TRasImageManager;
class TRasPainter;
class TRasProcessor;
}  // namespace tv

namespace tv::app {

struct FrameServices {
  TRasImageManager& Manager;
  TRasPainter& Painter;
  TRasProcessor& Processor;
};

}  // namespace tv::app
