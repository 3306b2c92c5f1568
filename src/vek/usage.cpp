/*
 * Writes the help, the hint that follows a usage error, and the version. usage() ends the process:
 * status 0 gives the full help on standard output, another status a single line on standard error.
 * The help is a usage line, then the pieces of help_text in array order, then a footer. The table
 * holds the untranslated texts, and each is translated only as it is written. Help and hint name
 * the program by program_name, which must be set beforehand, while the version goes by vek_mode,
 * so the two names can differ.
 */
#include "usage.h"

#include <cstdio>
#include <cstdlib>

#include "about.h"
#include "basename.h"
#include "config.h"
#include "progname.h"
#include "translate.h"
#include "vek_mode.h"

// Expands to its argument unchanged and only marks the text for the tools that collect messages;
// translate() looks the text up later, since a static table is filled before the program has
// chosen its language. Adjacent literals join into one string, so the first piece below, two
// literals long, is one message of two lines, and changing either line changes the text a
// translation has to match. For the same reason a comma forgotten between two pieces compiles
// without complaint and merges them into one message.
#define N_(text) text

namespace vek {

namespace {

// Each piece is one translatable message, written in this order.  Every
// literal holds one output line; the markers keep formatting from re-wrapping
// them.
// clang-format off
const char *const help_text[] = {
    N_("List information about the FILEs (the current directory by default).\n"
       "Sort entries alphabetically if none of -cftuvSUX nor --sort is specified.\n"),
    N_("\n"
       "Mandatory arguments to long options are mandatory for short options too.\n"),
    N_("  -a, --all                  do not ignore entries starting with .\n"
       "  -A, --almost-all           do not list implied . and ..\n"
       "      --author               with -l, print the author of each file\n"
       "  -b, --escape               print C-style escapes for nongraphic characters\n"),
    N_("      --block-size=SIZE      scale sizes by SIZE before printing them.  E.g.,\n"
       "                               '--block-size=M' prints sizes in units of\n"
       "                               1,048,576 bytes.  See SIZE format below.\n"
       "  -B, --ignore-backups       do not list implied entries ending with ~\n"
       "  -c                         with -lt: sort by, and show, ctime (time of last\n"
       "                               modification of file status information)\n"
       "                               with -l: show ctime and sort by name\n"
       "                               otherwise: sort by ctime, newest first\n"),
    N_("  -C                         list entries by columns\n"
       "      --color[=WHEN]         colorize the output.  WHEN defaults to 'always'\n"
       "                               or can be 'never' or 'auto'.  More info below\n"
       "  -d, --directory            list directory entries instead of contents,\n"
       "                               and do not dereference symbolic links\n"
       "  -D, --nimbe                generate output designed for Vells' nimbe mode\n"),
    N_("  -f                         do not sort, enable -aU, disable -ls --color\n"
       "  -F, --classify             append indicator (one of */=>@|) to entries\n"
       "      --file-type            likewise, except do not append '*'\n"
       "      --format=WORD          across -x, commas -m, horizontal -x, long -l,\n"
       "                               single-column -1, verbose -l, vertical -C\n"
       "      --full-time            like -l --time-style=full-iso\n"),
    N_("  -g                         like -l, but do not list owner\n"),
    N_("      --group-directories-first\n"
       "                             group directories before files.\n"
       "                               augment with a --sort option, but any\n"
       "                               use of --sort=none (-U) disables grouping\n"),
    N_("      --header               with -l, print a line naming the columns\n"),
    N_("  -G, --no-group             in a long listing, don't print group names\n"
       "  -h, --human-readable       with -l, print sizes in human readable format\n"
       "                               (e.g., 1K 234M 2G)\n"
       "      --si                   likewise, but use powers of 1000 not 1024\n"),
    N_("  -H, --dereference-command-line\n"
       "                             follow symbolic links listed on the command line\n"
       "      --dereference-command-line-symlink-to-dir\n"
       "                             follow each command line symbolic link\n"
       "                             that points to a directory\n"
       "      --hide=PATTERN         do not list implied entries matching shell PATTERN\n"
       "                               (overridden by -a or -A)\n"),
    N_("      --hyperlink[=WHEN]     hyperlink entry names to their files.  WHEN\n"
       "                               defaults to 'always' or can be 'never' or\n"
       "                               'auto'\n"),
    N_("      --indicator-style=WORD  append indicator with style WORD to entry names:\n"
       "                               none (default), slash (-p),\n"
       "                               file-type (--file-type), classify (-F)\n"
       "  -i, --inode                print the index number of each file\n"
       "  -I, --ignore=PATTERN       do not list implied entries matching shell PATTERN\n"),
    N_("      --json                 print one JSON object per entry, a line each,\n"
       "                               with every field of the long listing\n"),
    N_("  -k, --kibibytes            use 1024-byte blocks\n"),
    N_("  -l                         use a long listing format\n"
       "  -L, --dereference          when showing file information for a symbolic\n"
       "                               link, show information for the file the link\n"
       "                               references rather than for the link itself\n"
       "  -m                         fill width with a comma separated list of entries\n"),
    N_("  -n, --numeric-uid-gid      like -l, but list numeric user and group IDs\n"
       "  -N, --literal              print raw entry names (don't treat e.g. control\n"
       "                               characters specially)\n"
       "  -o                         like -l, but do not list group information\n"
       "  -p, --indicator-style=slash\n"
       "                             append / indicator to directories\n"),
    N_("      --octal-permissions    with -l, print the mode in octal before the\n"
       "                               permissions\n"),
    N_("  -q, --hide-control-chars   print ? instead of non graphic characters\n"
       "      --show-control-chars   show non graphic characters as-is (default\n"
       "                             unless program is 'vek' and output is a terminal)\n"
       "  -Q, --quote-name           enclose entry names in double quotes\n"
       "      --quoting-style=WORD   use quoting style WORD for entry names:\n"
       "                               literal, locale, shell, shell-always, c, escape\n"),
    N_("  -r, --reverse              reverse order while sorting\n"
       "  -R, --recursive            list subdirectories recursively\n"
       "  -s, --size                 print the allocated size of each file, in blocks\n"),
    N_("  -S                         sort by file size\n"
       "      --sort=WORD            sort by WORD instead of name: none -U,\n"
       "                             extension -X, size -S, time -t, version -v\n"
       "      --time=WORD            with -l, show time as WORD instead of modification\n"
       "                             time: atime -u, access -u, use -u, ctime -c,\n"
       "                             or status -c; use specified time as sort key\n"
       "                             if --sort=time\n"),
    N_("      --time-style=STYLE     with -l, show times using style STYLE:\n"
       "                             full-iso, long-iso, iso, locale, relative\n"
       "                             (such as '5 minutes ago'), +FORMAT.\n"
       "                             FORMAT is interpreted like 'tymo'; if FORMAT is\n"
       "                             FORMAT1<newline>FORMAT2, FORMAT1 applies to\n"
       "                             non-recent files and FORMAT2 to recent files;\n"
       "                             if STYLE is prefixed with 'posix-', STYLE\n"
       "                             takes effect only outside the POSIX locale\n"),
    N_("  -t                         sort by modification time, newest first\n"
       "  -T, --tabsize=COLS         assume tab stops at each COLS instead of 8\n"),
    N_("      --total-size           with -l or -s, give a directory the size and\n"
       "                               blocks of all it holds, counted as du counts\n"),
    N_("  -u                         with -lt: sort by, and show, access time\n"
       "                               with -l: show access time and sort by name\n"
       "                               otherwise: sort by access time\n"
       "  -U                         do not sort; list entries in directory order\n"
       "  -v                         natural sort of (version) numbers within text\n"),
    N_("  -w, --width=COLS           assume screen width instead of current value\n"
       "  -x                         list entries by lines instead of by columns\n"
       "  -X                         sort alphabetically by entry extension\n"
       "  -Z, --context              print any SELinux security context of each file\n"),
    N_("      --zero                 end every output line with a NUL byte instead\n"
       "                               of a newline\n"),
    N_("  -1                         list one file per line\n"),
    N_("  -@, --xattrs               with -l, mark files that have extended\n"
       "                               attributes with '@' and list them\n"),
    N_("      --help     display this help and exit\n"),
    N_("      --version  output version information and exit\n"),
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
    // The translated text is itself the format here, so a translation has to keep exactly one %s.
    // The name is shown whole: a program_name of "/usr/bin/vek" gives "Usage: /usr/bin/vek
    // [OPTION]... [FILE]...", while the footer gets its last component.
    printf(translate("Usage: %s [OPTION]... [FILE]...\n"), program_name);
    // The pieces are written with fputs, not as formats, so a '%' in the text or its translation
    // comes out as it is. fputs adds no newline: each piece must end with its own, or the next
    // option would start on the same line, and the empty lines between sections come from pieces
    // that begin with one. The loop takes its length from the array, so a new piece needs no count
    // or end marker, only its place in the order shown.
    for (const char *piece : help_text)
        fputs(translate(piece), stdout);

    // The footer gets the name without its directories, "vek" for "/usr/bin/vek".
    emit_help_footer(last_component(program_name));
}

// The command name of this personality.
const char *personality_name() {
    // The name follows from vek_mode alone, not from how the program was called, so a renamed or
    // linked binary still reports the same one. A new mode needs a case here before print_version
    // can be used with it.
    switch (vek_mode) {
        case 1:
            return "vek";
        case 2:
            return VEK_PROGRAM_NAME_2;
        case 3:
            return VEK_PROGRAM_NAME_3;
        default:
            // A mode outside 1 to 3 has no name, and stopping here keeps a made-up or null one
            // from reaching the version text. As abort() does not return, nothing has to follow
            // the switch.
            abort();
    }
}

}  // namespace

// Does not return to its caller. STATUS both picks the text and becomes the exit status: usage(0)
// writes the help and reports success, usage(2) writes the hint and reports what the help text
// calls serious trouble.
void usage(int status) {
    if (status != 0) {
        // Standard error keeps the hint out of a pipe or file that is to receive the listing. As
        // with the usage line, a translation must keep the one %s.
        fprintf(stderr, translate("Try '%s --help' for more information.\n"), program_name);
    } else {
        // Help that was asked for is the program's result, so it goes to standard output, where a
        // pager can take it.
        emit_help();
    }
    // exit() flushes the standard streams. Help sent to a pipe or file may still sit in the buffer
    // of stdout at this point, and _exit() would lose it.
    exit(status);
}

// Unlike usage(), this leaves ending the program to its caller. The name is worked out before
// anything is written, so an unknown mode aborts without half a version text.
void print_version() {
    print_package_version(personality_name());
}

}  // namespace vek
