// Any bytes read as the results text of a test position: a text that reads is written
// again and reads back to the same entries; an update of a text that does not read
// leaves it as it was.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "analysis/testsets/test_results.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<zh::TestResult> entries;
  const bool readable = zh::ReadResults(text, entries);
  std::string updated = text;
  zh::TestResult result;
  result.name = "fuzz";
  result.time = 7;
  result.depth = 3;
  const std::optional<bool> anySolved = zh::UpdateResults(updated, result, 10);
  if (anySolved.has_value() != readable) abort();
  if (!readable) {
    if (updated != text) abort();
    return 0;
  }
  const std::string written = zh::WriteResults(entries, 10);
  std::vector<zh::TestResult> again;
  if (!zh::ReadResults(written, again) || again != entries) abort();
  if (!zh::ReadResults(updated, again)) abort();
  if (entries.size() < zh::kMaxTestResults && !*anySolved) abort();
  return 0;
}
