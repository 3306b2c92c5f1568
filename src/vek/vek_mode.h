// The personality this executable was built as: 1 the listing program,
// 2 the multi-column personality, 3 the long-format personality.
#pragma once

namespace vek {

extern const int vek_mode;

}  // namespace vek
