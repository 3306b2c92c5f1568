// The release's version text.
#pragma once

namespace vek {

extern const char *const Version;

}  // namespace vek
