/*
 * Gives the host's status line its windowless default, ShowStatusMessage.
 */
#include "analysis/jobs/analysis_host.h"

#include "core/services.h"

namespace zh {

void AnalysisHost::ShowStatusLine(std::string_view text) { ShowStatusMessage(text); }

}  // namespace zh
