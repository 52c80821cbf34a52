// Any text expanded as a remark with any context: the expansion ends, reads nothing
// outside its text, and a remark composed from it can be quoted and read.
#include <cstdint>
#include <cstring>
#include <string>

#include "coach/chatter.h"

namespace {

class FuzzSettings final : public zh::ChatterSettings {
 public:
  std::string ChristName() const override { return "Ann"; }
  std::string SurName() const override { return ""; }
  std::string Town() const override { return "Gent"; }
  bool Male() const override { return false; }
  std::string TalkFolder() const override { return {}; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8) return 0;
  static FuzzSettings settings;
  // No scripts: every inserted word is its "NOTEXT" line, which is still a word.
  static zh::Chatter chatter({"/nonexistent/Chatter", "English"}, settings, nullptr);
  zh::ChatContext context;
  context.piece = data[0];
  context.square = data[1];
  int32_t side;
  std::memcpy(&side, data + 2, sizeof side);
  context.side = side;
  context.file = static_cast<int16_t>(static_cast<int8_t>(data[6]));
  context.threat.from = static_cast<int8_t>(data[7] & 63);
  context.threat.to = static_cast<int8_t>(data[7] >> 2);
  context.notation = "Nf3";
  const std::string text(reinterpret_cast<const char*>(data + 8), size - 8);
  chatter.Expand(text, context);
  chatter.SayEvent(data[0] % 230, context);
  chatter.QuoteText();
  chatter.GetText();
  return 0;
}
