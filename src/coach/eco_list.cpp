/*
 * Loads a list that ties groups of opening codes to numbered wave files, and picks a file for a
 * code. Parse alternates between ReadCodeList, which gathers the codes before a "{", and its own
 * loop over the block's items, then points the slot of each gathered code at one shared entry.
 * PickFile and At only look into those slots, so a code that was never listed gives an empty name
 * or null.
 */
#include "coach/eco_list.h"

#include <filesystem>
#include <vector>

#include "shell/locations.h"
#include "shell/message_reader.h"
#include "core/services.h"
#include "core/toolbox/scanner.h"

namespace zh {
namespace {

constexpr uint16_t kKeywordCapacity = 8;

// Reads one code list up to its "{"; false when the list is not good.
bool ReadCodeList(SymbolScanner& scanner, std::vector<int>& codes) {
  std::string token;
  bool good = false;
  for (;;) {
    const int32_t kind = scanner.NextToken(token);
    if (kind != kTokenIdentifier) {
      // The end of the text is no error: it is how a complete list stops, with no codes gathered
      // and false returned.
      if (kind != kTokenEnd) ErrorBox("Identifier expected in ECOList\n");
      return good;
    }
    const int first = ECOList::CodeFromName(token);
    if (first < 0) return good;
    // The cap bounds lists that repeat codes; a duplicate merely stores the same entry in its slot
    // again.
    if (codes.size() < ECOList::kCodes) codes.push_back(first);
    good = true;
    int32_t next = scanner.NextToken(token);
    if (next == kChatRange) {
      // A range must prove itself again: "B10-B12" adds 111 and 112 to the 110 already stored,
      // while "B12-B10" adds nothing and, if "{" follows, makes the whole list bad.
      good = false;
      if (scanner.NextToken(token) != kTokenIdentifier) return false;
      const int last = ECOList::CodeFromName(token);
      if (last > first) {
        for (int code = first + 1; code <= last && codes.size() < ECOList::kCodes; ++code)
          codes.push_back(code);
        good = true;
      }
      next = scanner.NextToken(token);
    }
    if (next == kChatComma) continue;
    if (next == kChatOpen) return good;
    return false;
  }
}

}  // namespace

ECOList::ECOList(const std::string& fileName, std::string talkFolder)
    : talkFolder_(talkFolder.empty() ? std::filesystem::path(fileName).parent_path().string()
                                     : std::move(talkFolder)) {
  // A file that cannot be read leaves all slots null.
  FileText file = ReadMessageFileText(fileName, true);
  if (file.ok()) Parse(file.bytes, fileName);
}

std::unique_ptr<ECOList> ECOList::Empty(std::string talkFolder) {
  // The default constructor is private, so std::make_unique could not reach it.
  std::unique_ptr<ECOList> list(new ECOList());
  list->talkFolder_ = std::move(talkFolder);
  return list;
}

int ECOList::CodeFromName(std::string_view identifier) {
  if (identifier.size() != 3) return -1;
  // Clearing this bit turns a lower-case ASCII letter into its capital, so "c45" and "C45" both
  // give 2 * 100 + 45 = 245.
  const char letter = static_cast<char>(identifier[0] & ~0x20);
  if (letter < 'A' || letter > 'E') return -1;
  const char tens = identifier[1], units = identifier[2];
  if (tens < '0' || tens > '9' || units < '0' || units > '9') return -1;
  return (letter - 'A') * 100 + (tens - '0') * 10 + (units - '0');
}

void ECOList::Parse(const std::string& text, const std::string& fileName) {
  SymbolScanner scanner(text, kKeywordCapacity, false);
  scanner.SetQuoteChar('"');
  scanner.AddKeyword("{", kChatOpen);
  scanner.AddKeyword("}", kChatClose);
  scanner.AddKeyword(",", kChatComma);
  scanner.AddKeyword("-", kChatRange);
  scanner.AddKeyword(";", kChatSemicolon);
  std::string token;
  for (;;) {
    std::vector<int> codes;
    if (!ReadCodeList(scanner, codes)) return;
    auto entry = std::make_shared<ChatEntry>(0);
    bool more = true;
    for (;;) {
      const int32_t kind = scanner.NextToken(token);
      if (kind == kChatClose) break;
      if (kind == kTokenString) {
        std::string number;
        // An item is a quoted string, a comma, an integer and a semicolon. The string is
        // overwritten by the next token; only the number is kept, as text.
        if (scanner.NextToken(token) != kChatComma || scanner.NextToken(number) != kTokenInteger) {
          more = false;
          break;
        }
        if (scanner.NextToken(token) != kChatSemicolon) {
          ErrorBox("';' ..." + number + "\n" + fileName);
          more = false;
          break;
        }
        entry->Add(number);
        continue;
      }
      ErrorBox("} expected\n" + token + "\n" + fileName);
      more = false;
      break;
    }
    // This runs after a broken block too, so the items read before the error still count. A later
    // block replaces the entry of a code listed earlier, but an empty one leaves it alone.
    if (!entry->Texts().empty())
      for (int code : codes) codes_[static_cast<size_t>(code)] = entry;
    if (!more) return;
  }
}

const ChatEntry* ECOList::At(int index) const {
  if (index < 0 || index >= kCodes) return nullptr;
  return codes_[static_cast<size_t>(index)].get();
}

std::string ECOList::PickFile(int index) {
  if (index < 0 || index >= kCodes || !codes_[static_cast<size_t>(index)]) return {};
  std::string name;
  codes_[static_cast<size_t>(index)]->Pick(name, true, false);
  // A picked "12" becomes "12.wav" in the "ECO" folder.
  return JoinPath(JoinPath(talkFolder_, "ECO"), name + ".wav");
}

}  // namespace zh
