// chromset: prints shell code that sets VEK_COLORS from a colour database
// (a file, standard input or the built-in one), prints the built-in
// database, or previews a database in its own colours. Nothing is written
// to standard output unless the whole database is good.
#include <errno.h>
#include <error.h>
#include <getopt.h>
#include <libintl.h>
#include <locale.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "about.h"
#include "basename.h"
#include "catalogue_dir.h"
#include "closeout.h"
#include "colour_database.h"
#include "colour_preview.h"
#include "progname.h"
#include "quotearg.h"
#include "shell_quote.h"
#include "translate.h"
#include "xalloc_die.h"

using namespace vek;

namespace {

// Bad input: a bad database, an unreadable file, no shell to write for.
constexpr int chromset_failure = 1;
// A command line that makes no sense.
constexpr int chromset_usage_failure = 2;

enum class Action { unset, bourne_shell, c_shell, print_database, preview };

enum { PREVIEW_OPTION = CHAR_MAX + 1, HELP_OPTION, VERSION_OPTION };

const option long_options[] = {
    {"sh", no_argument, nullptr, 'b'},
    {"bourne-shell", no_argument, nullptr, 'b'},
    {"csh", no_argument, nullptr, 'c'},
    {"c-shell", no_argument, nullptr, 'c'},
    {"print-database", no_argument, nullptr, 'p'},
    {"preview", no_argument, nullptr, PREVIEW_OPTION},
    {"help", no_argument, nullptr, HELP_OPTION},
    {"version", no_argument, nullptr, VERSION_OPTION},
    {nullptr, 0, nullptr, 0},
};

[[noreturn]] void usage(int status) {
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
    fputs(translate(
        "\n"
        "  -b, --sh, --bourne-shell   print Bourne shell code that sets VEK_COLORS\n"
        "  -c, --csh, --c-shell       print C shell code that sets VEK_COLORS\n"
        "  -p, --print-database       print the built-in database (a commented file)\n"
        "      --preview              print each entry of the database in its own colours\n"),
        stdout);
    fputs(translate("      --help     display this help and exit\n"), stdout);
    fputs(translate("      --version  output version information and exit\n"), stdout);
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

// The whole of STREAM; a read error ends the run with NAME and the reason.
std::string read_all(FILE *stream, const char *name) {
    std::string text;
    char chunk[65536];
    std::size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, stream)) > 0)
        text.append(chunk, n);
    if (ferror(stream)) error(chromset_failure, errno, "%s", quotearg_colon(name));
    return text;
}

// The database named FILE (null for the built-in one, "-" for standard input).
std::string database_text(const char *file) {
    if (!file) return std::string(builtin_color_database);
    if (strcmp(file, "-") == 0) return read_all(stdin, file);
    FILE *stream = fopen(file, "r");
    if (!stream) error(chromset_failure, errno, "%s", quotearg_colon(file));
    std::string text = read_all(stream, file);
    fclose(stream);
    return text;
}

// The kind of shell that SHELL names; no SHELL is an error.
Action shell_from_environment() {
    const char *shell = getenv("SHELL");
    if (!shell || !*shell)
        error(chromset_failure, 0, "%s",
              translate("no SHELL environment variable: use -b or -c to choose the shell"));
    const std::size_t len = strlen(shell);
    return len >= 3 && strcmp(shell + len - 3, "csh") == 0 ? Action::c_shell : Action::bourne_shell;
}

}  // namespace

int main(int argc, char **argv) {
    set_program_name(argv[0]);
    setlocale(LC_ALL, "");
    bindtextdomain("fernbox", catalogue_dir());
    textdomain("fernbox");
    std::set_new_handler(xalloc_die);
    atexit(close_stdout);

    Action action = Action::unset;
    auto choose = [&action](Action a) {
        if (action != Action::unset && action != a) {
            error(0, 0, "%s", translate("only one of -b, -c, -p and --preview may be given"));
            usage(chromset_usage_failure);
        }
        action = a;
    };
    int c;
    while ((c = getopt_long(argc, argv, "bcp", long_options, nullptr)) != -1) {
        switch (c) {
            case 'b':
                choose(Action::bourne_shell);
                break;
            case 'c':
                choose(Action::c_shell);
                break;
            case 'p':
                choose(Action::print_database);
                break;
            case PREVIEW_OPTION:
                choose(Action::preview);
                break;
            case HELP_OPTION:
                usage(EXIT_SUCCESS);
            case VERSION_OPTION:
                print_package_version("chromset");
                return EXIT_SUCCESS;
            default:
                usage(chromset_usage_failure);
        }
    }

    const int n_files = argc - optind;
    if (n_files > 1 || (n_files == 1 && action == Action::print_database)) {
        error(0, 0, translate("extra operand %s"), quote(argv[optind + (n_files > 1)]));
        usage(chromset_usage_failure);
    }
    if (action == Action::print_database) {
        fwrite(builtin_color_database.data(), 1, builtin_color_database.size(), stdout);
        return EXIT_SUCCESS;
    }
    if (action == Action::unset) action = shell_from_environment();

    const char *file = n_files ? argv[optind] : nullptr;
    const std::string text = database_text(file);
    Colour_scheme scheme;
    Database_error bad;
    if (!read_color_database(text, {getenv("TERM"), getenv("COLORTERM")}, &scheme, &bad)) {
        // The message's one %s stands for the word at fault.
        std::string message = translate(database_problem_format(bad.problem));
        if (const std::size_t at = message.find("%s"); at != std::string::npos)
            message.replace(at, 2, quote_mem(bad.word.data(), bad.word.size()));
        error(chromset_failure, 0, "%s:%zu: %s", file ? quotearg_colon(file) : "chromset", bad.line,
              message.c_str());
    }

    if (action == Action::preview) {
        print_color_preview(scheme);
        return EXIT_SUCCESS;
    }
    const std::string value = vek_colors_value(scheme);
    const std::string code = action == Action::c_shell
                                 ? "setenv VEK_COLORS " + csh_quote(value) + '\n'
                                 : "VEK_COLORS=" + sh_quote(value) + "; export VEK_COLORS\n";
    fwrite(code.data(), 1, code.size(), stdout);
    return EXIT_SUCCESS;
}
