// The mate module's two logos (1 small, 2 large), drawn once; null for other values.
#pragma once

#include <cstdint>

#include "enginemodule/interface/records.h"

namespace zh::mate {

const eng::ImageHeader* Logo(int32_t which);

}  // namespace zh::mate
