// "protocol.txt": the technical messages, one line each as its bytes and CR LF,
// flushed line by line. Opening empties the file; a line written while it is
// closed opens it again first. Another start of the program over the same folder
// holds the file (its lock): this one then adds its lines after the other's,
// neither emptying the file nor writing over its lines. When the file cannot be
// made the lines are lost here and shown elsewhere.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace zh {

class ProtocolFile {
 public:
  static constexpr const char* kFileName = "protocol.txt";

  explicit ProtocolFile(std::string path);
  ~ProtocolFile();
  ProtocolFile(const ProtocolFile&) = delete;
  ProtocolFile& operator=(const ProtocolFile&) = delete;

  // Creates the file anew, or opens it for lines at its end when another program
  // holds it; false when it cannot be made.
  bool Open();
  // Writes the line (opening the file when closed); false when it is not written.
  bool WriteLine(std::string_view text);
  void Close();
  bool IsOpen() const { return file_ != nullptr; }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  std::FILE* file_ = nullptr;
};

}  // namespace zh
