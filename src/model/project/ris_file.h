// The RIS reader over any byte source (the fuzz target and tests use
// memory); TRasImageManager::LoadRis wraps it with the file, Busy and events.
#pragma once
#include <string>

#include "model/document/ras_image_manager.h"
#include "model/io/byte_source.h"
#include "model/io/file_result.h"

namespace tv {

// Appends the layers of a RIS stream to the list; stops at the first damage
// with the layers read so far kept. `path` names the file in messages.
FileResult ReadRisLayers(TRasImageManager& m, ByteSource& src, const std::string& path,
                         TRasImageList& list);

}  // namespace tv
