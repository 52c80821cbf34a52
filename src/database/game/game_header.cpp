/*
 * Packs and unpacks the game-only fields of a header record and builds display texts from it and
 * the library records beside it. Setters do nothing on an item that is not a game, so callers need
 * no type check. Result and extra bits share one byte, which both result setters must respect.
 */
#include "database/game/game_header.h"

#include "database/eco_text.h"

namespace zh {

void GameHeader::GetRoundPair(int& round, int& subRound) const {
  round = IsGame() ? record.round : 0;
  subRound = IsGame() ? record.subRound : 0;
}

void GameHeader::SetRoundPair(int round, int subRound) {
  if (!IsGame()) return;
  record.round = static_cast<uint16_t>(round & 0xFF);
  record.subRound = static_cast<uint16_t>(subRound & 0xFF);
}

void GameHeader::SetResult(int v) {
  // Only the low two bits change, so the extra value above them survives: 0x16 with v = 1 becomes
  // 0x15.
  if (IsGame()) record.resultByte = static_cast<uint16_t>((record.resultByte & ~3) | (v & 3));
}

GameResult GameHeader::GetGameResult() const {
  if (!IsGame()) return {};
  return {static_cast<uint8_t>(record.resultByte & 3), static_cast<uint8_t>(record.evalByte),
          static_cast<uint8_t>((record.resultByte >> 2) & 0x3F)};
}

void GameHeader::SetGameResult(const GameResult& r) {
  if (!IsGame()) return;
  record.resultByte = static_cast<uint16_t>((r.result & 3) | (r.extra & 0x3F) << 2);
  record.evalByte = r.evaluation;
}

std::string GameHeader::EventText() const {
  if (!wholeEvent.empty()) {
    // The kept value goes through the same setter again; if the stored bytes differ, the title was
    // changed after reading and the field wins.
    TQTournament asRead;
    asRead.SetTitle(wholeEvent);
    if (asRead.TitleBytes() == tournament.TitleBytes()) return wholeEvent;
  }
  return tournament.Title();
}

std::string GameHeader::SiteText() const {
  if (!wholeSite.empty()) {
    TQTournament asRead;
    asRead.SetPlace(wholeSite);
    if (asRead.PlaceBytes() == tournament.PlaceBytes()) return wholeSite;
  }
  return tournament.Place();
}

std::string GameHeader::GetEcoText() const {
  return EcoToText(GetEco());
}

std::string GameHeader::Title() const {
  if (!IsGame()) return text;
  const std::string w = white.DisplayText(TQPlayer::kFirstNameLength);
  const std::string b = black.DisplayText(TQPlayer::kFirstNameLength);
  if (!w.empty() && !b.empty()) return w + " - " + b;
  return w + b;
}

void GameHeader::Clear() {
  record.Clear();
  white = black = TQPlayer();
  tournament = TQTournament();
  source = TQSource();
  annotator = TQAnnotator();
  text.clear();
  extraTags.clear();
  wholeEvent.clear();
  wholeSite.clear();
  droppedTags.clear();
  extra = 0;
  // Zero would be a real result, so a game needs this after the record is zeroed; the type
  // survives, so IsGame still answers correctly.
  if (IsGame()) record.resultByte = kNoResult;
}

}  // namespace zh
