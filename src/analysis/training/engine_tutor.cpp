/*
 * Interrupts the game when the gate and the step chosen from the thinking time call for it, and
 * tells the user what the last move allows. An evaluation enters through OnEvaluation, and a check
 * then pauses the clock, builds a session and hands it to the dialog, whose buttons call back into
 * it. The session takes its threat once, from the first move of the engine's main line, and its
 * explanations rest on that move.
 */
#include "analysis/training/engine_tutor.h"

namespace zh {
namespace {

constexpr int kThreatColour = 2;
constexpr int kLineColour = 3;

std::string Quoted(const std::string& words) { return words.empty() ? words : "\"" + words + "\""; }

}  // namespace

TutorSession::TutorSession(TutorHost& host, AnalysisRemarks& remarks) : host_(host), remarks_(remarks) {
  EvalValue value;
  // Without a main line the text stays empty and the threat unset, so a later Explain returns at
  // once.
  if (!host_.MainLine(line_, value) || line_.Count() == 0) return;
  threat_ = line_.At(0);
  // The opening words name the engine's answer.
  RemarkContext context;
  context.threat = threat_;
  context.move = host_.UserMove();
  std::string words;
  // The value is taken from the user's side before the events are chosen. Events without words add
  // nothing, not even a space.
  for (int event : TutorOpeningEvents(value.GetComparableFor(host_.UserSide() == 1))) {
    remarks_.Say(RemarkScript::Coach, event, context);
    const std::string said = remarks_.GetText();
    if (!said.empty()) words += (words.empty() ? "" : " ") + said;
  }
  Show(words);
}

void TutorSession::Show(const std::string& words) { text_ = Quoted(words); }

void TutorSession::Explain(bool withMarks) {
  if (threat_.IsNull()) return;
  const Position before = host_.PositionBeforeUserMove();
  const Move userMove = host_.UserMove();
  Position after = before;
  after.MakeMoveSquares(userMove.from, userMove.to, (userMove.kind & kPromotion) ? userMove.promotion : 0);
  ExplainFacts facts = AskThreatQuestions(after, userMove, threat_);
  Move reply{};
  // The engine is asked only when the threat questions found no hit; if the query fails, the reply
  // facts stay as they were.
  if (facts.hit == ThreatHit::kNone) {
    EvaluatedVariation lines;
    if (host_.ReplyQuery(after, lines) && lines.LineCount() > 0 && lines.LineAt(0).line.Count() > 0) {
      reply = lines.LineAt(0).line.At(0);
      reply.Complete(after.board);
      // With a single line the second value is 0, and the line count goes along to tell that from
      // a real 0.
      const int second = lines.LineCount() > 1 ? lines.LineAt(1).value.GetComparable() : 0;
      facts.reply = ClassifyReply(reply, threat_, lines.LineCount(), lines.LineAt(0).value.GetComparable(), second);
    }
  }
  RemarkContext context;
  context.threat = threat_;
  context.move = userMove;
  context.square = threat_.to;
  // If the threat lands on an occupied square the remark names the piece standing there, otherwise
  // the piece that would move.
  context.piece = after.board[threat_.to] != 0 ? after.board[threat_.to] : after.board[threat_.from];
  context.side = static_cast<int>(after.side & 1) ^ 1;
  remarks_.Say(RemarkScript::Coach, ExplainEvent(facts), context);
  Show(remarks_.GetText());
  if (!withMarks) return;
  if (facts.hit != ThreatHit::kNone) host_.ShowSquareMarker(threat_.to, kThreatColour);
  if (facts.reply == ReplyKind::kOtherCapture || facts.reply == ReplyKind::kOtherQuiet) {
    host_.ShowArrow(reply, kLineColour);
  } else {
    host_.ShowArrow(threat_, kThreatColour);
    if (line_.Count() > 1) host_.ShowSquareMarker(line_.At(1).to, kLineColour);
  }
}

void TutorSession::GoOn() {
  host_.ReapplyPalette();
  host_.DoPendingStep();
  if (host_.LiveCommentatorOn()) host_.LiveCommentatorRemark();
}

void TutorSession::TakeBack() {
  host_.ReapplyPalette();
  host_.ClearTakeBackMark();
  host_.TakeBackByUser();
  host_.TakeBackClock();
}

void EngineTutor::OnEvaluation() {
  const TutorGate gate{enabled, checkRequested, host_.TutorSetting(), host_.EngineToMove()};
  if (!gate.enabled || !gate.requested || !gate.tutorSet || !gate.engineToMove) return;
  // The request is left standing here, so a later evaluation can still start the check.
  if (host_.BoxUp()) return;
  switch (ChooseTutorStep(gate, host_.ThinkingHundredths(), host_.FriendSetting())) {
    case TutorStep::kCheck:
      host_.SetTutorMark(0);
      CheckAfterMove();
      break;
    case TutorStep::kMark:
      host_.SetTutorMark(1);
      break;
    case TutorStep::kNothing:
      break;
  }
}

void EngineTutor::CheckAfterMove() {
  // Cleared before the dialog opens, so an evaluation arriving meanwhile fails the gate instead of
  // opening a second session.
  checkRequested = false;
  host_.PauseClock();
  host_.SetShowingTutor(true);
  TutorSession session(host_, remarks_);
  if (host_.RunTutorDialog(session)) {
    // The dialog reports a change, not a value, hence the toggle followed by reading the setting
    // back.
    host_.ToggleTutorSetting();
    enabled = host_.TutorSetting();
  }
  host_.RedrawBoard();
  host_.ResumeClock();
  host_.SetShowingTutor(false);
}

void EngineTutor::ShowHint(HintHost& hints, const Position& position, const EvaluatedVariation& lines,
                           const Move& opponentLast) {
  host_.PauseClock();
  hints.SetDisplayUpdates(false);
  HintSession session(hints, remarks_, position, lines, opponentLast);
  // Must come before the dialog, as the session's constructor prepares no words.
  session.Analyse();
  hints.RunHintDialog(session);
  hints.SetDisplayUpdates(true);
  host_.RedrawBoard();
  host_.ResumeClock();
}

}  // namespace zh
