/*
 * Opens the libav libraries at run time and fills a table with their functions. Get does this on
 * its first call and gives the same answer from then on, a null after a failed load included.
 */
#include "text/video/libav_library.h"

#include <dlfcn.h>

#include <atomic>
#include <string>

namespace zh {

namespace {

// Kept outside Get so that Loaded can be asked without starting a load.
std::atomic<bool> gLoaded{false};

// Opened for good: the decoders keep their own state inside the libraries.
void* Open(const char* stem, int major) {
  // The major version comes from the headers of the build, as struct layouts may differ between
  // majors; stem "libavutil" and major 58 would give "libavutil.so.58".
  const std::string soname = std::string(stem) + ".so." + std::to_string(major);
  return dlopen(soname.c_str(), RTLD_NOW | RTLD_LOCAL);
}

template <class Function>
bool Resolve(void* const* libraries, int count, const char* name, Function& function) {
  // Stops at the first library that exports the name.
  for (int i = 0; i < count && !function; ++i) function = reinterpret_cast<Function>(dlsym(libraries[i], name));
  return function != nullptr;
}

bool Load(LibavLibrary& lib) {
  void* const libraries[] = {Open("libavutil", LIBAVUTIL_VERSION_MAJOR),
                             Open("libavcodec", LIBAVCODEC_VERSION_MAJOR),
                             Open("libavformat", LIBAVFORMAT_VERSION_MAJOR),
                             Open("libswscale", LIBSWSCALE_VERSION_MAJOR)};
  constexpr int kCount = static_cast<int>(sizeof libraries / sizeof libraries[0]);
  for (void* library : libraries)
    if (!library) return false;
  bool complete = true;
// Resolve stands left of && so that the remaining names are still looked up after one has failed.
#define ZH_LIBAV_FUNCTION(name) complete = Resolve(libraries, kCount, #name, lib.name) && complete;
  ZH_LIBAV_FUNCTIONS
#undef ZH_LIBAV_FUNCTION
  return complete;
}

}  // namespace

const LibavLibrary* LibavLibrary::Get() {
  static const LibavLibrary* const library = [] {
    static LibavLibrary lib;
    const bool complete = Load(lib);
    gLoaded = true;
    return complete ? &lib : nullptr;
  }();
  return library;
}

bool LibavLibrary::Loaded() { return gLoaded; }

}  // namespace zh
