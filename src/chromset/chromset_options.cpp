/*
 * Turns chromset's command line into a single Action and prints its help text. One table of rows
 * feeds the getopt tables, the lookup of each returned code and the option part of the help, so an
 * option is added or changed in its row. decode_options runs each row's action as getopt_long
 * meets the option, and the actions either record a choice in the caller's Decoding or end the
 * process. Operands are left for the caller to check.
 */
#include "chromset_options.h"

#include <error.h>
#include <getopt.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "about.h"
#include "basename.h"
#include "progname.h"
#include "translate.h"

namespace vek::chromset {

namespace {

// -b, -c, -p and --preview each choose what is printed: one of them at most.
void choose(Decoding &d, Action a) {
    // Repeating a choice is harmless: "-b --sh" asks for bourne_shell twice and passes, while "-b
    // --csh" finds bourne_shell already set and is refused.
    if (d.action != Action::unset && d.action != a) {
        // Status 0 makes error() return after printing, so that usage can add its hint and exit
        // with 2.
        error(0, 0, "%s", translate("only one of -b, -c, -p and --preview may be given"));
        usage(chromset_usage_failure);
    }
    d.action = a;
}

// The options, one row each:
//   long name, short letter, argument, keywords, action, help lines, second name.
// The first four rows' help lines are one translatable message.
// clang-format off
constexpr Option rows[] = {
    {"sh", 'b', Argument::none, {},
     [](Decoding &d, const char *) { choose(d, Action::bourne_shell); },
     help("\n"
          "  -b, --sh, --bourne-shell   print Bourne shell code that sets VEK_COLORS\n"),
     "bourne-shell"},
    {"csh", 'c', Argument::none, {},
     [](Decoding &d, const char *) { choose(d, Action::c_shell); },
     help("  -c, --csh, --c-shell       print C shell code that sets VEK_COLORS\n"),
     "c-shell"},
    {"print-database", 'p', Argument::none, {},
     [](Decoding &d, const char *) { choose(d, Action::print_database); },
     help("  -p, --print-database       print the built-in database (a commented file)\n")},
    {"preview", 0, Argument::none, {},
     [](Decoding &d, const char *) { choose(d, Action::preview); },
     help_end("      --preview              print each entry of the database in its own colours\n")},
    {"help", 0, Argument::none, {},
     [](Decoding &, const char *) { usage(EXIT_SUCCESS); },
     help_end("      --help     display this help and exit\n")},
    {"version", 0, Argument::none, {},
     [](Decoding &, const char *) {
         print_package_version("chromset");
         // Exits from inside the option loop, so later arguments are not examined; exit() still
         // runs the close_stdout handler that main registers before decoding.
         exit(EXIT_SUCCESS);
     },
     help_end("      --version  output version information and exit\n")},
};
// clang-format on

constexpr auto getopt_table = fixed_getopt_tables(rows);

}  // namespace

// Gives the file-local table a name that other files can use; the span refers to the rows and
// copies nothing.
const std::span<const Option> option_rows = rows;

void usage(int status) {
    if (status != 0) {
        fprintf(stderr, translate("Try '%s --help' for more information.\n"), program_name);
        exit(status);
    }
    printf(translate("Usage: %s [OPTION]... [FILE]\n"), program_name);
    // clang-format off
    fputs(translate(
        "Print shell code that sets the VEK_COLORS environment variable, which gives\n"
        "the colours of vek's listings, from the colour database FILE, or from the\n"
        "built-in database when no FILE is given.  With FILE -, read standard input.\n"),
        stdout);
    for (const std::string &message : help_messages(option_rows))
        fputs(translate(message.c_str()), stdout);
    fputs(translate(
        "\n"
        "Without -b or -c, the kind of shell code follows the SHELL environment\n"
        "variable: a name ending in \"csh\" means C shell code.  Directives of the\n"
        "database in TERM and COLORTERM sections apply only when the environment's\n"
        "TERM or COLORTERM matches.  The database printed by -p explains its format\n"
        "in its comments.\n"),
        stdout);
    fputs(translate(
        "\n"
        "Exit status:\n"
        " 0  if OK,\n"
        " 1  if the database is bad or cannot be read, or SHELL is not set,\n"
        " 2  if the command line is wrong.\n"),
        stdout);
    // clang-format on
    emit_help_footer(last_component(program_name));
    exit(EXIT_SUCCESS);
}

int decode_options(int argc, char **argv, Decoding &d) {
    int c;
    while ((c = getopt_long(argc, argv, getopt_table.short_options, getopt_table.long_options,
                            nullptr)) != -1) {
        const Option *row = row_of_code(option_rows, c);
        // A code without a row ends the run here; since usage does not return, the row is non-null
        // below.
        if (!row) usage(chromset_usage_failure);
        row->action(d, optarg);
    }
    // For "chromset -b FILE" this is 2, which main subtracts from an argc of 3 to count one
    // operand.
    return optind;
}

}  // namespace vek::chromset
