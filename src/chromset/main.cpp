// chromset: prints shell code that sets VEK_COLORS from a colour database
// (a file, standard input or the built-in one), prints the built-in
// database, or previews a database in its own colours. Nothing is written
// to standard output unless the whole database is good.
#include <errno.h>
#include <error.h>
#include <libintl.h>
#include <locale.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "catalogue_dir.h"
#include "chromset_options.h"
#include "closeout.h"
#include "colour_database.h"
#include "colour_preview.h"
#include "progname.h"
#include "quotearg.h"
#include "shell_quote.h"
#include "translate.h"
#include "xalloc_die.h"

using namespace vek;
using namespace vek::chromset;

namespace {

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

    chromset::Decoding options;
    const int first_operand = chromset::decode_options(argc, argv, options);
    Action action = options.action;

    const int n_files = argc - first_operand;
    if (n_files > 1 || (n_files == 1 && action == Action::print_database)) {
        error(0, 0, translate("extra operand %s"), quote(argv[first_operand + (n_files > 1)]));
        usage(chromset_usage_failure);
    }
    if (action == Action::print_database) {
        fwrite(builtin_color_database.data(), 1, builtin_color_database.size(), stdout);
        return EXIT_SUCCESS;
    }
    if (action == Action::unset) action = shell_from_environment();

    const char *file = n_files ? argv[first_operand] : nullptr;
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
