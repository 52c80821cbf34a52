/*
 * Holds a settings file in memory as a list of lines and edits that list in place. Open reads and
 * classifies the lines, FindGroup, GroupEnd and FindEntry locate ranges among them, and Flush
 * renders them and replaces the file on disk. The typed readers and writers convert to and from
 * text and go through ReadText and WriteText, which work in the group chosen last by SelectGroup;
 * Open resets that choice. A failed read marks the object so that Flush refuses to write it. The
 * hold on the default file and the last logged write failure are shared by the whole process.
 */
#include "core/toolbox/profile_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <atomic>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <system_error>

#include "core/toolbox/file_fault.h"
#include "core/toolbox/number_text.h"
#include "core/toolbox/replacing_file.h"
#include "core/toolbox/scanner.h"
#include "core/services.h"
#include "core/toolbox/system_helpers.h"
#include "core/toolbox/text_parse.h"
#include "core/toolbox/user_folder.h"
#include "core/toolbox/utf8.h"

namespace zh {
namespace {

// The result points into the argument's buffer, which must outlive it. Line breaks are not
// trimmed, so HasLineBreak can still find them afterwards.
std::string_view Trim(std::string_view s) {
  const size_t first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// Folds a to z by hand, so the locale plays no part. Bytes of other UTF-8 letters must match
// exactly: "é" and "É" are different names.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// Refuses names that Open would read back as something else. A key "a=b" with value 1 would return
// as key "a" with value "b=1", and one starting with ';' would become a comment. The callers pass
// a trimmed name; front() relies on the empty test coming first.
bool IsStorableKey(std::string_view key) {
  return !key.empty() && !HasLineBreak(key) && key.find_first_of("=:") == std::string_view::npos &&
         key.front() != '[' && key.front() != ';' && key.front() != '#';
}

template <class T, size_t N>
std::string JoinNumbers(const std::array<T, N>& values) {
  std::string text;
  for (size_t i = 0; i < N; ++i) {
    if (i) text += ',';
    if constexpr (std::is_floating_point_v<T>) {
      text += FormatDouble(values[i]);
    } else {
      text += std::to_string(values[i]);
    }
  }
  return text;
}

}  // namespace

// The result is lost here, so a caller that has to know about a failure calls Flush itself before
// the object goes.
ProfileFile::~ProfileFile() { Flush(); }

bool ProfileFile::Open(const std::filesystem::path& name) {
  // Pending changes belong to the old path and lines, so they are written before both are
  // replaced.
  Flush();
  std::error_code ec;
  path_ = std::filesystem::absolute(name, ec);
  if (ec) path_ = name;
  lines_.clear();
  group_.clear();
  modified_ = false;
  unreadable_ = false;

  readError_ = 0;
  if (!std::filesystem::exists(path_, ec)) return true;
  // The stream gives no cause of its own, so errno is cleared first; otherwise the error of some
  // earlier call could be taken for this one.
  errno = 0;
  std::ifstream in(path_, std::ios::binary);
  // Opening a folder for reading can succeed on Unix, so the file type is checked as well as the
  // stream. Such an open leaves no errno, which is why EISDIR is set by hand.
  if (!std::filesystem::is_regular_file(path_, ec) || !in.is_open()) {
    readError_ = std::filesystem::is_directory(path_, ec) ? EISDIR : errno;
    unreadable_ = true;
    NoteFileFault(readError_ ? readError_ : EIO, path_.string());
    return false;
  }
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    readError_ = errno ? errno : EIO;
    unreadable_ = true;
    NoteFileFault(readError_, path_.string());
    return false;
  }
  // Left in place, the byte order mark would stick to the first line, and a "[Group]" there would
  // not start with '['. It is not kept, so a file written back has none.
  if (content.starts_with("\xEF\xBB\xBF")) content.erase(0, 3);

