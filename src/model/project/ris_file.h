// The RIS reader over any byte source (the fuzz target and tests use
// memory); TRasImageManager::LoadRis wraps it with the file, Busy and events.
#pragma once
#include <string>

#include "model/document/ras_image_manager.h"
#include "model/io/byte_source.h"
#include "model/io/file_result.h"

namespace tv {

// Writes the project as a RIS file into the open descriptor (from offset 0),
// naming `full` in messages and progress; the caller makes the file whole.
FileResult WriteRisTo(TRasImageManager& m, int fd, const std::string& full,
                      const TRasImageList& list, uint8_t kind);

// Appends the layers of a RIS stream to the list; stops at the first damage
// with the layers read so far kept. `path` names the file in messages.
FileResult ReadRisLayers(TRasImageManager& m, ByteSource& src, const std::string& path,
                         TRasImageList& list);

}  // namespace tv
