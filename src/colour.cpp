/*
 * Picks and writes the escape sequences that colour entry names, and resets the colour before a
 * signal stops or ends the process. start_colour comes first: it reads VEK_COLORS into the slot
 * table and the suffix rules, then installs the signal handlers. print_color_indicator maps an
 * entry to a slot or a rule, and what it writes goes through put_indicator, which notes in
 * used_color that the terminal was touched. The handlers just record signals; process_signals
 * during the run and end_colour at its end act on them.
 */
#include "colour.h"

#include <error.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "closeout.h"
#include "entries.h"
#include "output.h"
#include "quotearg.h"
#include "settings.h"
#include "translate.h"
#include "xmalloc.h"

namespace vek {

namespace {

// An array of one character is a literal with nothing but its terminator. This overload wins over
// the template below and gives a null string, which marks the slot as not configured.
constexpr bin_str lit(const char (&)[1]) {
    return {0, nullptr};
}
template <std::size_t N>
constexpr bin_str lit(const char (&s)[N]) {
    // N counts the terminating null, so "01;34" has N = 6 and a length of 5.
    return {N - 1, s};
}

// C_CLR_TO_EOL has to stay the last enumerator: its value 23 gives 24 slots, and the tables are
// checked against that count.
constexpr int n_indicators = C_CLR_TO_EOL + 1;

// The keys of VEK_COLORS, in slot order.
const char *const indicator_name[] = {"lc", "rc", "ec", "rs", "no", "fi", "di",   "ln", "pi",
                                      "so", "bd", "cd", "mi", "or", "ex", "do",   "su", "sg",
                                      "st", "ow", "tw", "ca", "mh", "cl", nullptr};
// The extra element is the null that ends the key search in parse_vek_color.
static_assert(sizeof indicator_name / sizeof indicator_name[0] == n_indicators + 1);

// One suffix rule; the newest rule is the head of the list.
struct color_ext_type {
    // Both strings point into color_buf and have no terminator, so their lengths must be used.
    bin_str ext;
    bin_str seq;
    color_ext_type *next;
};

color_ext_type *color_ext_list = nullptr;
// Every decoded string of VEK_COLORS, packed; lives for the whole run.
char *color_buf = nullptr;

// Set by the first put_indicator and not cleared again; tells process_signals and end_colour
// whether there is any colour to undo.
bool used_color = false;

// The signals that have a handler; also the mask while a handler or the critical part of
// process_signals runs.
sigset_t caught_signals;
// The first signal seen by sighandler, 0 while there is none. It is not cleared, since acting on
// it ends the process.
volatile sig_atomic_t interrupt_signal;
// Stops asked for and not yet carried out.
volatile sig_atomic_t stop_signal_count;

constexpr int sig[] = {SIGTSTP, SIGALRM, SIGHUP,  SIGINT,    SIGPIPE, SIGQUIT,
                       SIGTERM, SIGPOLL, SIGPROF, SIGVTALRM, SIGXCPU, SIGXFSZ};

// The slot of an entry whose status is unknown, by its type from the directory.
constexpr indicator_no filetype_indicator[] = {
    C_ORPHAN,  // unknown
    C_FIFO,    // fifo
    C_CHR,     // chardev
    C_DIR,     // directory
    C_BLK,     // blockdev
    C_FILE,    // normal
    C_LINK,    // symbolic_link
    C_SOCK,    // sock
    C_FILE,    // whiteout
    C_DIR,     // arg_directory
};
// Filetype values index the table directly, so a new type needs a row at the matching position.
static_assert(sizeof filetype_indicator / sizeof filetype_indicator[0] ==
              static_cast<std::size_t>(Filetype::arg_directory) + 1);

// The value of the hexadecimal digit C, or -1.
int hex_digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decodes one field of VEK_COLORS at *SRC into *DEST, up to ':', the end, or
// (when EQUALS_END) an unescaped '='. Both cursors are advanced and the bytes
// decoded are counted in *OUTPUT_COUNT; false on a syntax error.
bool get_funky_string(char **dest, const char **src, bool equals_end, std::size_t *output_count) {
    // The order matters: the loop runs while the state is below ST_END, so both final states come
    // last.
    enum { ST_GND, ST_BACKSLASH, ST_OCTAL, ST_HEX, ST_CARET, ST_END, ST_ERROR } state = ST_GND;
    unsigned char num = 0;  // wraps modulo 256
    const char *p = *src;
    char *q = *dest;

    // Each byte written uses up at least one byte read, so a buffer of the input's size is enough.
    while (state < ST_END) {
        const char c = *p;
        switch (state) {
            case ST_GND:
                switch (c) {
                    case ':':
                    case '\0':
                        state = ST_END;
                        break;
                    case '\\':
                        state = ST_BACKSLASH;
                        ++p;
                        break;
                    case '^':
                        state = ST_CARET;
                        ++p;
                        break;
                    case '=':
                        // Only a suffix ends at '='; in a sequence it is an ordinary character.
                        if (equals_end) {
                            state = ST_END;
                            break;
                        }
                        [[fallthrough]];
                    default:
                        *q++ = c;
                        ++p;
                        break;
                }
                break;

            case ST_BACKSLASH:
                // The first digit is taken here and the others in ST_OCTAL: \33 gives 3, then 3 *
                // 8 + 3 = 27.
                if (c >= '0' && c <= '7') {
                    state = ST_OCTAL;
                    num = static_cast<unsigned char>(c - '0');
                } else if (c == 'x' || c == 'X') {
                    state = ST_HEX;
                    num = 0;
                } else if (c == '\0') {
                    state = ST_ERROR;
                    // Skips the ++p below, which would step past the terminator.
                    break;
                } else {
                    switch (c) {
                        case 'a':
                            num = '\a';
                            break;
                        case 'b':
                            num = '\b';
                            break;
                        case 'e':
                            num = 27;
                            break;
                        case 'f':
                            num = '\f';
                            break;
                        case 'n':
                            num = '\n';
                            break;
                        case 'r':
                            num = '\r';
                            break;
                        case 't':
                            num = '\t';
                            break;
                        case 'v':
                            num = '\v';
                            break;
                        case '?':
                            num = 127;
                            break;
                        case '_':
                            num = ' ';
                            break;
                        default:
                            // Any other character stands for itself, which is how \: puts a
                            // delimiter into a field.
                            num = static_cast<unsigned char>(c);
                            break;
                    }
                    *q++ = static_cast<char>(num);
                    state = ST_GND;
                }
                ++p;
                break;

            case ST_OCTAL:
                if (c >= '0' && c <= '7') {
                    // There is no limit of three digits; the low eight bits are kept, so \401
                    // becomes 257 modulo 256 = 1.
                    num = static_cast<unsigned char>((num << 3) + (c - '0'));
                    ++p;
                } else {
                    *q++ = static_cast<char>(num);
                    // The character that ended the number is not consumed; ST_GND looks at it
                    // next, so a ':' here still ends the field.
                    state = ST_GND;
                }
                break;

            case ST_HEX:
                if (const int digit = hex_digit_value(c); digit >= 0) {
                    // Digits are taken greedily: \x1bc is one byte, 0x1bc modulo 256 = 0xbc, and
                    // not an escape character followed by c.
                    num = static_cast<unsigned char>((num << 4) + digit);
                    ++p;
                } else {
                    *q++ = static_cast<char>(num);
                    state = ST_GND;
                }
                break;

            case ST_CARET:
                // Keeps the low five bits: ^[ is 0x5b & 0x1f = 0x1b, the escape character.
                if (c >= '@' && c <= '~') {
                    *q++ = static_cast<char>(c & 0x1f);
                    ++p;
                    state = ST_GND;
                } else if (c == '?') {
                    *q++ = 127;
                    ++p;
                    state = ST_GND;
                } else {
                    state = ST_ERROR;
                }
                break;

            case ST_END:
            case ST_ERROR:
                break;
        }
    }

    *output_count = static_cast<std::size_t>(q - *dest);
    *dest = q;
    *src = p;
    return state != ST_ERROR;
}

void free_color_ext_list() {
    while (color_ext_list) {
        color_ext_type *e = color_ext_list;
        color_ext_list = e->next;
        free(e);
    }
}

bool equal(const bin_str &s, const char *text, std::size_t len) {
    return s.len == len && s.string && memcmp(s.string, text, len) == 0;
}

// One control sequence: the left marker, SEQ and the right marker.
void put_sgr(const bin_str *seq) {
    put_indicator(&color_indicator[C_LEFT]);
    put_indicator(seq);
    put_indicator(&color_indicator[C_RIGHT]);
}

// The terminal's default rendition.
void restore_default_color() {
    // With the built-in markers this is ESC [ m, where the absent parameter means a reset.
    put_indicator(&color_indicator[C_LEFT]);
    put_indicator(&color_indicator[C_RIGHT]);
}

// Runs at any point of the program, so it writes nothing and just records the number; later
// signals do not replace the first.
void sighandler(int signum) {
    if (!interrupt_signal) interrupt_signal = signum;
}

// A stop request that arrives after an interruption is dropped.
void stophandler(int) {
    if (!interrupt_signal) stop_signal_count = stop_signal_count + 1;
}

// Catches every signal of SIG that the invoking environment does not ignore,
// adding it to caught_signals, which start_colour has emptied.
void install_signal_handlers() {
    // The whole set is collected before the first handler is installed, because it becomes the
    // mask of each of them.
    for (int s : sig) {
        struct sigaction act;
        sigaction(s, nullptr, &act);
        // What the invoking environment ignores stays ignored.
        if (act.sa_handler != SIG_IGN) sigaddset(&caught_signals, s);
    }

    struct sigaction act {};
    act.sa_mask = caught_signals;  // the handlers never interrupt each other
    // System calls such as write are restarted after a handler returns instead of failing with
    // EINTR.
    act.sa_flags = SA_RESTART;
    for (int s : sig)
        if (sigismember(&caught_signals, s)) {
            act.sa_handler = s == SIGTSTP ? stophandler : sighandler;
            sigaction(s, &act, nullptr);
        }
}

}  // namespace

// The built-in table; the colour configuration may replace entries.
bin_str color_indicator[] = {
    lit("\033["),   // C_LEFT
    lit("m"),       // C_RIGHT
    lit(""),        // C_END
    lit("0"),       // C_RESET
    lit(""),        // C_NORM
    lit(""),        // C_FILE
    lit("01;34"),   // C_DIR
    lit("01;36"),   // C_LINK
    lit("33"),      // C_FIFO
    lit("01;35"),   // C_SOCK
    lit("01;33"),   // C_BLK
    lit("01;33"),   // C_CHR
    lit(""),        // C_MISSING
    lit(""),        // C_ORPHAN
    lit("01;32"),   // C_EXEC
    lit("01;35"),   // C_DOOR
    lit("37;41"),   // C_SETUID
    lit("30;43"),   // C_SETGID
    lit("37;44"),   // C_STICKY
    lit("34;42"),   // C_OTHER_WRITABLE
    lit("30;42"),   // C_STICKY_OTHER_WRITABLE
    lit("30;41"),   // C_CAP
    lit(""),        // C_MULTIHARDLINK
    lit("\033[K"),  // C_CLR_TO_EOL
};
static_assert(sizeof color_indicator / sizeof color_indicator[0] == n_indicators);

namespace {

// Reads VEK_COLORS into the slots and the suffix rules; on a malformed value
// reports it and clears `print_with_color`.
void parse_vek_color() {
    const char *p = getenv("VEK_COLORS");
    if (!p || !*p) return;

    // Slots go back to these if the value turns out malformed, so none is
    // left pointing into the released buffer.
    bin_str saved[n_indicators];
    memcpy(saved, color_indicator, sizeof saved);

    // p reads from the environment while buf overwrites this copy with the decoded bytes, which
    // never outnumber the source.
    char *buf = color_buf = xstrdup(p);
    char label[] = "??";
    enum { PS_START = 1, PS_2, PS_3, PS_4, PS_DONE, PS_FAIL } state = PS_START;
    color_ext_type *ext = nullptr;

    while (state != PS_DONE && state != PS_FAIL) {
        switch (state) {
            case PS_START:
                switch (*p) {
                    // Separators are skipped one at a time, so empty entries, as in di=34::ln=35,
                    // and a trailing ':' are accepted.
                    case ':':
                        ++p;
                        break;
                    case '*':
                        ext = static_cast<color_ext_type *>(xmalloc(sizeof *ext));
                        ext->seq = {0, nullptr};
                        // The node joins the list before its fields are parsed, so that
                        // free_color_ext_list also finds it after a failure.
                        ext->next = color_ext_list;
                        color_ext_list = ext;
                        ++p;
                        // get_funky_string moves buf past the bytes it writes, so the start has to
                        // be stored first.
                        ext->ext.string = buf;
                        state = get_funky_string(&buf, &p, true, &ext->ext.len) ? PS_4 : PS_FAIL;
                        break;
                    case '\0':
                        state = PS_DONE;
                        break;
                    default:
                        label[0] = *p++;
                        state = PS_2;
                        break;
                }
                break;

            case PS_2:
                if (*p) {
                    label[1] = *p++;
                    state = PS_3;
                } else {
                    state = PS_FAIL;
                }
                break;

            case PS_3:
                // Failure is assumed until the '=', the key and the value are all accepted. If the
                // character read is the terminator, p moves past it, but the failed state ends the
                // loop before p is read again.
                state = PS_FAIL;
                if (*p++ == '=') {
                    int slot = 0;
                    while (indicator_name[slot] && strcmp(label, indicator_name[slot]) != 0)
                        ++slot;
                    if (indicator_name[slot]) {
                        // An entry such as di= still gets a non-null string: the slot is then
                        // configured, with length 0.
                        color_indicator[slot].string = buf;
                        if (get_funky_string(&buf, &p, false, &color_indicator[slot].len))
                            state = PS_START;
                    } else {
                        error(0, 0, translate("unrecognized prefix: %s"), quotearg(label));
                    }
                }
                break;

            case PS_4:
                state = PS_FAIL;
                // A suffix that stopped at ':' or at the end of the value has no '=' and fails
                // here.
                if (*p++ == '=') {
                    ext->seq.string = buf;
                    if (get_funky_string(&buf, &p, false, &ext->seq.len)) state = PS_START;
                }
                break;

            case PS_DONE:
            case PS_FAIL:
                break;
        }
    }

    if (state == PS_FAIL) {
        error(0, 0, "%s", translate("unparsable value for VEK_COLORS environment variable"));
        // Whatever points into color_buf goes with it: the rules are dropped and the slots put
        // back, even for entries that had parsed well.
        free(color_buf);
        color_buf = nullptr;
        free_color_ext_list();
        memcpy(color_indicator, saved, sizeof saved);
        start_up_settings().print_with_color = false;
        return;
    }

    // ln=target is a keyword and not a sequence: links then take the colour of what they lead to.
    if (equal(color_indicator[C_LINK], "target", 6))
        start_up_settings().color_symlink_as_referent = true;
}

}  // namespace

bool is_colored(indicator_no slot) {
    const bin_str &s = color_indicator[slot];
    const std::size_t len = s.len;
    const char *p = s.string;
    // The length is tested first, so the null string of an unconfigured slot is not read.
    return !(len == 0 || (len == 1 && p[0] == '0') || (len == 2 && p[0] == '0' && p[1] == '0'));
}

void put_indicator(const bin_str *ind) {
    if (!used_color) {
        // Set before the call below, which comes back to this function; the other order would
        // recurse without end.
        used_color = true;
        prep_non_filename_text();
    }
    put_bytes(ind->string, ind->len);
}

void prep_non_filename_text() {
    // A configured C_END is a whole sequence of its own, written without the markers; otherwise
    // the reset is put together from left marker, C_RESET and right marker.
    if (color_indicator[C_END].string)
        put_indicator(&color_indicator[C_END]);
    else
        put_sgr(&color_indicator[C_RESET]);
}

void set_normal_color() {
    if (settings.print_with_color && is_colored(C_NORM)) put_sgr(&color_indicator[C_NORM]);
}

// Chooses a slot from the state of the link, the mode or, without a stat, the type from the
// directory; then a suffix rule may take over for a plain file, or C_ORPHAN for a broken link.
// Only the start is written: ending the colour is left to the caller.
bool print_color_indicator(const fileinfo *f, bool symlink_target) {
    const char *name;
    mode_t mode;
    const bool broken = !f->linkok;
    indicator_no type;
    const bin_str *ext = nullptr;

    if (symlink_target) {
        name = f->linkname;
        mode = f->linkmode;
    } else {
        name = f->name;
        // When colour follows the referent, a working link is classified by the mode of the file
        // it leads to.
        mode = settings.color_symlink_as_referent && f->linkok ? f->linkmode : f->stat.st_mode;
    }

    if (symlink_target && broken && is_colored(C_MISSING)) {
        type = C_MISSING;
    } else {
        if (!f->stat_ok) {
            type = filetype_indicator[static_cast<int>(f->filetype)];
        } else if (S_ISREG(mode)) {
            type = C_FILE;
            // Each test also asks whether its slot is coloured, so a slot that is switched off
            // gives way to the next: with su=0, a file of mode 04755 without capabilities ends as
            // C_EXEC, if that is coloured.
            if ((mode & S_ISUID) && is_colored(C_SETUID))
                type = C_SETUID;
            else if ((mode & S_ISGID) && is_colored(C_SETGID))
                type = C_SETGID;
            else if (is_colored(C_CAP) && f->has_capability)
                type = C_CAP;
            else if ((mode & (S_IXUSR | S_IXGRP | S_IXOTH)) && is_colored(C_EXEC))
                type = C_EXEC;
            else if (f->stat.st_nlink > 1 && is_colored(C_MULTIHARDLINK))
                type = C_MULTIHARDLINK;
        } else if (S_ISDIR(mode)) {
            const bool sticky = mode & S_ISVTX;
            const bool other_writable = mode & S_IWOTH;
            // Mode 1777 takes the combined slot; with tw=0 it falls to C_OTHER_WRITABLE and, if
            // that is off too, to C_STICKY.
            if (sticky && other_writable && is_colored(C_STICKY_OTHER_WRITABLE))
                type = C_STICKY_OTHER_WRITABLE;
            else if (other_writable && is_colored(C_OTHER_WRITABLE))
                type = C_OTHER_WRITABLE;
            else if (sticky && is_colored(C_STICKY))
                type = C_STICKY;
            else
                type = C_DIR;
        } else if (S_ISLNK(mode)) {
            type = C_LINK;
        } else if (S_ISFIFO(mode)) {
            type = C_FIFO;
        } else if (S_ISSOCK(mode)) {
            type = C_SOCK;
        } else if (S_ISBLK(mode)) {
            type = C_BLK;
        } else if (S_ISCHR(mode)) {
            type = C_CHR;
        } else {
            type = C_ORPHAN;  // also a mode of 0: a target that was not found
        }

        // Suffix rules apply only to files still plain at this point: one that became C_EXEC keeps
        // that colour whatever its name.
        if (type == C_FILE) {
            // Newest rule first; exact, case-sensitive suffix comparison.
            const std::size_t len = strlen(name);
            // For x.tar.gz, 8 bytes, and the suffix .gz, the comparison starts at byte 5. The
            // length test keeps it from starting before the name.
            for (const color_ext_type *e = color_ext_list; e; e = e->next)
                if (e->ext.len <= len &&
                    memcmp(name + len - e->ext.len, e->ext.string, e->ext.len) == 0) {
                    ext = &e->seq;
                    break;
                }
        }

        // A broken link has no referent to take a colour from, so when colour follows the referent
        // C_ORPHAN is chosen even if it is not coloured.
        if (type == C_LINK && !symlink_target && broken &&
            (settings.color_symlink_as_referent || is_colored(C_ORPHAN)))
            type = C_ORPHAN;
    }

    const bin_str *s = ext ? ext : &color_indicator[type];
    // Without a string nothing is written, not even the reset below, and the caller learns that no
    // colour was started.
    if (!s->string) return false;

    // Ends the colour of normal text, so that its attributes do not carry over into the name.
    if (is_colored(C_NORM)) restore_default_color();
    put_sgr(s);
    return true;
}

void process_signals() {
    // One pass handles one signal: two stops and an interruption take three passes, the
    // interruption last.
    while (interrupt_signal || stop_signal_count) {
        // The reset has to reach the terminal before the process stops or ends, hence the flush
        // ahead of raise.
        if (used_color) restore_default_color();
        flush_stdout();

        sigset_t oldset;
        // With the signals blocked, no handler can add a stop between the read of the count and
        // its update.
        sigprocmask(SIG_BLOCK, &caught_signals, &oldset);

        // Read again: a signal may have arrived before the block.
        int signum = interrupt_signal;
        const int stops = stop_signal_count;
        if (stops) {
            stop_signal_count = stops - 1;
            signum = SIGSTOP;  // the SIGTSTP handler stays, for later stops
        } else {
            // With the default action back, the signal raised below ends the process, and its
            // parent sees which signal did.
            signal(signum, SIG_DFL);
        }

        // A terminating signal stays pending until the mask is restored.
        raise(signum);
        // SIGSTOP cannot be blocked, so a stop has already happened inside raise, and this line
        // runs once the process is continued.
        sigprocmask(SIG_SETMASK, &oldset, nullptr);
    }
}

void start_colour() {
    // Done ahead of the returns: end_colour reads the set even when no handler was installed.
    sigemptyset(&caught_signals);
    if (!settings.print_with_color) return;
    parse_vek_color();
    // Tested again because parsing may have turned colour off. tcgetpgrp fails when standard
    // output is not the controlling terminal, and the signals then keep their usual actions.
    if (settings.print_with_color && tcgetpgrp(STDOUT_FILENO) >= 0) install_signal_handlers();
}

void end_colour() {
    if (!settings.print_with_color) return;
    // A closing reset is written just when the configured markers differ from ESC [ and m.
    if (used_color &&
        !(equal(color_indicator[C_LEFT], "\033[", 2) && equal(color_indicator[C_RIGHT], "m", 1)))
        restore_default_color();
    flush_stdout();

    for (int s : sig)
        if (sigismember(&caught_signals, s)) signal(s, SIG_DFL);

    // Signals recorded but not yet acted on are raised now, stops first, since the interruption
    // ends the process.
    for (int j = stop_signal_count; j; j--)
        raise(SIGSTOP);
    if (const int j = interrupt_signal) raise(j);
}

}  // namespace vek