  std::istringstream stream(content);
  for (std::string raw; std::getline(stream, raw);) {
    // Render ends lines with '\n' alone, so a file with CR LF line ends is converted when it is
    // written back.
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    Line line;
    const std::string_view t = Trim(raw);
    const size_t equals = t.find('=');
    // The order of the tests matters: "; a=b" is a comment and "[a=b]" a group, although both hold
    // '='. A line that passes none of them, such as "=5", stays kOther and is only carried along.
    if (t.empty() || t.front() == ';' || t.front() == '#') {
      line.kind = Line::kOther;
    } else if (t.front() == '[' && t.find(']') != std::string_view::npos) {
      line.kind = Line::kGroup;
      // The last ']' closes the name, so "[a]b]" is the group "a]b", and a name holding ']'
      // survives a write and a read.
      line.name = Trim(t.substr(1, t.rfind(']') - 1));
    } else if (equals != std::string_view::npos && !Trim(t.substr(0, equals)).empty()) {
      line.kind = Line::kEntry;
      // The first '=' splits the line: "Path=a=b" has the name "Path" and the value "a=b".
      line.name = Trim(t.substr(0, equals));
      line.value = Trim(t.substr(equals + 1));
    }
    // This has to come last: t is a view into raw, and name and value are copied from it above.
    line.text = std::move(raw);
    lines_.push_back(std::move(line));
  }
  return true;
}

namespace {
std::atomic<bool> gDefaultHeld{false};

// The last line that a write-back that could not be made logged: the next ones of the
// same file for the same cause (each window keeps its own settings) add nothing to it.
// A write-back that succeeds, and a new run, let it go.
std::mutex gUnwrittenMutex;
std::string gUnwrittenLine;

// Compares the whole line, so another cause for the same file is logged again. Only one line is
// remembered: failures of two files in turn are logged each time. The lock is released before
// LogLine, so other threads do not wait for the log.
void LogUnwritten(const std::string& line) {
  {
    std::lock_guard<std::mutex> lock(gUnwrittenMutex);
    if (line == gUnwrittenLine) return;
    gUnwrittenLine = line;
  }
  LogLine(line);
}

void ForgetUnwritten(const std::filesystem::path& path) {
  std::lock_guard<std::mutex> lock(gUnwrittenMutex);
  if (gUnwrittenLine.ends_with(path.string())) gUnwrittenLine.clear();
}
}  // namespace

// The hold is looked at only in OpenDefault, so a file opened earlier keeps its state. Forgetting
// the last line lets the next failure be logged even if it has the same text.
void ProfileFile::HoldDefault(bool hold) {
  gDefaultHeld = hold;
  std::lock_guard<std::mutex> lock(gUnwrittenMutex);
  gUnwrittenLine.clear();
}

bool ProfileFile::OpenDefault() {
  const bool read = Open(UserConfigFolder() / "Z5.ini");
  // Set after Open, which resets the flag. The answer still tells whether the read worked, and
  // with readError_ at 0 Flush refuses a held file without noting a fault.
  if (gDefaultHeld) unreadable_ = true;
  return read;
}

// Untouched lines go out exactly as read, with their inner blanks. A changed or added one has an
// empty text and is built from its parts: "Key = 5" set to 6 becomes "Key=6". Blank lines have an
// empty text too, so kOther is tested as well; otherwise they would come out as "=".
std::string ProfileFile::Render() const {
  std::string out;
  for (const Line& line : lines_) {
    if (!line.text.empty() || line.kind == Line::kOther) {
      out += line.text;
    } else if (line.kind == Line::kGroup) {
      out += '[' + line.name + ']';
    } else {
      out += line.name + '=' + line.value;
    }
    out += '\n';
  }
  return out;
}

bool ProfileFile::CanWrite() const {
  // A file that is not there is made at the write-back, which says when it cannot be.
  struct stat status {};
  if (path_.empty() || ::stat(path_.c_str(), &status) != 0) return true;
  // AT_EACCESS asks for the effective user, whose rights a real write uses; plain access() tests
  // the real user.
  return ::faccessat(AT_FDCWD, path_.c_str(), W_OK, AT_EACCESS) == 0;
}

bool ProfileFile::Flush() {
  if (!modified_ || path_.empty()) return true;
  if (unreadable_) {
    // Its own read error stands as the cause (a file that cannot be read is not
    // written); a held Z5.ini is said at the run's end.
    if (readError_) NoteFileFault(readError_, path_.string());
    LogUnwritten("Settings file not written (it could not be read): " + path_.string());
    return false;
  }
  // Replacing needs only a writable folder: the file's own permission decides.
  if (!CanWrite()) {
    NoteFileFault(EACCES, path_.string());
    LogUnwritten("Settings file not written (it cannot be written): " + path_.string());
    return false;
  }
  struct stat status {};
  // Read before the replacement, while the old file is still there. The mask drops the file type
  // bits: 0100600 gives 0600. A new file gets 0644.
  const mode_t mode = ::stat(path_.c_str(), &status) == 0 ? status.st_mode & 07777 : 0644;
  const std::string content = Render();
  ReplacingFile file;
  // The first step that fails skips the rest, so content that was not written in full is never
  // committed.
  if (!file.Create(path_) || !file.Write(content.data(), content.size()) || !file.Commit(mode)) {
    // The cause is logged and stays noted for the caller that tells the user.
    const FileFault fault = TakeFileFault();
    if (fault.error) NoteFileFault(fault.error, fault.path);
    LogUnwritten("Cannot write the settings file " + path_.string() +
                 (fault.error ? std::string(" (") + std::strerror(fault.error) + ")" : std::string()));
    return false;
  }
  ForgetUnwritten(path_);
  // The failures above return before this point, so the changes stay pending and the next Flush
  // tries again.
  modified_ = false;
  return true;
}

// The group need not exist: until WriteText creates it, reads find nothing. The name is not
// checked here; WriteText refuses one with a line break.
void ProfileFile::SelectGroup(std::string_view group) { group_ = Trim(group); }

// Expects a trimmed name. When two headers share a name, the first one wins, and keys below the
// second are not found through it.
std::ptrdiff_t ProfileFile::FindGroup(std::string_view group) const {
  // This is 0 even when there are no lines, so callers compare the index with the size before they
  // use it.
  if (group.empty()) return 0;
  for (size_t i = 0; i < lines_.size(); ++i)
    if (lines_[i].kind == Line::kGroup && SameName(lines_[i].name, group))
      return static_cast<std::ptrdiff_t>(i);
  return -1;
}

// For the lines "a=1", "[G]", "b=2", "[H]", a start of 0 gives 1 and a start of 1 gives 3. The
// header at start is stepped over first, or the search would stop on it at once.
size_t ProfileFile::GroupEnd(std::ptrdiff_t start) const {
  // The lines before any group have no header line of their own.
  size_t i = static_cast<size_t>(start);
  if (i < lines_.size() && lines_[i].kind == Line::kGroup) ++i;
  while (i < lines_.size() && lines_[i].kind != Line::kGroup) ++i;
  return i;
}

// The first of several equal keys wins, for reading, changing and deleting alike.
std::ptrdiff_t ProfileFile::FindEntry(std::string_view key) const {
  const std::ptrdiff_t start = FindGroup(group_);
  if (start < 0) return -1;
  const size_t end = GroupEnd(start);
  const std::string_view name = Trim(key);
  for (size_t i = static_cast<size_t>(start); i < end; ++i)
    if (lines_[i].kind == Line::kEntry && SameName(lines_[i].name, name))
      return static_cast<std::ptrdiff_t>(i);
  return -1;
}

bool ProfileFile::AddGroup(std::string_view group) {
  const std::string_view name = Trim(group);
  if (name.empty() || HasLineBreak(name) || FindGroup(name) >= 0) return false;
  if (!lines_.empty() && !Trim(lines_.back().text).empty()) lines_.push_back(Line{});
  lines_.push_back(Line{Line::kGroup, "", std::string(name), ""});
  modified_ = true;
  return true;
}

bool ProfileFile::DeleteGroup(std::string_view group) {
  const std::ptrdiff_t start = FindGroup(Trim(group));
  if (start < 0) return false;
  const size_t end = GroupEnd(start);
  // The range is empty only when the list has no lines at all; nothing is removed then and the
  // file does not count as modified.
  if (end == static_cast<size_t>(start)) return false;
  // The range runs up to the next header, so comments standing just above that header go too.
  lines_.erase(lines_.begin() + start, lines_.begin() + static_cast<std::ptrdiff_t>(end));
  modified_ = true;
  return true;
}

// Removes one line only: if the group holds the key twice, the second entry is the one found from
// then on.
bool ProfileFile::DeleteKey(std::string_view key) {
  const std::ptrdiff_t at = FindEntry(key);
  if (at < 0) return false;
  lines_.erase(lines_.begin() + at);
  modified_ = true;
  return true;
}

// Names come in file order as spelled there, and a group that appears twice is listed twice.
std::vector<std::string> ProfileFile::GroupNames() const {
  std::vector<std::string> names;
  for (const Line& line : lines_)
    if (line.kind == Line::kGroup) names.push_back(line.name);
  return names;
}

std::vector<std::string> ProfileFile::KeyNames() const {
  std::vector<std::string> names;
  const std::ptrdiff_t start = FindGroup(group_);
  if (start < 0) return names;
  for (size_t i = static_cast<size_t>(start), end = GroupEnd(start); i < end; ++i)
    if (lines_[i].kind == Line::kEntry) names.push_back(lines_[i].name);
  return names;
}

// A key with nothing after '=' gives an empty text, not nullopt; the typed readers treat both as
// missing through NonEmpty. The result is a copy, so later edits do not touch it.
std::optional<std::string> ProfileFile::ReadText(std::string_view key) const {
  const std::ptrdiff_t at = FindEntry(key);
  if (at < 0) return std::nullopt;
  return lines_[static_cast<size_t>(at)].value;
}

bool ProfileFile::WriteText(std::string_view key, std::string_view value) {
  const std::string_view name = Trim(key);
  const std::string_view text = Trim(value);
  // Checked before anything changes, since a line break in a name or value would split the line in
  // two at the next read.
  if (!IsStorableKey(name) || HasLineBreak(text) || HasLineBreak(group_)) return false;

  if (const std::ptrdiff_t at = FindEntry(name); at >= 0) {
    Line& line = lines_[static_cast<size_t>(at)];
    // Storing the same text again leaves modified_ alone, so saving unchanged settings does not
    // replace the file.
    if (line.value == text) return true;
    line.value = text;
    // An empty text makes Render build the line anew. The name keeps the file's spelling: writing
    // "KEY" over "key=1" still gives "key=...".
    line.text.clear();
    modified_ = true;
    return true;
  }

  Line entry{Line::kEntry, "", std::string(name), std::string(text)};
  std::ptrdiff_t start = FindGroup(group_);
  if (start < 0) {
    if (!lines_.empty() && !Trim(lines_.back().text).empty()) lines_.push_back(Line{});
    lines_.push_back(Line{Line::kGroup, "", group_, ""});
    lines_.push_back(std::move(entry));
  } else {
    // After the group's last entry, so that trailing comments and blanks stay below.
    size_t insert = static_cast<size_t>(start);
    if (insert < lines_.size() && lines_[insert].kind == Line::kGroup) ++insert;
    // For "[G]", "a=1", "; note" the new entry goes to index 2, above the note. In a group without
    // entries it goes right below the header.
    for (size_t i = insert, end = GroupEnd(start); i < end; ++i)
      if (lines_[i].kind == Line::kEntry) insert = i + 1;
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insert), std::move(entry));
  }
  modified_ = true;
  return true;
}

