// The analysis's remarks spoken through the talking coach's scripts.
#pragma once

#include "analysis/analysis_remarks.h"

namespace zh {

class Chatter;

class ChatterRemarks final : public AnalysisRemarks {
 public:
  explicit ChatterRemarks(Chatter& chatter) : chatter_(chatter) {}

  void ClearText() override;
  // An event of the coach's event family is composed as its own method composes it:
  // with the context fields it names and its capitalisation. Any other event gets the
  // whole context and is capitalised unless it comes from the analysis script.
  void Say(RemarkScript script, int event, const RemarkContext& context) override;
  std::string GetText() const override;
  void SayMateIn(int n) override;

 private:
  Chatter& chatter_;
};

}  // namespace zh
