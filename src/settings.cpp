/*
 * Keeps the one record that `settings` refers to, with default values until install_settings
 * overwrites it in place.
 */
#include "settings.h"

#include <cstdlib>
#include <utility>

namespace vek {

namespace {

Settings the_settings;
bool installed = false;

}  // namespace

const Settings &settings = the_settings;

void install_settings(Settings s) {
    if (installed) abort();
    installed = true;
    the_settings = std::move(s);
}

}  // namespace vek