bool ProfileFile::WriteChar(std::string_view key, char32_t value) {
  std::string text;
  AppendUtf8(text, value);
  return WriteText(key, text);
}
bool ProfileFile::WriteShort(std::string_view key, int16_t value) {
  return WriteText(key, std::to_string(value));
}
bool ProfileFile::WriteLong(std::string_view key, int32_t value) {
  return WriteText(key, std::to_string(value));
}
bool ProfileFile::WriteInt(std::string_view key, int32_t value) { return WriteLong(key, value); }
bool ProfileFile::WriteULong(std::string_view key, uint32_t value) {
  return WriteText(key, std::to_string(value));
}
bool ProfileFile::WriteFlag(std::string_view key, bool value) {
  return WriteText(key, value ? "2" : "1");
}
bool ProfileFile::WriteDouble(std::string_view key, double value) {
  return WriteText(key, FormatDouble(value));
}
bool ProfileFile::WriteDoubleTriple(std::string_view key, const std::array<double, 3>& value) {
  return WriteText(key, JoinNumbers(value));
}
bool ProfileFile::WriteIntTriple(std::string_view key, const std::array<int32_t, 3>& value) {
  return WriteText(key, JoinNumbers(value));
}
bool ProfileFile::WriteColor(std::string_view key, const Rgb16& value) {
  // The components are widened to int32_t so that a colour has the same form as an integer triple,
  // such as "65535,0,0".
  return WriteText(key, JoinNumbers(std::array<int32_t, 3>{value.red, value.green, value.blue}));
}
// The face must stay one token for ReadFont, so blanks become '_': "DejaVu Sans" at 12 points is
// stored as "DejaVu_Sans 12 pt". The width is not stored.
bool ProfileFile::WriteFont(std::string_view key, const FontSpec& value) {
  std::string text = value.face;
  for (char& c : text)
    if (c == ' ') c = '_';
  return WriteText(key, text + ' ' + std::to_string(value.height) + (value.points ? " pt" : ""));
}
bool ProfileFile::WriteString(std::string_view key, std::string_view value) {
  return WriteText(key, value);
}
bool ProfileFile::WritePath(std::string_view key, const std::filesystem::path& value) {
  // An empty path is stored as an empty value, which ReadPath takes as missing, instead of being
  // passed to FullPath.
  return WriteText(key, value.empty() ? std::string() : FullPath(value).string());
}

