#include "about.h"

#include <locale.h>

#include <cstdio>
#include <cstring>

#include "config.h"
#include "translate.h"
#include "version.h"
#include "version_etc.h"

namespace vek {

namespace {

const char package_name[] = "Ostra fernbox";

}  // namespace

void emit_help_footer(const char *name) {
    // A build that names no maintainer names no address for bug reports.
    if (VEK_BUG_ADDRESS[0] != '\0')
        printf(translate("\nReport %s bugs to %s\n"), name, VEK_BUG_ADDRESS);
    else
        putchar('\n');
    printf(translate("%s home page: <%s>\n"), package_name, VEK_HOME_PAGE);
    printf(translate("General help for Ostra software: <%s>\n"), VEK_GENERAL_HELP);
    const char *lc_messages = setlocale(LC_MESSAGES, nullptr);
    if (lc_messages && strncmp(lc_messages, "en_", 3) != 0)
        printf(translate("Report translation errors in %s to <%s>\n"), name,
               VEK_TRANSLATION_ADDRESS);
    printf(translate("Read the full manual with: %s %s\n"), VEK_MANUAL_READER, name);
}

void print_package_version(const char *name) {
    Version_etc_info info{};
    info.copyright_holder = VEK_COPYRIGHT_HOLDER;
    info.copyright_year = VEK_COPYRIGHT_YEAR;
    version_etc_set_info(&info);
    version_etc(stdout, name, package_name, Version, VEK_AUTHOR_1, VEK_AUTHOR_2,
                static_cast<const char *>(nullptr));
}

}  // namespace vek
