#include "database/pgn/pgn_write_back.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "database/game/game_item.h"
#include "database/pgn/pgn_reader.h"
#include "database/pgn/pgn_writer.h"

namespace zh {

namespace {

// The writer's text split at the empty line after its tags.
struct Rendered {
  std::vector<std::pair<std::string, std::string>> tags;  // name, "[...]" line without its end
  std::string movetext;
};

Rendered Split(const std::string& text) {
  Rendered r;
  const size_t blank = text.find("\r\n\r\n");
  const size_t tagsEnd = blank == std::string::npos ? 0 : blank + 2;
  for (size_t at = 0; at < tagsEnd;) {
    const size_t end = text.find("\r\n", at);
    const std::string line = text.substr(at, end - at);
    const size_t space = line.find(' ');
    r.tags.emplace_back(line.substr(1, space == std::string::npos ? 0 : space - 1), line);
    at = end + 2;
  }
  r.movetext = blank == std::string::npos ? text : text.substr(blank + 4);
  return r;
}

const std::string* Find(const Rendered& r, const std::string& name) {
  for (const auto& [n, line] : r.tags)
    if (n == name) return &line;
  return nullptr;
}

std::string WithLineEnd(std::string_view text, const std::string& lineEnd) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 2, "\r\n") == 0) {
      out += lineEnd;
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// One tag pair of the old text: its bytes [start, end) from '[' to ']' (or to the line
// end when the ']' is missing) and its name.
struct OldTag {
  size_t start = 0;
  size_t end = 0;
  std::string name;
};

// The tag pairs at the start of the old text, up to the first thing that is not one.
std::vector<OldTag> OldTags(std::string_view old) {
  std::vector<OldTag> tags;
  size_t at = old.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
  for (;;) {
    while (at < old.size() && IsBlank(old[at])) ++at;
    if (at >= old.size() || old[at] != '[') break;
    OldTag tag;
    tag.start = at;
    size_t i = at + 1;
    while (i < old.size() && (old[i] == ' ' || old[i] == '\t')) ++i;
    const size_t nameStart = i;
    while (i < old.size() && !IsBlank(old[i]) && old[i] != '"' && old[i] != ']') ++i;
    tag.name = std::string(old.substr(nameStart, i - nameStart));
    bool quoted = false;
    for (; i < old.size() && old[i] != '\r' && old[i] != '\n'; ++i) {
      if (quoted && old[i] == '\\' && i + 1 < old.size()) {
        ++i;
      } else if (old[i] == '"') {
        quoted = !quoted;
      } else if (!quoted && old[i] == ']') {
        ++i;
        break;
      }
    }
    tag.end = i;
    tags.push_back(std::move(tag));
    at = i;
  }
  return tags;
}

// The old tag section [0, end of its last tag) with the writer's changes put over it.
std::string MergeTags(std::string_view old, const std::vector<OldTag>& tags, const Rendered& asRead,
                      const Rendered& now, const std::string& lineEnd) {
  // What happens to each old tag: kept (empty), replaced by a line, or dropped.
  enum class Fate { kKeep, kReplace, kDrop };
  std::vector<Fate> fate(tags.size(), Fate::kKeep);
  std::vector<std::string> replacement(tags.size());
  // New lines that follow an old tag (by its index; -1: before the first).
  std::map<int, std::vector<std::string>> inserted;

  std::vector<std::string> names;
  for (const auto& [name, line] : now.tags) names.push_back(name);
  for (const auto& [name, line] : asRead.tags)
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);

  auto firstOld = [&](const std::string& name) {
    for (size_t i = 0; i < tags.size(); ++i)
      if (tags[i].name == name && fate[i] != Fate::kDrop) return static_cast<int>(i);
    return -1;
  };
  int previous = -1;  // the old tag that the writer's last tag stands at
  for (const std::string& name : names) {
    const std::string* before = Find(asRead, name);
    const std::string* after = Find(now, name);
    const int at = firstOld(name);
    if ((before && after && *before == *after) || (!before && !after)) {
      if (at >= 0) previous = std::max(previous, at);
      continue;
    }
    if (!after) {
      for (size_t i = 0; i < tags.size(); ++i)
        if (tags[i].name == name) fate[i] = Fate::kDrop;
      continue;
    }
    if (at >= 0) {
      fate[static_cast<size_t>(at)] = Fate::kReplace;
      replacement[static_cast<size_t>(at)] = *after;
      previous = std::max(previous, at);
    } else {
      inserted[previous].push_back(*after);
    }
  }

  std::string out;
  size_t copied = 0;  // old bytes up to here are handled
  auto insertAfter = [&](int index) {
    const auto it = inserted.find(index);
    if (it == inserted.end()) return;
    for (const std::string& line : it->second) {
      if (index < 0) {
        out += line + lineEnd;
      } else {
        out += lineEnd + line;
      }
    }
  };
  // Bytes before the first tag (a byte-order mark, blanks).
  out += old.substr(0, tags.front().start);
  copied = tags.front().start;
  insertAfter(-1);
  bool wroteTag = false;
  for (size_t i = 0; i < tags.size(); ++i) {
    const std::string_view gap = old.substr(copied, tags[i].start - copied);
    copied = tags[i].end;
    if (fate[i] == Fate::kDrop) {
      insertAfter(static_cast<int>(i));
      continue;
    }
    // The blanks before a tag separate it from the tag before it.
    if (wroteTag || i == 0) out += gap;
    out += fate[i] == Fate::kReplace ? replacement[i] : std::string(old.substr(tags[i].start, tags[i].end - tags[i].start));
    wroteTag = true;
    insertAfter(static_cast<int>(i));
  }
  return out;
}

}  // namespace

std::string RenderPgnGameInPlace(std::string_view old, const TQGame& asRead, const TQGame& game,
                                 const std::string& lineEnd) {
  const std::string written = RenderPgnGame(game);
  const std::vector<OldTag> tags = OldTags(old);
  if (tags.empty()) return WithLineEnd(written, lineEnd);
  const Rendered now = Split(written);
  const Rendered before = Split(RenderPgnGame(asRead));
  std::string out = MergeTags(old, tags, before, now, lineEnd);
  const size_t sectionEnd = tags.back().end;
  if (now.movetext == before.movetext) {
    // The moves and comments are what the file has: its text after the tags stays.
    out += old.substr(sectionEnd);
    return out;
  }
  size_t moves = sectionEnd;
  while (moves < old.size() && IsBlank(old[moves])) ++moves;
  const bool oldHasGameComment = RenderPgnGame(asRead, false) != RenderPgnGame(asRead);
  if (!oldHasGameComment && moves < old.size() && Split(RenderPgnGame(game, false)).movetext == before.movetext) {
    // Only a game comment is new (a test set's results): it goes before the file's
    // movetext, which stays as it is.
    const size_t close = now.movetext.find('}');
    if (close != std::string::npos) {
      out += old.substr(sectionEnd, moves - sectionEnd);
      out += WithLineEnd(now.movetext.substr(0, close + 1), lineEnd);
      out += lineEnd;
      out += old.substr(moves);
      return out;
    }
  }
  out += lineEnd + lineEnd;
  out += WithLineEnd(now.movetext, lineEnd);
  return out;
}

}  // namespace zh