namespace {

// The text of a key when it is present and not empty.
std::optional<std::string> NonEmpty(std::optional<std::string> text) {
  if (text && text->empty()) return std::nullopt;
  return text;
}

}  // namespace

bool ProfileFile::ReadChar(std::string_view key, char32_t& target) const {
  const auto text = NonEmpty(ReadText(key));
  if (!text) return false;
  target = DecodeUtf8(*text, 0).code;
  return true;
}

bool ProfileFile::ReadShort(std::string_view key, int16_t& target) const {
  const auto text = NonEmpty(ReadText(key));
  if (!text) return false;
  // The number is cut to 16 bits: 70000 becomes 4464.
  target = static_cast<int16_t>(ParseDecimal(*text));
  return true;
}

bool ProfileFile::ReadLong(std::string_view key, int32_t& target) const {
  const auto text = NonEmpty(ReadText(key));
  if (!text) return false;
  target = static_cast<int32_t>(ParseDecimal(*text));
  return true;
}

bool ProfileFile::ReadInt(std::string_view key, int32_t& target) const {
  return ReadLong(key, target);
}

bool ProfileFile::ReadULong(std::string_view key, uint32_t& target) const {
  const auto text = NonEmpty(ReadText(key));
  if (!text) return false;
  target = static_cast<uint32_t>(ParseDecimal(*text));
  return true;
}

