#include <error.h>
#include <stdlib.h>

#include "exitfail.h"
#include "translate.h"
#include "xstrtol.h"

namespace vek {

void xstrtol_fatal(strtol_error err, int opt_idx, char c, const struct option *long_options,
                   const char *arg) {
    const char *msgid;
    switch (err) {
        case LONGINT_INVALID:
            msgid = N_("invalid %s%s argument '%s'");
            break;
        case LONGINT_INVALID_SUFFIX_CHAR:
        case LONGINT_INVALID_SUFFIX_CHAR_WITH_OVERFLOW:
            msgid = N_("invalid suffix in %s%s argument '%s'");
            break;
        case LONGINT_OVERFLOW:
            msgid = N_("%s%s argument '%s' too large");
            break;
        default:
            abort();
    }

    const char *hyphens = "--";
    const char *option;
    char option_buffer[2];
    if (opt_idx < 0) {
        // -1 keeps one hyphen, -2 none; lower values must not run past the text.
        hyphens += opt_idx < -2 ? 2 : -opt_idx;
        option_buffer[0] = c;
        option_buffer[1] = '\0';
        option = option_buffer;
    } else {
        option = long_options[opt_idx].name;
    }

    error(exit_failure, 0, translate(msgid), hyphens, option, arg);
    // error() returns when exit_failure is 0; this function must not.
    abort();
}

}  // namespace vek
