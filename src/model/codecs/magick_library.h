// GraphicsMagick, opened on first use instead of at start-up: it brings
// some forty libraries whose loading and start-up code took most of the
// program's start-up time, and only the rarer picture formats need it.
#pragma once
#include <magick/api.h>

#include <string>

namespace tv {

struct MagickLibrary {
  decltype(&::InitializeMagick) Initialize;
  decltype(&::MagickSetConfirmAccessHandler) SetConfirmAccessHandler;
  decltype(&::SetMagickResourceLimit) SetResourceLimit;
  decltype(&::GetExceptionInfo) GetException;
  decltype(&::DestroyExceptionInfo) DestroyException;
  decltype(&::GetMagickFileFormat) FileFormat;
  decltype(&::CloneImageInfo) CloneInfo;
  decltype(&::DestroyImageInfo) DestroyInfo;
  decltype(&::BlobToImage) BlobToImage;
  decltype(&::DispatchImage) Dispatch;
  decltype(&::DestroyImageList) DestroyList;
  decltype(&::GetMagickInfo) Info;
};

// The library with every function resolved, or nullptr (and the reason in
// `why`) when it cannot be opened. Opened once; thread-safe.
const MagickLibrary* OpenMagickLibrary(std::string* why = nullptr);

}  // namespace tv
