#include "exit_status.h"

namespace vek {

int exit_status = 0;

void set_exit_status(bool serious) {
    if (serious)
        exit_status = VEK_FAILURE;
    else if (exit_status == 0)
        exit_status = VEK_MINOR_PROBLEM;
}

}  // namespace vek
