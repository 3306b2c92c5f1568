// Writes the shell completions of vek (and its other two names) or of
// chromset for bash, zsh and fish, from the program's option rows: the
// options, their arguments and keywords, and the descriptions and argument
// names of their help lines.  Also writes the help messages of both
// programs' rows as C++ string literals, for xgettext, which cannot see the
// messages the programs join from their rows.
//
//   make_completions vek|chromset BASH_FILE ZSH_FILE FISH_FILE
//   make_completions --messages FILE
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "chromset_options.h"
#include "config.h"
#include "option_table.h"

namespace {

using namespace vek;

struct Shell_option {
    std::string long_name;  // empty for a short option without a long form
    char short_name = 0;    // 0 for a long option without a short form
    int has_arg = no_argument;
    std::vector<std::string> words;              // keyword arguments; empty for free-form ones
    std::vector<std::string> word_descriptions;  // one for each of the words
    std::string arg_name;                        // from the help text, e.g. "COLS"
    std::string description;
};

// What the help text says of one option.
struct Help_item {
    std::string arg_name;
    std::string description;
};

std::size_t indentation(const std::string &line) {
    return line.find_first_not_of(' ');
}

// Collapses runs of spaces, as the help text aligns sentences with two.
std::string single_spaced(const std::string &text) {
    std::string out;
    for (char c : text)
        if (c != ' ' || (!out.empty() && out.back() != ' ')) out += c;
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

// Reads the option items of the help text: an item starts with a line
// indented by at most ten columns whose text begins with '-'; its option
// column ends at the first run of two spaces, and lines indented by twenty
// columns or more continue its description. The first item naming an option
// describes it.
std::map<std::string, Help_item> read_help(std::istream &in) {
    std::map<std::string, Help_item> items;
    std::vector<std::string> keys;
    std::string line;
    Help_item current;
    auto finish = [&] {
        current.description = single_spaced(current.description);
        for (const auto &key : keys)
            items.emplace(key, current);
        keys.clear();
        current = {};
    };
    while (std::getline(in, line)) {
        const std::size_t indent = indentation(line);
        if (indent == std::string::npos) {
            finish();
        } else if (indent <= 10 && line[indent] == '-') {
            finish();
            std::size_t gap = line.find("  ", indent);
            std::string column = line.substr(indent, gap == std::string::npos ? gap : gap - indent);
            if (gap != std::string::npos) current.description = line.substr(gap);
            // "-a, --all", "--block-size=SIZE", "--color[=WHEN]", "-w, --width=COLS"
            std::istringstream names(column);
            std::string name;
            while (std::getline(names, name, ',')) {
                name = single_spaced(name);
                if (name.empty()) continue;
                std::size_t end = name.find_first_of("=[");
                if (end != std::string::npos) {
                    std::size_t start = name.find_first_not_of("=[", end);
                    std::size_t stop = name.find(']', start);
                    current.arg_name =
                        name.substr(start, stop == std::string::npos ? stop : stop - start);
                    name.resize(end);
                }
                keys.push_back(name);
            }
        } else if (indent >= 20 && !keys.empty()) {
            current.description += ' ';
            current.description += line.substr(indent);
        } else {
            finish();
        }
    }
    finish();
    return items;
}

// What a program's completions need beyond its rows.
struct Program {
    std::vector<std::string> names;  // the commands completed
    std::string function;            // bash's completion function
    std::string operands;            // zsh's _arguments spec of the operands
};

// The options of ROWS in the order of getopt's tables (FIRST as there):
// the long options, then the short options that have no long form.  The
// description and argument name of each come from its row's help lines.
template <typename Row>
std::vector<Shell_option> collect_options(std::span<const Row> rows,
                                          std::span<const char *const> first) {
    const Getopt_tables tables = getopt_tables(rows, first);
    std::vector<Shell_option> options;
    auto add = [&options](const Row &row, const char *long_name, char short_name) {
        Shell_option o;
        if (long_name) o.long_name = long_name;
        o.short_name = short_name;
        o.has_arg = getopt_argument(row.argument);
        const char *const *words = row.keywords.words;
        for (std::size_t i = 0; words && words[i]; i++) {
            o.words.push_back(words[i]);
            o.word_descriptions.push_back(row.keywords.descriptions[i]);
        }
        if (row.argument == Argument::time_style)
            for (std::size_t i = 0; words && words[i]; i++) {
                o.words.push_back(std::string("posix-") + words[i]);
                o.word_descriptions.push_back("as " + std::string(words[i]) +
                                              " outside the POSIX locale");
            }
        std::istringstream text(row.help.text);
        const std::map<std::string, Help_item> help = read_help(text);
        const std::string key =
            row.long_name ? "--" + std::string(row.long_name) : std::string("-") + row.short_name;
        if (auto it = help.find(key); it != help.end()) {
            o.description = it->second.description;
            o.arg_name = it->second.arg_name;
        }
        options.push_back(o);
    };
    auto row_of = [rows](int code) -> const Row & {
        const Row *row = row_of_code(rows, code);
        if (!row) abort();
        return *row;
    };
    for (const struct option *lo = tables.long_options.data(); lo->name; lo++) {
        const Row &row = row_of(lo->val);
        // A second name is an option of its own, without the short letter.
        const bool alias = row.alias && std::strcmp(lo->name, row.alias) == 0;
        add(row, lo->name, alias ? 0 : row.short_name);
    }
    for (const char c : tables.short_options) {
        if (c == ':') continue;
        const Row &row = row_of(static_cast<unsigned char>(c));
        if (!row.long_name) add(row, nullptr, c);
    }
    return options;
}

std::string joined(const std::vector<std::string> &words, const char *separator = " ") {
    std::string out;
    for (const auto &w : words)
        out += (out.empty() ? "" : separator) + w;
    return out;
}

std::string lower(std::string s) {
    for (char &c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Text inside a single-quoted shell word (bash and zsh).
std::string sh_quoted(const std::string &s) {
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

void write_bash(std::ostream &out, const Program &program,
                const std::vector<Shell_option> &options) {
    std::vector<std::string> candidates, with_argument, free_form;
    for (const Shell_option &o : options) {
        if (!o.long_name.empty()) {
            const std::string name = "--" + o.long_name;
            if (o.has_arg != required_argument) candidates.push_back(name);
            if (o.has_arg != no_argument) candidates.push_back(name + "=");
            if (o.has_arg == required_argument) with_argument.push_back(name);
            if (o.has_arg != no_argument && o.words.empty()) free_form.push_back(name);
        }
        if (o.short_name) candidates.push_back(std::string("-") + o.short_name);
        if (o.short_name && o.has_arg == required_argument) {
            with_argument.push_back(std::string("-") + o.short_name);
            if (o.words.empty()) free_form.push_back(std::string("-") + o.short_name);
        }
    }
    out << "# Completion of " << joined(program.names, ", ")
        << " for bash.\n"
           "# Generated from the program's option tables by make_completions: do not edit.\n"
           "\n"
        << program.function
        << "()\n"
           "{\n"
           "    local cur=${COMP_WORDS[COMP_CWORD]} prev= opt= prefix= words= i\n"
           "    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}\n"
           "    # Only operands follow \"--\": file names, from the default completion.\n"
           "    for ((i = 1; i < COMP_CWORD; i++)); do\n"
           "        [[ ${COMP_WORDS[i]} == -- ]] && return 0\n"
           "    done\n"
           "    # An option's argument: after \"=\", which bash usually makes a word of\n"
           "    # its own, or in the next word for the options that require one.\n"
           "    if [[ $cur == = ]]; then\n"
           "        opt=$prev cur=\n"
           "    elif [[ $prev == = ]] && ((COMP_CWORD > 1)); then\n"
           "        opt=${COMP_WORDS[COMP_CWORD - 2]}\n"
           "    elif [[ $cur == --*=* ]]; then\n"
           "        opt=${cur%%=*} prefix=${cur%%=*}= cur=${cur#*=}\n";
    if (!with_argument.empty())
        out << "    else\n"
               "        case $prev in\n"
               "            "
            << joined(with_argument, "|")
            << ") opt=$prev ;;\n"
               "        esac\n";
    out << "    fi\n";
    std::ostringstream arms;
    for (const Shell_option &o : options)
        if (!o.words.empty())
            arms << "        --" << o.long_name << ") words=" << sh_quoted(joined(o.words))
                 << " ;;\n";
    if (!free_form.empty())
        arms << "        " << joined(free_form, "|")
             << ")\n"
                "            compopt +o default 2>/dev/null\n"
                "            return 0\n"
                "            ;;\n";
    if (!arms.str().empty()) out << "    case $opt in\n" << arms.str() << "    esac\n";
    out << "    if [[ -n $words ]]; then\n"
           "        COMPREPLY=($(compgen -P \"$prefix\" -W \"$words\" -- \"$cur\"))\n"
           "    elif [[ -z $opt && $cur == -* ]]; then\n"
           "        COMPREPLY=($(compgen -W "
        << sh_quoted(joined(candidates))
        << " -- \"$cur\"))\n"
           "        # An option that takes an argument: no space after its \"=\".\n"
           "        [[ ${#COMPREPLY[@]} -eq 1 && ${COMPREPLY[0]} == *= ]] &&\n"
           "            compopt -o nospace 2>/dev/null\n"
           "    fi\n"
           "    return 0\n"
           "}\n"
           "complete -o default -F "
        << program.function << " " << joined(program.names) << "\n";
}

// A description inside the brackets of an option of zsh's _arguments.
std::string zsh_description(const std::string &s) {
    std::string out;
    for (char c : s) {
        if (c == '[' || c == ']' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

// The action that offers an option's words with their descriptions:
// ((word\:"description" ...)), which _arguments evaluates; it splits its
// whole argument at colons first, so those of a description are escaped
// too.
std::string zsh_described_words(const Shell_option &o) {
    std::string out = "((";
    for (std::size_t i = 0; i < o.words.size(); i++) {
        out += (i ? " " : "") + o.words[i] + "\\:\"";
        for (char c : o.word_descriptions[i]) {
            if (c == '"' || c == '\\' || c == '$' || c == '`' || c == ':') out += '\\';
            out += c;
        }
        out += '"';
    }
    return out + "))";
}

void write_zsh(std::ostream &out, const Program &program,
               const std::vector<Shell_option> &options) {
    out << "#compdef " << joined(program.names)
        << "\n"
           "# Completion of "
        << joined(program.names, ", ")
        << " for zsh.\n"
           "# Generated from the program's option tables by make_completions: do not edit.\n"
           "\n"
           "_arguments -s -S : \\\n";
    for (const Shell_option &o : options) {
        std::string action;
        if (o.has_arg != no_argument) {
            const std::string message = o.arg_name.empty() ? "argument" : lower(o.arg_name);
            action = (o.has_arg == optional_argument ? "::" : ":") + message + ":";
            action += o.words.empty() ? " " : zsh_described_words(o);
        }
        std::string details = "[";
        details += zsh_description(o.description);
        details += ']';
        details += action;
        const std::string long_form = o.long_name.empty()
                                          ? ""
                                          : "--" + o.long_name +
                                                (o.has_arg == required_argument   ? "="
                                                 : o.has_arg == optional_argument ? "=-"
                                                                                  : "");
        const std::string short_form =
            o.short_name ? std::string("-") + o.short_name + (o.has_arg ? "+" : "") : "";
        out << "    ";
        if (o.long_name == "help" || o.long_name == "version") {
            out << sh_quoted("(- *)" + long_form + details);
        } else if (!short_form.empty() && !long_form.empty()) {
            out << sh_quoted("(-" + std::string(1, o.short_name) + " --" + o.long_name + ")") << "{"
                << short_form << "," << long_form << "}" << sh_quoted(details);
        } else {
            // An optional argument follows "=": the name alone is offered too,
            // as bash and fish do.
            if (o.has_arg == optional_argument && short_form.empty())
                out << sh_quoted("--" + o.long_name + "[" + zsh_description(o.description) + "]")
                    << " \\\n    ";
            out << sh_quoted((long_form.empty() ? short_form : long_form) + details);
        }
        out << " \\\n";
    }
    out << "    " << program.operands << "\n";
}

// Text inside a single-quoted fish word.
std::string fish_quoted(const std::string &s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'' || c == '\\') out += '\\';
        out += c;
    }
    return out + "'";
}

// An option's words with their descriptions as fish reads the argument of
// "complete -a" when it completes: "word<tab>description", separated by
// spaces, with the spaces and special characters of a description escaped.
std::string fish_described_words(const Shell_option &o) {
    std::string out;
    for (std::size_t i = 0; i < o.words.size(); i++) {
        out += (i ? " " : "") + o.words[i] + "\\t";
        for (char c : o.word_descriptions[i]) {
            if (std::strchr(" ()*?$|;&<>'\"{}[]#~%\\", c)) out += '\\';
            out += c;
        }
    }
    return out;
}

void write_fish(std::ostream &out, const Program &program,
                const std::vector<Shell_option> &options) {
    out << "# Completion of " << joined(program.names, ", ")
        << " for fish.\n"
           "# Generated from the program's option tables by make_completions: do not edit.\n"
           "\n"
           "for command in "
        << joined(program.names) << "\n";
    for (const Shell_option &o : options) {
        out << "    complete -c $command";
        if (o.short_name) out << " -s " << o.short_name;
        if (!o.long_name.empty()) out << " -l " << o.long_name;
        // No required argument is a file name; an optional one can only
        // follow "=" (the next word is an operand), and fish then offers the
        // words alone when told that no file name follows.
        if (o.has_arg == required_argument) out << " -x";
        if (o.has_arg == optional_argument && !o.words.empty()) out << " -f";
        if (!o.words.empty()) out << " -a " << fish_quoted(fish_described_words(o));
        if (!o.description.empty()) out << " -d " << fish_quoted(o.description);
        out << "\n";
    }
    out << "end\n";
}

bool write_file(const char *path,
                void (*writer)(std::ostream &, const Program &, const std::vector<Shell_option> &),
                const Program &program, const std::vector<Shell_option> &options) {
    std::ofstream out(path);
    writer(out, program, options);
    out.close();
    if (!out) std::cerr << "make_completions: cannot write " << path << "\n";
    return static_cast<bool>(out);
}

// A C++ string literal of TEXT, a line a piece.
std::string c_literal(const std::string &text) {
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size(); i++) {
        const char c = text[i];
        if (c == '"' || c == '\\') out += '\\';
        if (c == '\n')
            out += i + 1 < text.size() ? "\\n\"\n   \"" : "\\n";
        else
            out += c;
    }
    return out + '"';
}

template <typename Row>
void write_messages(std::ostream &out, std::span<const Row> rows) {
    for (const std::string &message : help_messages(rows))
        out << "N_(" << c_literal(message) << ");\n";
}

// Each option and keyword needs what the shells show beside it.
bool complete_descriptions(const std::vector<Shell_option> &options) {
    bool ok = true;
    for (const Shell_option &o : options) {
        const std::string name =
            o.long_name.empty() ? std::string("-") + o.short_name : "--" + o.long_name;
        if (o.description.empty()) {
            std::cerr << "make_completions: the help lines do not describe " << name << "\n";
            ok = false;
        }
        for (std::size_t i = 0; i < o.words.size(); i++)
            if (o.word_descriptions[i].empty()) {
                std::cerr << "make_completions: no description of the word " << o.words[i] << " of "
                          << name << "\n";
                ok = false;
            }
    }
    return ok;
}

}  // namespace

int main(int argc, char **argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "--messages" && argc == 3) {
        std::ofstream out(argv[2]);
        out << "// The help messages of the option rows of vek and chromset, as the programs\n"
               "// join them: generated by make_completions for xgettext.\n";
        write_messages(out, option_rows);
        write_messages(out, chromset::option_rows);
        out.close();
        if (out) return 0;
        std::cerr << "make_completions: cannot write " << argv[2] << "\n";
        return 1;
    }
    if ((mode != "vek" && mode != "chromset") || argc != 5) {
        std::cerr << "usage: make_completions vek|chromset BASH_FILE ZSH_FILE FISH_FILE\n"
                     "       make_completions --messages FILE\n";
        return 2;
    }
    const Program program =
        mode == "vek"
            ? Program{{"vek", VEK_PROGRAM_NAME_2, VEK_PROGRAM_NAME_3}, "_vek", "'*:file:_files'"}
            : Program{{"chromset"}, "_chromset", "'1:colour database:_files'"};
    const std::vector<Shell_option> options =
        mode == "vek"
            ? collect_options(option_rows, std::span<const char *const>(long_option_order))
            : collect_options(chromset::option_rows, {});
    if (!complete_descriptions(options)) return 1;
    bool ok = write_file(argv[2], write_bash, program, options);
    ok = write_file(argv[3], write_zsh, program, options) && ok;
    ok = write_file(argv[4], write_fish, program, options) && ok;
    return ok ? 0 : 1;
}
