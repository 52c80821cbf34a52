/*
 * Turns PGN text into short player records, imports generated PGN files into one TqgDatabase, and
 * scripts the answer to a two-way choice dialog. The generated files live in the folder of a
 * single GeneratedEvents object, and Import reads them from there by file name.
 */
#include "tournament_windows/window_support.h"

#include <QRadioButton>
#include <fstream>

#include "app/ui/small_dialogs.h"
#include "database/pgn/pgn_database.h"

namespace zh::test {

namespace {
// "Smith, John" becomes "Smith,John": blanks after the comma go and the rest is cut to 20
// characters. A name without a comma stays whole.
std::string TableName(const std::string& pgn) {
  const size_t comma = pgn.find(',');
  if (comma == std::string::npos) return pgn;
  std::string first = pgn.substr(comma + 1);
  first.erase(0, first.find_first_not_of(' '));
  return pgn.substr(0, comma) + "," + first.substr(0, 20);
}
}  // namespace

std::vector<PgnGame> ReadPgnGames(const std::string& path) {
  std::vector<PgnGame> games;
  std::ifstream in(path);
  PgnGame current;
  bool open = false;
  for (std::string line; std::getline(in, line);) {
    // Taking the first and the last quote keeps quotes inside the value.
    const size_t space = line.find(' '), quote = line.find('"'), last = line.rfind('"');
    if (line.starts_with("[") && space != std::string::npos && quote != std::string::npos &&
        last > quote) {
      open = true;
      const std::string tag = line.substr(1, space - 1),
                        value = line.substr(quote + 1, last - quote - 1);
      if (tag == "White") current.white = TableName(value);
      if (tag == "Black") current.black = TableName(value);
      if (tag == "Round") current.round = value;
    } else if (open && !line.empty()) {
      // The first non-empty line after the tags completes a game; clearing `open` makes its
      // further move lines count for nothing.
      games.push_back(current);
      open = false;
    }
  }
  return games;
}

GeneratedEvents& GeneratedEvents::Get() {
  // The static local runs the script on the first call, and later calls share its folder.
  static GeneratedEvents events;
  return events;
}

GeneratedEvents::GeneratedEvents() {
  RunReferenceScript("generate " + folder_.Path().string());
}

std::unique_ptr<TqgDatabase> GeneratedEvents::Import(const std::vector<std::string>& events,
                                                     const std::string& name) {
  auto set = std::make_unique<TqgDatabase>((folder_.Path() / name).string(), true);
  for (const std::string& event : events) {
    PgnDatabase source((folder_.Path() / event).string(), false, false);
    int last = source.GetCount();
    CopyOptions options;
    // One failed copy discards the whole set, so callers must check for null.
    if (set->CopyGameRange(source, 1, last, options) != kDbDone) return nullptr;
  }
  return set;
}

void ChooseNextOfTwo(int choice) {
  // Call this before the dialog opens: the action runs from a timer inside the dialog's own event
  // loop.
  OnNextModal<ModalDialogCHOICE_OF_TWO>([choice](ModalDialogCHOICE_OF_TWO& d) {
    const auto buttons = d.findChildren<QRadioButton*>();
    if (buttons.size() >= 2) buttons[choice == 2 ? 1 : 0]->setChecked(true);
    d.accept();
  });
}

}  // namespace zh::test