bool ProfileFile::ReadFlag(std::string_view key, bool& target) const {
  const auto text = NonEmpty(ReadText(key));
  if (!text) return false;
  target = ParseDecimal(*text) == 2;
  return true;
}

bool ProfileFile::ReadDouble(std::string_view key, double& target) const {
  const auto text = NonEmpty(ReadText(key));
  if (!text) return false;
  target = ParseDouble(*text);
  return true;
}

bool ProfileFile::ReadDoubleTriple(std::string_view key, std::array<double, 3>& target) const {
  const auto text = NonEmpty(ReadText(key));
  // Parsed into a local array, so the target keeps its values when no number is found.
  std::array<double, 3> values;
  if (!text || ParseDoubleList(*text, values.data(), values.size()) == 0) return false;
  target = values;
  return true;
}

bool ProfileFile::ReadIntTriple(std::string_view key, std::array<int32_t, 3>& target) const {
  const auto text = NonEmpty(ReadText(key));
  // Three numbers, no fewer and no more: a part of a colour is not a colour.
  std::array<int32_t, 4> values;
  // The fourth slot is there to notice a surplus number: with room for three, "1,2,3,4" would
  // count the same as "1,2,3".
  if (!text || ParseLongList(*text, values.data(), values.size()) != 3) return false;
  std::copy_n(values.begin(), 3, target.begin());
  return true;
}

