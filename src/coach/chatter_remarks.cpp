/*
 * Passes the analysis's remarks on to the coach. Say translates the script, looks the event up in
 * the coach's event table and lets the row found decide which parts of the context go along; the
 * other methods forward straight to the same coach, which must outlive this object.
 */
#include "coach/chatter_remarks.h"

#include "coach/chatter.h"

namespace zh {
namespace {

ChatScript ScriptOf(RemarkScript script) {
  switch (script) {
    case RemarkScript::Coach:
      return ChatScript::Coach;
    case RemarkScript::Game:
      return ChatScript::Game;
    case RemarkScript::Analysis:
      return ChatScript::Analysis;
    case RemarkScript::General:
      break;
  }
  return ChatScript::General;
}

// The fields of `fields` taken from the remark's context; a move the event names is
// its threat, or its move when no threat is given.
ChatContext ContextOf(const RemarkContext& remark, uint8_t fields) {
  ChatContext out;
  if (fields & kFieldPiece) out.piece = remark.piece;
  if (fields & kFieldSquare) out.square = remark.square;
  if (fields & kFieldSide) out.side = remark.side;
  if (fields & kFieldMove) out.threat = remark.threat.IsNull() ? remark.move : remark.threat;
  if (fields & kFieldFile) out.file = static_cast<int16_t>(remark.file);
  if (fields & kFieldNotation) out.notation = remark.notation;
  return out;
}

}  // namespace

void ChatterRemarks::ClearText() {
  chatter_.ClearText();
}

void ChatterRemarks::Say(RemarkScript script, int event, const RemarkContext& context) {
  const ChatScript chatScript = ScriptOf(script);
  const ChatEventRow* row = FindChatEvent(event);
  // An event number found under another script, or a talk-only row, is treated as if it had no
  // row.
  if (row && row->script == chatScript && row->saying != kTalkOnly) {
    chatter_.SayWithContext(event, chatScript, ContextOf(context, row->fields), row->capitalise);
    return;
  }
  // kFieldMove is left out because ContextOf would put the move into the threat when no threat is
  // given; here the two are passed on separately.
  constexpr uint8_t kAll = kFieldPiece | kFieldSquare | kFieldSide | kFieldFile | kFieldNotation;
  ChatContext all = ContextOf(context, kAll);
  all.threat = context.threat;
  all.move = context.move;
  chatter_.SayWithContext(event, chatScript, all, chatScript != ChatScript::Analysis);
}

std::string ChatterRemarks::GetText() const {
  return chatter_.GetText();
}

void ChatterRemarks::SayMateIn(int n) {
  chatter_.SayMateIn(n);
}

}  // namespace zh
