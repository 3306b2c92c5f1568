// Writes the shell completions of the three programs for bash, zsh and fish.
// The options, which of them take an argument and the keyword arguments come
// from the program's own tables; the descriptions and argument names come
// from its help text.
//
//   make_completions HELP_TEXT BASH_FILE ZSH_FILE FISH_FILE
#include <cctype>
#include <climits>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "config.h"
#include "option_table.h"
#include "quotearg.h"

namespace {

using namespace vek;

const char *const program_names[] = {"vek", VEK_PROGRAM_NAME_2, VEK_PROGRAM_NAME_3};

// What each keyword means, in a few words, for the shells that show a
// description beside each word (zsh and fish). Every word of the tables
// needs one; a "posix-" word is described by the word it is made from.
struct Word_description {
    const char *word;
    const char *description;
};
const Word_description format_descriptions[] = {
    {"verbose", "long listing format (-l)"},      {"long", "long listing format (-l)"},
    {"commas", "names separated by commas (-m)"}, {"horizontal", "columns filled across (-x)"},
    {"across", "columns filled across (-x)"},     {"vertical", "columns filled downwards (-C)"},
    {"single-column", "one name per line (-1)"},  {nullptr, nullptr},
};
const Word_description sort_descriptions[] = {
    {"none", "directory order (-U)"},
    {"time", "by time, newest first (-t)"},
    {"size", "by size, largest first (-S)"},
    {"extension", "by extension (-X)"},
    {"version", "by version numbers in names (-v)"},
    {nullptr, nullptr},
};
const Word_description time_descriptions[] = {
    {"atime", "time of last access (-u)"},         {"access", "time of last access (-u)"},
    {"use", "time of last access (-u)"},           {"ctime", "time of last status change (-c)"},
    {"status", "time of last status change (-c)"}, {nullptr, nullptr},
};
const Word_description color_descriptions[] = {
    {"always", "always colour"},
    {"yes", "always colour"},
    {"force", "always colour"},
    {"never", "never colour"},
    {"no", "never colour"},
    {"none", "never colour"},
    {"auto", "colour only on a terminal"},
    {"tty", "colour only on a terminal"},
    {"if-tty", "colour only on a terminal"},
    {nullptr, nullptr},
};
const Word_description hyperlink_descriptions[] = {
    {"always", "always link names"},
    {"yes", "always link names"},
    {"force", "always link names"},
    {"never", "never link names"},
    {"no", "never link names"},
    {"none", "never link names"},
    {"auto", "link names only on a terminal"},
    {"tty", "link names only on a terminal"},
    {"if-tty", "link names only on a terminal"},
    {nullptr, nullptr},
};
const Word_description indicator_style_descriptions[] = {
    {"none", "no indicator"},
    {"slash", "/ after directories (-p)"},
    {"file-type", "indicators except * (--file-type)"},
    {"classify", "one of */=>@| (-F)"},
    {nullptr, nullptr},
};
const Word_description quoting_style_descriptions[] = {
    {"literal", "names as they are (-N)"},
    {"shell", "quoted for the shell where needed"},
    {"shell-always", "always quoted for the shell"},
    {"c", "C string in double quotes (-Q)"},
    {"c-maybe", "C string where needed"},
    {"escape", "C escapes without quotes (-b)"},
    {"locale", "in the quotation marks of the locale"},
    {"clocale", "C escapes in the quotation marks of the locale"},
    {nullptr, nullptr},
};
const Word_description time_style_descriptions[] = {
    {"full-iso", "2026-03-02 09:15:42.500000000 +0100"},
    {"long-iso", "2026-03-02 09:15"},
    {"iso", "03-02 09:15, older files 2026-03-02"},
    {"locale", "the format of the locale"},
    {"relative", "5 minutes ago, in 3 days"},
    {nullptr, nullptr},
};

// The options whose argument is a keyword, and their tables.
struct Keyword_option {
    const char *name;
    const char *const *words;
    const Word_description *descriptions;
    bool posix_prefix;  // the words may also be written with "posix-" before them
};
const Keyword_option keyword_options[] = {
    {"format", format_args, format_descriptions, false},
    {"sort", sort_args, sort_descriptions, false},
    {"time", time_args, time_descriptions, false},
    {"color", color_args, color_descriptions, false},
    {"hyperlink", color_args, hyperlink_descriptions, false},
    {"indicator-style", indicator_style_args, indicator_style_descriptions, false},
    {"quoting-style", quoting_style_args, quoting_style_descriptions, false},
    {"time-style", time_style_args, time_style_descriptions, true},
};

// The description of WORD in TABLE; empty when it has none.
std::string description_of(const Word_description *table, const char *word) {
    for (; table->word; table++)
        if (std::strcmp(table->word, word) == 0) return table->description;
    return "";
}

struct Option {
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

std::vector<Option> collect_options(const std::map<std::string, Help_item> &help) {
    std::vector<Option> options;
    auto describe = [&help](Option &o, const std::string &key) {
        auto it = help.find(key);
        if (it == help.end()) return;
        if (o.description.empty()) o.description = it->second.description;
        if (o.arg_name.empty()) o.arg_name = it->second.arg_name;
    };
    std::string covered;  // short options that have a long form
    for (const struct option *lo = long_options; lo->name; lo++) {
        Option o;
        o.long_name = lo->name;
        o.has_arg = lo->has_arg;
        if (lo->val > 0 && lo->val <= CHAR_MAX && std::isalnum(lo->val) &&
            std::strchr(short_options, lo->val)) {
            o.short_name = static_cast<char>(lo->val);
            covered += o.short_name;
        }
        for (const Keyword_option &k : keyword_options) {
            if (o.long_name != k.name) continue;
            for (const char *const *w = k.words; *w; w++) {
                o.words.push_back(*w);
                o.word_descriptions.push_back(description_of(k.descriptions, *w));
            }
            if (k.posix_prefix)
                for (const char *const *w = k.words; *w; w++) {
                    o.words.push_back(std::string("posix-") + *w);
                    const std::string base = description_of(k.descriptions, *w);
                    o.word_descriptions.push_back(base.empty() ? base
                                                               : "as " + std::string(*w) +
                                                                     " outside the POSIX locale");
                }
        }
        describe(o, "--" + o.long_name);
        if (o.short_name) describe(o, std::string("-") + o.short_name);
        options.push_back(o);
    }
    for (const char *p = short_options; *p; p++) {
        if (*p == ':' || covered.find(*p) != std::string::npos) continue;
        Option o;
        o.short_name = *p;
        o.has_arg = p[1] == ':' ? required_argument : no_argument;
        describe(o, std::string("-") + *p);
        options.push_back(o);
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

void write_bash(std::ostream &out, const std::vector<Option> &options) {
    std::vector<std::string> candidates, with_argument, free_form;
    for (const Option &o : options) {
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
    out << "# Completion of " << joined({std::begin(program_names), std::end(program_names)}, ", ")
        << " for bash.\n"
           "# Generated from the program's option tables by make_completions: do not edit.\n"
           "\n"
           "_vek()\n"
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
           "        opt=${cur%%=*} prefix=${cur%%=*}= cur=${cur#*=}\n"
           "    else\n"
           "        case $prev in\n"
           "            "
        << joined(with_argument, "|")
        << ") opt=$prev ;;\n"
           "        esac\n"
           "    fi\n"
           "    case $opt in\n";
    for (const Option &o : options)
        if (!o.words.empty())
            out << "        --" << o.long_name << ") words=" << sh_quoted(joined(o.words))
                << " ;;\n";
    out << "        " << joined(free_form, "|")
        << ")\n"
           "            compopt +o default 2>/dev/null\n"
           "            return 0\n"
           "            ;;\n"
           "    esac\n"
           "    if [[ -n $words ]]; then\n"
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
           "complete -o default -F _vek "
        << joined({std::begin(program_names), std::end(program_names)}) << "\n";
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
std::string zsh_described_words(const Option &o) {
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

void write_zsh(std::ostream &out, const std::vector<Option> &options) {
    out << "#compdef " << joined({std::begin(program_names), std::end(program_names)})
        << "\n"
           "# Completion of "
        << joined({std::begin(program_names), std::end(program_names)}, ", ")
        << " for zsh.\n"
           "# Generated from the program's option tables by make_completions: do not edit.\n"
           "\n"
           "_arguments -s -S : \\\n";
    for (const Option &o : options) {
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
            out << sh_quoted((long_form.empty() ? short_form : long_form) + details);
        }
        out << " \\\n";
    }
    out << "    '*:file:_files'\n";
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
std::string fish_described_words(const Option &o) {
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

void write_fish(std::ostream &out, const std::vector<Option> &options) {
    out << "# Completion of " << joined({std::begin(program_names), std::end(program_names)}, ", ")
        << " for fish.\n"
           "# Generated from the program's option tables by make_completions: do not edit.\n"
           "\n"
           "for command in "
        << joined({std::begin(program_names), std::end(program_names)}) << "\n";
    for (const Option &o : options) {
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

bool write_file(const char *path, void (*writer)(std::ostream &, const std::vector<Option> &),
                const std::vector<Option> &options) {
    std::ofstream out(path);
    writer(out, options);
    out.close();
    if (!out) std::cerr << "make_completions: cannot write " << path << "\n";
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 5) {
        std::cerr << "usage: make_completions HELP_TEXT BASH_FILE ZSH_FILE FISH_FILE\n";
        return 2;
    }
    std::ifstream help(argv[1]);
    if (!help) {
        std::cerr << "make_completions: cannot read " << argv[1] << "\n";
        return 1;
    }
    const std::vector<Option> options = collect_options(read_help(help));
    for (const Option &o : options)
        for (std::size_t i = 0; i < o.words.size(); i++)
            if (o.word_descriptions[i].empty()) {
                std::cerr << "make_completions: no description of the word " << o.words[i]
                          << " of --" << o.long_name << "\n";
                return 1;
            }
    for (const Option &o : options)
        if (o.description.empty()) {
            std::cerr << "make_completions: the help text does not describe "
                      << (o.long_name.empty() ? std::string("-") + o.short_name
                                              : "--" + o.long_name)
                      << "\n";
            return 1;
        }
    bool ok = write_file(argv[2], write_bash, options);
    ok = write_file(argv[3], write_zsh, options) && ok;
    ok = write_file(argv[4], write_fish, options) && ok;
    return ok ? 0 : 1;
}
