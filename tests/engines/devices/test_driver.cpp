// A device driver for the tests: its name is "Board " and its file's stem, so that
// copies under other names tell themselves apart. ZH_DRIVER_REFUSES makes "Ser5"
// answer that the device cannot be used; ZH_DRIVER_WITHOUT_SER5 leaves that export out.
#include <dlfcn.h>

#include <string>

namespace {

std::string& Name() {
  static std::string name;
  return name;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) const char* Ser7() {
  if (Name().empty()) {
    Dl_info info{};
    std::string file = ::dladdr(reinterpret_cast<void*>(&Ser7), &info) != 0 && info.dli_fname
                           ? info.dli_fname
                           : "";
    size_t slash = file.rfind('/');
    if (slash != std::string::npos) file.erase(0, slash + 1);
    size_t dot = file.rfind('.');
    if (dot != std::string::npos) file.erase(dot);
    Name() = "Board " + file;
  }
  return Name().c_str();
}

#ifndef ZH_DRIVER_WITHOUT_SER5
extern "C" __attribute__((visibility("default"))) int Ser5() {
#ifdef ZH_DRIVER_REFUSES
  return 3;
#else
  return 0;
#endif
}
#endif
