// The scratch folder of the fuzz targets that read their input from files: made once per
// process under the temporary folder; an input's bytes are written into files there.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace zh::fuzz {

// The base path `stem` inside this process's scratch folder.
inline std::string ScratchBase(const char* stem) {
  static const std::string folder = [] {
    std::string dir = (std::filesystem::temp_directory_path() / "zh-fuzz-XXXXXX").string();
    if (!mkdtemp(dir.data())) std::abort();
    return dir;
  }();
  return folder + "/" + stem;
}

inline void WriteScratchFile(const std::string& path, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
}

}  // namespace zh::fuzz
