// The named event methods the callers use: each fills the context its event names and
// leaves the rest to the event table (Chatter::SayEvent).
#include "coach/chatter.h"

namespace zh {
namespace {

// A context of the given fields; the others keep their defaults.
ChatContext Fields(int piece, int square, int32_t side, int file = 0) {
  // The threat, move and notation stay at their defaults. File 0 is a real file (a), so it cannot
  // mark a missing one.
  ChatContext context;
  context.piece = piece;
  context.square = square;
  context.side = side;
  context.file = static_cast<int16_t>(file);
  return context;
}
// Square 255 means none, and _Sq would show it as "?".
ChatContext PieceSide(int piece, int32_t side) {
  return Fields(piece, 255, side);
}
// The side stays 0 whatever the colour of the piece, so these events cannot name the piece's side
// through _Side; PieceOfItsSide is the helper for that.
ChatContext PieceSquare(int piece, int square) {
  return Fields(piece, square, 0);
}
ChatContext OnSquare(int square) {
  return Fields(0, square, 0);
}
ChatContext OfPiece(int piece) {
  return Fields(piece, 255, 0);
}
ChatContext OfSide(int32_t side) {
  return Fields(0, 255, side);
}
// Fills threat and not move, since threat is the member that Masked passes on for kFieldMove and
// that _Threat prints.
ChatContext Threat(const Move& move, int32_t side = 0) {
  ChatContext context = OfSide(side);
  context.threat = move;
  return context;
}
// The context holds its own copy of the notation, so the caller's string is not tied to it.
ChatContext SideNotation(int32_t side, const std::string& notation) {
  ChatContext context = OfSide(side);
  context.notation = notation;
  return context;
}
// The side of a piece is its colour.
ChatContext PieceOfItsSide(int piece, int square) {
  // Bit 8 of the piece code marks Black: piece 14 gives side 1, piece 6 gives side 0.
  return Fields(piece, square, (piece & 8) ? 1 : 0);
}

}  // namespace

// ---- coach ----

void Chatter::SayEvent1(int piece, int32_t side) {
  // Like the other void methods, this drops the string that SayEvent returns; the remark is then
  // read with GetText.
  SayEvent(1, PieceSide(piece, side));
}
void Chatter::SayCoachEvent2(int piece, int square) {
  SayEvent(2, PieceSquare(piece, square));
}
void Chatter::SayEvent3(const Move& move) {
  // No side is given, so the context says 0, White, whoever makes the move.
  SayEvent(3, Threat(move));
}
void Chatter::SayCoachEvent4(int square) {
  SayEvent(4, OnSquare(square));
}
void Chatter::SayEvent5or6(int piece, int square) {
  // Event 5 is the remark for a missing square, so that 255 never reaches a text that would name
  // it.
  SayEvent(square == 255 ? 5 : 6, PieceSquare(piece, square));
}
void Chatter::SayCoachEvent7(int piece) {
  SayEvent(7, OfPiece(piece));
}
void Chatter::SayCoachEvent8(int square) {
  SayEvent(8, OnSquare(square));
}
void Chatter::SayCoachEvent9() {
  // The empty braces make a default context: no piece, square 255, side 0. Events called this way
  // should use only macros that need no context, such as the greeting or the user's name.
  SayEvent(9, {});
}
void Chatter::SayCoachEvent10() {
  SayEvent(10, {});
}
void Chatter::SayCoachEvent12or11(int square) {
  // Squares on the board are 0 to 63 and have this bit clear, so 28 picks event 11. The missing
  // square 255 has it set and picks 12. Unlike the test for events 5 and 6, this takes any value
  // from 128 to 255 as missing.
  SayEvent((square & 0x80) ? 12 : 11, OnSquare(square));
}
void Chatter::SayCoachEvent13() {
  SayEvent(13, {});
}
void Chatter::SayCoachEvent14(int piece) {
  SayEvent(14, OfPiece(piece));
}
void Chatter::SayCoachEvent15(int piece) {
  SayEvent(15, OfPiece(piece));
}
void Chatter::SayCoachEvent16(int square) {
  SayEvent(16, OnSquare(square));
}
void Chatter::SayCoachEvent17(int piece) {
  SayEvent(17, OfPiece(piece));
}
void Chatter::SayCoachEvent18(int piece, int square) {
  SayEvent(18, PieceSquare(piece, square));
}
void Chatter::SayEvent19(const Move& move, int32_t side) {
  // Here the side travels with the move, so _Side and _NotSide can name the players, provided the
  // event's row lists the side.
  SayEvent(19, Threat(move, side));
}
void Chatter::SayEvent20(const Move& move, int32_t side) {
  SayEvent(20, Threat(move, side));
}
void Chatter::SayEvent21(const Move& move) {
  SayEvent(21, Threat(move));
}
void Chatter::SayEvent22(const Move& move) {
  SayEvent(22, Threat(move));
}
void Chatter::SayEvent23(const Move& move) {
  SayEvent(23, Threat(move));
}
void Chatter::SayEvent24(const Move& move, int32_t side) {
  SayEvent(24, Threat(move, side));
}
void Chatter::SayEvent25(const Move& move, int32_t side) {
  SayEvent(25, Threat(move, side));
}
void Chatter::SayCoachEvent26(int piece) {
  SayEvent(26, OfPiece(piece));
}
void Chatter::SayCoachEvent27(int piece) {
  SayEvent(27, OfPiece(piece));
}
void Chatter::SayCoachEvent28(int piece, int square) {
  // The two int arguments keep the order of PieceSquare, piece first; swapping them would still
  // compile.
  SayEvent(28, PieceSquare(piece, square));
}
void Chatter::SayCoachEvent29(int square) {
  SayEvent(29, OnSquare(square));
}
void Chatter::SayCoachEvent30(int32_t side) {
  SayEvent(30, OfSide(side));
}
void Chatter::SayCoachEvent31(int piece, int square) {
  SayEvent(31, PieceSquare(piece, square));
}

// ---- game ----

void Chatter::SayGameEvent32() {
  SayEvent(32, {});
}

void Chatter::SayGameCount(int n) {
  // Up to 6 picks event 33, 7 to 19 picks 34, and 20 or more picks 35.
  SayEvent(n <= 6 ? 33 : n <= 19 ? 34 : 35, {});
  // The first pass inserts words from the general script without expanding them, so a macro inside
  // such a word is replaced only by this second pass. It uses a default context and does not
  // capitalise again.
  text_ = Expand(text_, {});
  // Starts the opening count afresh but keeps the last opening, so if the same one goes on, its
  // fourth report from here talks.
  ecoRepeats_ = 0;
}

void Chatter::SayGameEvent36() {
  SayEvent(36, {});
}
void Chatter::SayGameEvent37() {
  SayEvent(37, {});
}
void Chatter::SayGameEvent38() {
  SayEvent(38, {});
}
void Chatter::SayResignation(int plies, int32_t side) {
  // The shorter game has the higher event number: 50 plies, or 25 moves by each side, still pick
  // 40, and 51 pick 39.
  SayEvent(plies <= 50 ? 40 : 39, OfSide(side));
}
void Chatter::SayGameEvent41() {
  SayEvent(41, {});
}
void Chatter::SayGameEvent42() {
  SayEvent(42, {});
}
void Chatter::SayGameEvent43() {
  SayEvent(43, {});
}
void Chatter::SayGameEvent44() {
  SayEvent(44, {});
}
void Chatter::SayGameEvent45() {
  SayEvent(45, {});
}
void Chatter::SayGameEvent46(int32_t side) {
  SayEvent(46, OfSide(side));
}
void Chatter::SayGameEvent61or48(bool flag) {
  // In method names with two numbers, the first is the event for the true or special case, here 61
  // for a true flag. It is not always the higher one, so take the order from the name when adding
  // a pair.
  SayEvent(flag ? 61 : 48, {});
}
void Chatter::SayGameEvent62or47(bool flag) {
  SayEvent(flag ? 62 : 47, {});
}
void Chatter::SayGameEvent63or49(bool flag) {
  SayEvent(flag ? 63 : 49, {});
}
void Chatter::SayLongMoveBack(int distance, bool flag) {
  // Distance picks the pair and the flag picks within it. A distance of 6 gives 65 or 51, while 5
  // still counts as short and gives 64 or 50.
  SayEvent(distance > 5 ? (flag ? 65 : 51) : (flag ? 64 : 50), {});
}
void Chatter::SayLongMoveForward(int distance, bool flag) {
  // Shares the limit of SayLongMoveBack: above 5 gives 67 or 53, otherwise 66 or 52.
  SayEvent(distance > 5 ? (flag ? 67 : 53) : (flag ? 66 : 52), {});
}
void Chatter::SayGameEvent68or54(bool flag) {
  SayEvent(flag ? 68 : 54, {});
}
void Chatter::SaySwing(int n) {
  // The value is compared with its sign, so a negative one lands in event 69 together with
  // everything up to 250.
  SayEvent(n <= 250 ? 69 : 70, {});
}
void Chatter::SayUserBetter(int n) {
  // Both limits belong to the lower step: 100 gives 55, 101 and 250 give 56, and 251 gives 57.
  SayEvent(n <= 100 ? 55 : n <= 250 ? 56 : 57, {});
}

void Chatter::SayEngineBetter(int n) {
  // Uses the same limits as SayUserBetter, so the two must be changed together if the steps are to
  // stay alike.
  SayEvent(n <= 100 ? 71 : n <= 250 ? 72 : 73, {});
  // A mate: the winning remark is spoken as the mate.
  if (n > 20000) Talk(76);
}

void Chatter::SayGameEvent58() {
  SayEvent(58, {});
}
void Chatter::SayGameEvent78() {
  SayEvent(78, {});
}
void Chatter::SayGameEvent79or59(bool flag) {
  SayEvent(flag ? 79 : 59, {});
}
void Chatter::SayGameEvent80or60(bool flag) {
  SayEvent(flag ? 80 : 60, {});
}
void Chatter::SayGameEvent81() {
  SayEvent(81, {});
}
void Chatter::SayGameEvent88() {
  SayEvent(88, {});
}
void Chatter::SayGameEvent82or83(bool flag) {
  // Here the true flag takes the lower number, unlike pairs such as 61 and 48.
  SayEvent(flag ? 82 : 83, {});
}
void Chatter::SayGameEvent84or85(bool flag) {
  SayEvent(flag ? 84 : 85, {});
}
void Chatter::SayGameEvent86or87(bool flag) {
  SayEvent(flag ? 86 : 87, {});
}
void Chatter::SayGameEvent89or90(bool flag) {
  SayEvent(flag ? 89 : 90, {});
}
void Chatter::SayGameEvent91or92(bool flag) {
  SayEvent(flag ? 91 : 92, {});
}
void Chatter::SayGameEvent93or94(bool flag) {
  SayEvent(flag ? 93 : 94, {});
}
void Chatter::SayQueenNearKing(int distance, bool flag) {
  // A distance of 3 or more gives 95 or 96, and 2 or less gives 97 or 98, the true flag taking the
  // lower number each time.
  SayEvent(distance > 2 ? (flag ? 95 : 96) : (flag ? 97 : 98), {});
}
void Chatter::SayGameEvent100or99(bool flag) {
  SayEvent(flag ? 100 : 99, {});
}
void Chatter::SayGameEvent102or101(bool flag) {
  SayEvent(flag ? 102 : 101, {});
}
void Chatter::SayGameEvent104or103(bool flag) {
  SayEvent(flag ? 104 : 103, {});
}
void Chatter::SayGameEvent107() {
  SayEvent(107, {});
}
void Chatter::SayGameEvent108() {
  SayEvent(108, {});
}
void Chatter::SayGameEvent109() {
  SayEvent(109, {});
}
void Chatter::SayGameEvent110() {
  SayEvent(110, {});
}
void Chatter::SayGameEvent117() {
  SayEvent(117, {});
}
void Chatter::SayGameEvent118() {
  SayEvent(118, {});
}
void Chatter::SayGameEvent119() {
  SayEvent(119, {});
}
void Chatter::TalkGameEvent75or74(bool flag) {
  // Goes through the event table like the rest, so it is the row and not this method that decides
  // whether only a talk is prepared. For a talk-only row the text of the previous remark stays in
  // place.
  SayEvent(flag ? 75 : 74, {});
}
void Chatter::TalkGameEvent77() {
  SayEvent(77, {});
}

// ---- general ----

void Chatter::SayGeneralEvent111() {
  // The script is taken from the event's row; only an event without a row falls back to the
  // general script by itself.
  SayEvent(111, {});
}
void Chatter::SayGeneralEvent112() {
  SayEvent(112, {});
}
void Chatter::SayGeneralEvent113() {
  SayEvent(113, {});
}
void Chatter::SayGeneralEvent114() {
  SayEvent(114, {});
}
void Chatter::SayGeneralEvent116() {
  SayEvent(116, {});
}
void Chatter::SayGeneralEvent123() {
  SayEvent(123, {});
}
void Chatter::SayGeneralEvent124() {
  SayEvent(124, {});
}
void Chatter::SayGeneralEvent125() {
  SayEvent(125, {});
}
void Chatter::SayGeneralEvent126() {
  SayEvent(126, {});
}

// ---- analysis ----

void Chatter::SayAnalysisEvent137(int32_t side) {
  // The side should be 0 or 1. If the row passes on another value, _Side and _NotSide both show
  // "?".
  SayEvent(137, OfSide(side));
}
void Chatter::SayAnalysisEvent138(int32_t side) {
  SayEvent(138, OfSide(side));
}
void Chatter::SayAnalysisEvent139(int32_t side) {
  SayEvent(139, OfSide(side));
}
void Chatter::SayAnalysisEvent140(int32_t side) {
  SayEvent(140, OfSide(side));
}
void Chatter::SayAnalysisEvent144(int32_t side) {
  SayEvent(144, OfSide(side));
}
void Chatter::SayAnalysisEvent145(int32_t side) {
  SayEvent(145, OfSide(side));
}
void Chatter::SayAnalysisEvent149(int32_t side) {
  SayEvent(149, OfSide(side));
}
void Chatter::SayAnalysisEvent150(int32_t side) {
  SayEvent(150, OfSide(side));
}
void Chatter::SayAnalysisEvent151(int32_t side) {
  SayEvent(151, OfSide(side));
}
void Chatter::SayAnalysisEvent153(int32_t side) {
  SayEvent(153, OfSide(side));
}
void Chatter::SayAnalysisEvent172(int32_t side) {
  SayEvent(172, OfSide(side));
}
void Chatter::SayAnalysisEvent174(int32_t side) {
  SayEvent(174, OfSide(side));
}
void Chatter::SayAnalysisEvent175(int32_t side) {
  SayEvent(175, OfSide(side));
}
void Chatter::SayAnalysisEvent176(int32_t side) {
  SayEvent(176, OfSide(side));
}
void Chatter::SayAnalysisEvent177(int32_t side) {
  SayEvent(177, OfSide(side));
}
void Chatter::SayAnalysisEvent179(int32_t side) {
  SayEvent(179, OfSide(side));
}
void Chatter::SayAnalysisEvent180(int32_t side) {
  SayEvent(180, OfSide(side));
}
void Chatter::SayAnalysisEvent181(int32_t side) {
  SayEvent(181, OfSide(side));
}
void Chatter::SayAnalysisEvent182(int32_t side) {
  SayEvent(182, OfSide(side));
}
void Chatter::SayAnalysisEvent183(int32_t side) {
  SayEvent(183, OfSide(side));
}
void Chatter::SayAnalysisEvent200(int32_t side) {
  SayEvent(200, OfSide(side));
}
void Chatter::SayAnalysisEvent201(int32_t side) {
  SayEvent(201, OfSide(side));
}
void Chatter::SayAnalysisEvent142() {
  SayEvent(142, {});
}
void Chatter::SayAnalysisEvent146() {
  SayEvent(146, {});
}
void Chatter::SayAnalysisEvent147() {
  SayEvent(147, {});
}
void Chatter::SayAnalysisEvent148() {
  SayEvent(148, {});
}
void Chatter::SayAnalysisEvent152() {
  SayEvent(152, {});
}
void Chatter::SayAnalysisEvent154() {
  SayEvent(154, {});
}
void Chatter::SayAnalysisEvent155() {
  SayEvent(155, {});
}
void Chatter::SayAnalysisEvent156() {
  SayEvent(156, {});
}
void Chatter::SayAnalysisEvent165() {
  SayEvent(165, {});
}
void Chatter::SayAnalysisEvent166() {
  SayEvent(166, {});
}
void Chatter::SayAnalysisEvent167() {
  SayEvent(167, {});
}
void Chatter::SayAnalysisEvent168() {
  SayEvent(168, {});
}
void Chatter::SayAnalysisEvent169() {
  SayEvent(169, {});
}
void Chatter::SayAnalysisEvent170() {
  SayEvent(170, {});
}
void Chatter::SayAnalysisEvent171() {
  SayEvent(171, {});
}
void Chatter::SayAnalysisEvent173() {
  SayEvent(173, {});
}
void Chatter::SayAnalysisEvent178() {
  SayEvent(178, {});
}
void Chatter::SayAnalysisEvent186(int square) {
  // Squares count up the ranks of one file before the next, so 0 is a1, 7 is a8, 8 is b1 and 63 is
  // h8.
  SayEvent(186, OnSquare(square));
}
void Chatter::SayAnalysisEvent187(int square) {
  SayEvent(187, OnSquare(square));
}
void Chatter::SayAnalysisEvent188(int square) {
  SayEvent(188, OnSquare(square));
}
void Chatter::SayAnalysisEvent189(int square) {
  SayEvent(189, OnSquare(square));
}
void Chatter::SayAnalysisEvent190(int square) {
  SayEvent(190, OnSquare(square));
}
void Chatter::SayAnalysisEvent191(int square) {
  SayEvent(191, OnSquare(square));
}
void Chatter::SayAnalysisEvent192(int square) {
  SayEvent(192, OnSquare(square));
}
void Chatter::SayAnalysisEvent193(int square) {
  SayEvent(193, OnSquare(square));
}
std::string Chatter::SayAnalysisEvent205() {
  // The returned string is a copy of text_, which GetText also gives until the text is next
  // changed.
  return SayEvent(205, {});
}
std::string Chatter::SayAnalysisEvent214() {
  return SayEvent(214, {});
}
std::string Chatter::SayAnalysisEvent217() {
  return SayEvent(217, {});
}
std::string Chatter::SayAnalysisEvent218() {
  return SayEvent(218, {});
}
std::string Chatter::SayAnalysisEvent219() {
  return SayEvent(219, {});
}
std::string Chatter::SayAnalysisEvent220() {
  return SayEvent(220, {});
}
std::string Chatter::SayAnalysisEvent221() {
  return SayEvent(221, {});
}
std::string Chatter::SayAnalysisEvent222() {
  return SayEvent(222, {});
}

std::string Chatter::SayEvent143(int32_t side) {
  return SayEvent(143, OfSide(side));
}
void Chatter::SayAnalysisEvent158or157(int32_t side, int again) {
  // Any nonzero value counts as a repeat and picks 158.
  SayEvent(again ? 158 : 157, OfSide(side));
}
void Chatter::SayAnalysisEvent162or161(int32_t side, int again) {
  SayEvent(again ? 162 : 161, OfSide(side));
}
void Chatter::SayEvent160or159(int32_t side, int piece, int again) {
  // The helper takes the piece first while this method takes the side first. Both are plain
  // integers, so a mix-up would compile and name the wrong piece.
  SayEvent(again ? 160 : 159, PieceSide(piece, side));
}

void Chatter::SayMateIn(int n) {
  // From 5 on the remark gives no number. Smaller values, zero and negative ones included, take
  // the other branch and are printed as they are.
  if (n >= 5) {
    SayEvent(163, {});
    return;
  }
  SayEvent(164, {});
  // Added after composition, so it is neither expanded nor taken from a script: the word "in" is
  // the same for every language folder. With n = 3 the remark ends in " in 3", and only GetText
  // shows it.
  text_ += " in " + std::to_string(n);
}

void Chatter::SayAnalysisEvent195(int piece, int square) {
  SayEvent(195, PieceSquare(piece, square));
}
void Chatter::SayAnalysisEvent184(int32_t side, int file) {
  // File 3 makes _File say "d", and a value outside 0 to 7 shows "?". There is no square, so the
  // text must not use _Sq.
  SayEvent(184, Fields(0, 255, side, file));
}
void Chatter::SayAnalysisEvent185(int32_t side, int file) {
  SayEvent(185, Fields(0, 255, side, file));
}
void Chatter::SayAnalysisEvent194(int32_t side, int square) {
  // Fields wants the square before the side, the reverse of this method's own parameters.
  SayEvent(194, Fields(0, square, side));
}
std::string Chatter::SayEvent196(int32_t side, const std::string& notation) {
  // _Notation puts the string in as given, without scanning it for macros. If it opens the remark
  // with a square name, as e4xf3 does, the first letter stays small even where the row asks for a
  // capital.
  return SayEvent(196, SideNotation(side, notation));
}
std::string Chatter::SayEvent197(int32_t side, const std::string& notation) {
  return SayEvent(197, SideNotation(side, notation));
}
std::string Chatter::SayEvent198(int32_t side, const std::string& notation) {
  return SayEvent(198, SideNotation(side, notation));
}
std::string Chatter::SayEvent209(int32_t side, const std::string& notation) {
  return SayEvent(209, SideNotation(side, notation));
}
void Chatter::SayAnalysisEvent199(int32_t side, const std::string& notation) {
  SayEvent(199, SideNotation(side, notation));
}
std::string Chatter::SayEvent202(int piece, int square) {
  // The caller passes no side because the piece code carries it: piece 14 gives Black, so _Side
  // and the piece words agree.
  return SayEvent(202, PieceOfItsSide(piece, square));
}
std::string Chatter::SayEvent203(int piece, int square) {
  return SayEvent(203, PieceOfItsSide(piece, square));
}
std::string Chatter::SayEvent204(int piece, int square) {
  return SayEvent(204, PieceOfItsSide(piece, square));
}
std::string Chatter::SayAnalysisEvent206(int32_t side) {
  return SayEvent(206, OfSide(side));
}
std::string Chatter::SayAnalysisEvent207(int32_t side, int square) {
  return SayEvent(207, Fields(0, square, side));
}
std::string Chatter::SayAnalysisEvent208(int32_t side) {
  return SayEvent(208, OfSide(side));
}
std::string Chatter::SayAnalysisEvent210(int piece, int32_t side) {
  // The side is independent of the piece's colour here, so a remark can name a piece of one player
  // and speak of the other.
  return SayEvent(210, PieceSide(piece, side));
}
std::string Chatter::SayAnalysisEvent211(int piece, int square, int32_t side) {
  // The one analysis event that sets piece, square and side independently; each reaches the text
  // only if the event's row lists it.
  return SayEvent(211, Fields(piece, square, side));
}
std::string Chatter::SayAnalysisEvent212or213(int32_t side, bool flag) {
  return SayEvent(flag ? 212 : 213, OfSide(side));
}
std::string Chatter::SayAnalysisEvent215(int piece) {
  // The side stays 0, but the colour bit is still in the piece code, so _TheColorPiece names a
  // black piece correctly while _Side would say White.
  return SayEvent(215, OfPiece(piece));
}
std::string Chatter::SayAnalysisEvent216(int piece) {
  return SayEvent(216, OfPiece(piece));
}

}  // namespace zh
