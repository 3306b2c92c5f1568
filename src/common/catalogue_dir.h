// Where the program's message catalogues are.
#pragma once

namespace vek {

// The directory to bind the text domain to: the catalogue directory at its
// fixed place relative to this executable's own directory, or the configured
// absolute directory when the executable's path cannot be read.
const char *catalogue_dir();

}  // namespace vek
