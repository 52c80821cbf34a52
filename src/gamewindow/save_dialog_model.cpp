/*
 * Moves values between a game header and the save dialog's plain fields, in both directions. The
 * constructor only sets starting values; Fill loads a header, the Choose methods keep result and
 * evaluation exclusive, and WriteHeader turns the fields back into header values. Zero in the
 * header stands for a cleared box, and that rule holds both ways.
 */
#include "gamewindow/save_dialog_model.h"

#include "core/rules/symbols.h"
#include "core/toolbox/code_pages.h"
#include "database/database.h"
#include "database/eco_text.h"
#include "database/game/annotation_values.h"
#include "database/headerset/header_library.h"
#include "database/headerset/tqg_database.h"

namespace zh {

namespace {

constexpr int kLastEvaluationCode = SaveDialogModel::kEvaluationRows - 2;  // 13
// Evaluation codes that the result byte can hold.
constexpr int kMaxStoredCode = 15;

// A missing library and a negative count both become 0, which MinimumNameLength treats as an empty
// library.
int32_t CountOf(HeaderLib* library) {
  if (!library) return 0;
  const int32_t n = library->Count();
  return n < 0 ? 0 : n;
}

// Result radio by result code 0..2, and back.
constexpr int RadioOfResult(int result) { return result == kWhiteWon ? 1 : result == kDraw ? 2 : 3; }
constexpr int ResultOfRadio(int radio) { return radio == 1 ? kWhiteWon : radio == 2 ? kDraw : kBlackWon; }

// A zero clears the box but leaves a number in the field: 2700 gives a checked 2700, 0 gives an
// unchecked shownWhenZero. ValueOf reverses this and turns an unchecked field into 0.
CheckedNumber Shown(int value, int shownWhenZero) {
  return value != 0 ? CheckedNumber{true, value} : CheckedNumber{false, shownWhenZero};
}

int ValueOf(const CheckedNumber& n) { return n.checked ? n.value : 0; }

}  // namespace

// The index is the list row, and the code is one less, so the order must not change: row 5 stands
// for code 4.
const std::array<std::string_view, SaveDialogModel::kEvaluationRows> SaveDialogModel::kEvaluationTexts = {
    "   ", "Var", "+-", "\xB1", "\xB2", "=", "\xF7", "\xB3", "\xB5", "-+", "N", "\xB0", "\x84", "\x83", "\x82"};

HeaderLibraryCounts HeaderLibraryCounts::Of(Database* database) {
  HeaderLibraryCounts counts;
  TqgDatabase* set = database ? database->AsTqgDatabase() : nullptr;
  // A temporary set keeps no libraries.
  if (!set || !set->Players()) return counts;
  counts.available = true;
  counts.players = CountOf(set->Players());
  counts.tournaments = CountOf(set->Tournaments());
  counts.annotators = CountOf(set->Annotators());
  return counts;
}

// Splits today by decimal places: 20240315 gives 2024, 3 and 15. Without libraries the minimum
// lengths keep their initial -1.
SaveDialogModel::SaveDialogModel(const GameHeader& header, std::string_view annotator,
                                 const HeaderLibraryCounts& libraries, uint32_t today)
    : original_(header), libraries_(libraries), tournamentCopy_(header.tournament) {
  fields.year = {false, static_cast<int>(today / 10000)};
  fields.month = {false, static_cast<int>(today / 100 % 100)};
  fields.day = {false, static_cast<int>(today % 100)};
  fields.annotator = std::string(annotator);
  if (libraries_.available) {
    minimumLength_ = {MinimumNameLength(libraries_.players), MinimumNameLength(libraries_.tournaments),
                      MinimumNameLength(libraries_.annotators)};
  }
}

int SaveDialogModel::MinimumNameLength(int32_t entries) {
  if (entries > 50000) return 3;
  if (entries > 10000) return 2;
  if (entries > 1000) return 1;
  if (entries > 0) return 0;
  return -1;
}

bool SaveDialogModel::LookupEnabled(Library library, std::string_view name) const {
  // The cast keeps the comparison signed. Against an unsigned size, a minimum of -1 would turn
  // into a huge number and no name would reach it.
  return libraries_.available && static_cast<int>(name.size()) >= minimumLength_[library];
}

void SaveDialogModel::FillEco(const GameHeader& header) {
  const uint16_t eco = header.GetEco();
  fields.ecoChecked = eco != 0;
  // The text from before stays in the field when the header has no code; only the box is cleared.
  if (eco != 0) fields.ecoText = EcoToText(eco);
}

void SaveDialogModel::Fill(const GameHeader& header) {
  fields.whiteLast = header.white.LastName();
  fields.whiteFirst = header.white.FirstName();
  fields.blackLast = header.black.LastName();
  fields.blackFirst = header.black.FirstName();
  // The whole tournament is kept, since the dialog edits just its title and WriteHeader needs the
  // rest.
  tournamentCopy_ = header.tournament;
  fields.tournament = header.tournament.Title();
  fields.annotator = header.annotator.Name();
  const PackedDate date{header.GetDate()};
  // Passing the field's own value keeps the number already there when the header has no year, so
  // after construction today's year stays visible but unchecked.
  fields.year = Shown(date.Year(), fields.year.value);
  fields.month = Shown(date.Month(), fields.month.value);
  fields.day = Shown(date.Day(), fields.day.value);
  FillEco(header);
  fields.whiteElo = Shown(header.GetWhiteElo(), fields.whiteElo.value);
  fields.blackElo = Shown(header.GetBlackElo(), fields.blackElo.value);
  fields.round = Shown(header.GetRound(), fields.round.value);
  fields.subRound = Shown(header.GetSubRound(), fields.subRound.value);
  const GameResult result = header.GetGameResult();
  fields.resultRadio = 0;
  fields.evaluationRow = -1;
  fields.evaluation = -1;
  if (result.result != kNoResult) {
    fields.resultRadio = RadioOfResult(result.result);
  } else {
    // A code without a row is kept as it was and shown with no row selected.
    const int code = result.EvalCode() >> 2;
    // Codes 14 and 15 have no row, yet they stay in evaluation, so WriteHeader can store them
    // unchanged.
    fields.evaluation = code;
    if (code <= kLastEvaluationCode) fields.evaluationRow = code + 1;
  }
}

// Day takes the low 5 bits, month the next 4, year the 15 above: 2024, 3, 15 gives 1036288 + 96 +
// 15 = 1036399. A cleared part is packed as 0.
uint32_t SaveDialogModel::PackDate(int year, int month, int day) {
  return static_cast<uint32_t>(year & 0x7FFF) << 9 | static_cast<uint32_t>(month & 15) << 5 |
         static_cast<uint32_t>(day & 31);
}

uint32_t SaveDialogModel::Today() {
  PackedDate today;
  today.SetToday();
  return static_cast<uint32_t>(today.Year() * 10000 + today.Month() * 100 + today.Day());
}

void SaveDialogModel::WriteHeader(GameHeader& header) const {
  header.white.SetFirstName(fields.whiteFirst);
  header.white.SetLastName(fields.whiteLast);
  header.black.SetFirstName(fields.blackFirst);
  header.black.SetLastName(fields.blackLast);
  // Works on a copy because the method is const; the title from the field replaces the one filled
  // in, and the other details are carried over.
  TQTournament tournament = tournamentCopy_;
  tournament.SetTitle(fields.tournament);
  header.tournament = tournament;
  header.annotator.SetName(fields.annotator);
  header.SetDate(PackDate(ValueOf(fields.year), ValueOf(fields.month), ValueOf(fields.day)));
  header.SetEco(fields.ecoChecked ? TextToEco(fields.ecoText, false) : 0);
  header.SetWhiteElo(ValueOf(fields.whiteElo));
  header.SetBlackElo(ValueOf(fields.blackElo));
  header.SetRound(ValueOf(fields.round));
  header.SetSubRound(ValueOf(fields.subRound));
  // A result radio wins over an evaluation. Otherwise the evaluation goes above the low two bits,
  // where Fill reads it back with a shift by 2; with neither chosen, plain kNoResult is stored.
  int code = kNoResult;
  if (fields.resultRadio >= 1 && fields.resultRadio <= 3)
    code = ResultOfRadio(fields.resultRadio);
  else if (fields.evaluation >= 0 && fields.evaluation <= kMaxStoredCode)
    code = fields.evaluation << 2 | kNoResult;
  header.SetGameResult(GameResult::FromCode(code));
}

// Tries the conversion on each text and discards its output, keeping just the loss flag. Names
// come back in field order, and one used in two fields can appear twice.
std::vector<std::string> SaveDialogModel::NamesLosingLetters() const {
  std::vector<std::string> lost;
  const auto check = [&](const std::string& text) {
    bool lossy = false;
    Utf8ToDisplay(text, &lossy);
    if (lossy) lost.push_back(text);
  };
  for (const std::string* text : {&fields.whiteLast, &fields.whiteFirst, &fields.blackLast, &fields.blackFirst,
                                  &fields.tournament, &fields.annotator})
    check(*text);
  return lost;
}

void SaveDialogModel::ChooseResult(int radio) {
  fields.resultRadio = radio;
  fields.evaluationRow = 0;
  fields.evaluation = -1;
}

void SaveDialogModel::ChooseEvaluationRow(int row) {
  fields.resultRadio = 0;
  fields.evaluationRow = row;
  // Row 0 gives -1, which means no evaluation.
  fields.evaluation = row - 1;
}

// Marks an edit by the user. Fill sets the field directly, so loading a header does not raise the
// flag, nor does it clear one already raised.
void SaveDialogModel::SetTournamentText(std::string_view text) {
  fields.tournament = std::string(text);
  tournamentEdited_ = true;
}

}  // namespace zh
