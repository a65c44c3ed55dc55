#include "app/editor_services.h"

#include "engine/settings_store.h"

namespace tv::app {

void EditorServices::LoadSettings(SettingsStore& store) {
  if (!store.Exists()) return;
  Processor.LoadSettings(store);
  Transformer.LoadSettings(store);
  RasterManager.LoadSettings(store);
  Polygons.LoadSettings(store);
  Painter.LoadSettings(store);
  Translator.LoadSettings(store);
  Shapes.LoadSettings(store);
}

void EditorServices::SaveSettings(SettingsStore& store) {
  // The reverse of the creation order: files written by earlier versions
  // keep their section order.
  Shapes.SaveSettings(store);
  Translator.SaveSettings(store);
  Painter.SaveSettings(store);
  Polygons.SaveSettings(store);
  RasterManager.SaveSettings(store);
  Transformer.SaveSettings(store);
  Processor.SaveSettings(store);
}

}  // namespace tv::app
