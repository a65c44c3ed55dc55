/*
 * Loads GraphicsMagick with dlopen on the first call and fills one static table with its
 * functions. Every later call returns the same table, or nullptr with the reason kept from that
 * first attempt.
 */
#include "model/codecs/magick_library.h"

#include <dlfcn.h>

#include <mutex>

#ifndef TOLLVANE_MAGICK_SONAME
// A build may name a different library file through this define.
#define TOLLVANE_MAGICK_SONAME "libGraphicsMagick-Q16.so.3"
#endif

namespace tv {

namespace {

template <typename F>
bool Resolve(void* lib, const char* name, F& f) {
  // The symbol's address is cast to the exact pointer type of the function it is assigned to.
  f = reinterpret_cast<F>(dlsym(lib, name));
  return f != nullptr;
}

}  // namespace

const MagickLibrary* OpenMagickLibrary(std::string* why) {
  static MagickLibrary api;
  static const MagickLibrary* opened = nullptr;
  static std::string failure;
  static std::once_flag once;
  std::call_once(once, [] {
    // RTLD_NOW resolves every symbol at load, so a missing dependency fails here rather than at a
    // later call; RTLD_LOCAL keeps the library's symbols out of later lookups.
    void* lib = dlopen(TOLLVANE_MAGICK_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
      const char* e = dlerror();
      failure = std::string("GraphicsMagick cannot be loaded: ") + (e ? e : TOLLVANE_MAGICK_SONAME);
      return;
    }
    const bool ok = Resolve(lib, "InitializeMagick", api.Initialize) &&
                    Resolve(lib, "MagickSetConfirmAccessHandler", api.SetConfirmAccessHandler) &&
                    Resolve(lib, "SetMagickResourceLimit", api.SetResourceLimit) &&
                    Resolve(lib, "GetExceptionInfo", api.GetException) &&
                    Resolve(lib, "DestroyExceptionInfo", api.DestroyException) &&
                    Resolve(lib, "GetMagickFileFormat", api.FileFormat) &&
                    Resolve(lib, "CloneImageInfo", api.CloneInfo) &&
                    Resolve(lib, "DestroyImageInfo", api.DestroyInfo) &&
                    Resolve(lib, "BlobToImage", api.BlobToImage) &&
                    Resolve(lib, "DispatchImage", api.Dispatch) &&
                    Resolve(lib, "DestroyImageList", api.DestroyList) &&
                    Resolve(lib, "GetMagickInfo", api.Info);
    if (!ok) {
      failure = "GraphicsMagick cannot be loaded: " TOLLVANE_MAGICK_SONAME " lacks a function";
      return;  // the library stays open; harmless
    }
    // Published only after every function resolved, so callers never see a partly filled table.
    opened = &api;
  });
  if (!opened && why) *why = failure;
  return opened;
}

}  // namespace tv
