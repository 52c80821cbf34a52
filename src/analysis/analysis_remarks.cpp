/*
 * Holds the process-wide remarks pointer and substitutes a silent object while it is null.
 */
#include "analysis/analysis_remarks.h"

#include <utility>

namespace zh {

namespace {

// Returns a reference to the pointer, so the setter can swap it in place.
AnalysisRemarks*& Installed() {
  static AnalysisRemarks* remarks = nullptr;
  return remarks;
}

}  // namespace

AnalysisRemarks& InstalledAnalysisRemarks() {
  static NullAnalysisRemarks silent;
  AnalysisRemarks* remarks = Installed();
  return remarks != nullptr ? *remarks : silent;
}

AnalysisRemarks* SetAnalysisRemarks(AnalysisRemarks* remarks) { return std::exchange(Installed(), remarks); }

}  // namespace zh
