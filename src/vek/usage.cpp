#include "usage.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "about.h"
#include "basename.h"
#include "config.h"
#include "option_table.h"
#include "progname.h"
#include "translate.h"
#include "vek_mode.h"

#define N_(text) text

namespace vek {

namespace {

// Each piece is one translatable message, written in this order: the text
// before the options, the options' own lines (from their rows, a message at
// a time) and the text after them.  Every literal holds one output line;
// the markers keep formatting from re-wrapping them.
// clang-format off
const char *const help_before_options[] = {
    N_("List information about the FILEs (the current directory by default).\n"
       "Sort entries alphabetically if none of -cftuvSUX nor --sort is specified.\n"),
    N_("\n"
       "Mandatory arguments to long options are mandatory for short options too.\n"),
};
const char *const help_after_options[] = {
    N_("\n"
       "SIZE is an integer and optional unit (example: 10M is 10*1024*1024).  Units\n"
       "are K, M, G, T, P, E, Z, Y (powers of 1024) or KB, MB, ... (powers of 1000).\n"),
    N_("\n"
       "Using color to distinguish file types is disabled both by default and\n"
       "with --color=never.  With --color=auto, vek emits color codes only when\n"
       "standard output is connected to a terminal.  The VEK_COLORS environment\n"
       "variable can change the settings.  Use the chromset command to set it.\n"),
    N_("\n"
       "Exit status:\n"
       " 0  if OK,\n"
       " 1  if minor problems (e.g., cannot access subdirectory),\n"
       " 2  if serious trouble (e.g., cannot access command-line argument).\n"),
};
// clang-format on

void emit_help() {
    printf(translate("Usage: %s [OPTION]... [FILE]...\n"), program_name);
    for (const char *piece : help_before_options)
        fputs(translate(piece), stdout);
    for (const std::string &message : help_messages(option_rows))
        fputs(translate(message.c_str()), stdout);
    for (const char *piece : help_after_options)
        fputs(translate(piece), stdout);

    emit_help_footer(last_component(program_name));
}

// The command name of this personality.
const char *personality_name() {
    switch (vek_mode) {
        case 1:
            return "vek";
        case 2:
            return VEK_PROGRAM_NAME_2;
        case 3:
            return VEK_PROGRAM_NAME_3;
        default:
            abort();
    }
}

}  // namespace

void usage(int status) {
    if (status != 0) {
        fprintf(stderr, translate("Try '%s --help' for more information.\n"), program_name);
    } else {
        emit_help();
    }
    exit(status);
}

void print_version() {
    print_package_version(personality_name());
}

}  // namespace vek
