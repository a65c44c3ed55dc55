// The service objects of the editor: created once where the program starts
// and handed down by reference, so the executable and the editor module can
// never hold two copies, and nothing writes the settings file behind the
// caller's back.
#pragma once

#include "app/frame_services.h"
#include "app/i18n/language_translater.h"
#include "engine/painter.h"
#include "engine/polygon_math.h"
#include "engine/processor.h"
#include "engine/shape_decoder.h"
#include "engine/transformer.h"
#include "model/codecs/raster_manager.h"
#include "model/document/ras_image_manager.h"

namespace tv {
class SettingsStore;
}

namespace tv::app {

// One of each, created in the start-up order (members are constructed in
// declaration order and destroyed in reverse).
class EditorServices {
 public:
  EditorServices() = default;
  EditorServices(const EditorServices&) = delete;
  EditorServices& operator=(const EditorServices&) = delete;

  // Each service reads its section; nothing is read when the file does not
  // exist, so a first run keeps the built-in start values.
  void LoadSettings(SettingsStore& store);
  // Each service writes its section into the store, in the order the
  // sections have always had in the file; the caller writes the file.
  void SaveSettings(SettingsStore& store);

  FrameServices ForFrame() { return {ImageManager, Painter, Processor}; }

  TRasProcessor Processor;
  TRasTransformer Transformer;
  TRasManager RasterManager;
  TRasImageManager ImageManager;
  TPolygonOperate Polygons;
  TRasPainter Painter;
  TLanguageTranslater Translator;
  TShapeDecoder Shapes;
};

}  // namespace tv::app
