#include "settings.h"

namespace vek {

namespace {

Settings the_settings;

}  // namespace

const Settings &settings = the_settings;

Settings &start_up_settings() {
    return the_settings;
}

}  // namespace vek
