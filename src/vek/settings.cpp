#include "settings.h"

#include <cstdlib>
#include <new>
#include <utility>

namespace vek {

namespace {

// Never destroyed: worker threads may still read it while the process ends.
alignas(Settings) unsigned char storage[sizeof(Settings)];
Settings &the_settings = *new (storage) Settings;
bool installed = false;

}  // namespace

const Settings &settings = the_settings;

void install_settings(Settings s) {
    if (installed) abort();
    installed = true;
    the_settings = std::move(s);
}

}  // namespace vek