bool ProfileFile::ReadColor(std::string_view key, Rgb16& target) const {
  std::array<int32_t, 3> rgb;
  if (!ReadIntTriple(key, rgb)) return false;
  // Each component is cut to 16 bits, so 65536 becomes 0 and -1 becomes 65535.
  target = {static_cast<uint16_t>(rgb[0]), static_cast<uint16_t>(rgb[1]),
            static_cast<uint16_t>(rgb[2])};
  return true;
}

bool ProfileFile::ReadFont(std::string_view key, FontSpec& target) const {
  const auto text = NonEmpty(ReadText(key));
  if (!text) return false;
  // Has to differ from the scanner's own token kinds. As a keyword the sign arrives as a token
  // before the number: "Arial -12" gives the face, kMinus and 12, which is then negated to -12.
  constexpr int32_t kMinus = 1000;
  SymbolScanner scanner(*text, 1, false);
  scanner.AddKeyword("-", kMinus);
  std::string face, token;
  if (scanner.NextToken(face) != kTokenIdentifier) return false;
  int32_t kind = scanner.NextToken(token);
  const bool negative = kind == kMinus;
  if (negative) kind = scanner.NextToken(token);
  if (kind != kTokenInteger) return false;
  // Undoes the replacement made by WriteFont.
  for (char& c : face)
    if (c == '_') c = ' ';
  int32_t height = static_cast<int32_t>(ParseDecimal(token));
  if (negative) height = -height;
  std::string unit;
  // The unit is optional: when the next token is anything but "pt", or there is none, the height
  // counts as pixels and the font is still accepted.
  const bool points = scanner.NextToken(unit) == kTokenIdentifier && unit == "pt";
  // The target is assigned as a whole only here, so the early returns above leave it untouched.
  target = {face, 0, height == 0 ? 16 : height, points};
  return true;
}

// Unlike the other readers it can answer true for a missing key, when the target already held a
// text; the answer does not tell whether the key is there.
bool ProfileFile::ReadString(std::string_view key, std::string& target) const {
  if (auto text = NonEmpty(ReadText(key))) target = std::move(*text);
  return !target.empty();
}

bool ProfileFile::ReadPath(std::string_view key, std::filesystem::path& target) const {
  const auto text = NonEmpty(ReadText(key));
  if (!text) return false;
  // The text is taken as it stands, without FullPath, so a relative path typed into the file stays
  // relative.
  target = *text;
  return true;
}

}  // namespace zh
