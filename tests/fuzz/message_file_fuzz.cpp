// Any bytes read as a symbol file, a message file over those symbols and an opening
// name file: parsing ends, errors only go to the (silent) error box, and every text
// read can be asked for.
#include <cstdint>
#include <string>

#include "shell/message_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  // The symbol file up to the first NUL byte, the message file after it.
  const size_t cut = input.find('\0');
  const std::string symbolText = input.substr(0, cut);
  const std::string messageText = cut == std::string::npos ? input : input.substr(cut + 1);

  const zh::MessageSymbolTable symbols = zh::MessageSymbolTable::FromText(symbolText);
  for (const char* name : {"M_LANGUAGE_NAME", "M_CANCEL", "", "enum"}) symbols.IndexOf(name);
  const zh::MessageFile messages(symbols, messageText);
  for (int id = 0; id < 80; ++id) messages.GetText(id);
  messages.GetText(0xFFFF);

  const zh::OpeningNames names = zh::OpeningNames::FromText(input);
  for (uint32_t code = 0; code < 0x10000; code += 127) names.GetName(static_cast<uint16_t>(code));
  return 0;
}
