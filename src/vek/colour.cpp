#include "colour.h"

#include <error.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "closeout.h"
#include "entry_table.h"
#include "output.h"
#include "settings.h"
#include "translate.h"
#include "xmalloc.h"

namespace vek {

namespace {

color_ext_type *color_ext_list = nullptr;
// Every decoded string of VEK_COLORS, packed; lives for the whole run.
char *color_buf = nullptr;

bool used_color = false;

sigset_t caught_signals;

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
static_assert(sizeof filetype_indicator / sizeof filetype_indicator[0] ==
              static_cast<std::size_t>(Filetype::arg_directory) + 1);

bool equal(const bin_str &s, const char *text, std::size_t len) {
    return s.len == len && s.string && memcmp(s.string, text, len) == 0;
}

Suffix_index suffix_index;

void build_suffix_index() {
    build_suffix_index(suffix_index, color_ext_list);
}

// The sequence of the newest suffix rule matching NAME, or null.
const bin_str *suffix_sequence(const char *name) {
    return suffix_rule(suffix_index, name);
}

// One control sequence: the left marker, SEQ and the right marker.
void put_sgr(const bin_str *seq) {
    put_indicator(&color_indicator[C_LEFT]);
    put_indicator(seq);
    put_indicator(&color_indicator[C_RIGHT]);
}

// The terminal's default rendition.
void restore_default_color() {
    put_indicator(&color_indicator[C_LEFT]);
    put_indicator(&color_indicator[C_RIGHT]);
}

void sighandler(int signum) {
    if (!interrupt_signal) interrupt_signal = signum;
}

// A stop request that arrives after an interruption is dropped.
void stophandler(int) {
    if (!interrupt_signal) stop_signal_count = stop_signal_count + 1;
}

// Catches every signal of SIG that the invoking environment does not ignore,
// adding it to caught_signals, which start_color has emptied.
void install_signal_handlers() {
    for (int s : sig) {
        struct sigaction act;
        sigaction(s, nullptr, &act);
        // What the invoking environment ignores stays ignored.
        if (act.sa_handler != SIG_IGN) sigaddset(&caught_signals, s);
    }

    struct sigaction act {};
    act.sa_mask = caught_signals;  // the handlers never interrupt each other
    act.sa_flags = SA_RESTART;
    for (int s : sig)
        if (sigismember(&caught_signals, s)) {
            act.sa_handler = s == SIGTSTP ? stophandler : sighandler;
            sigaction(s, &act, nullptr);
        }
}

// The table in force: written only while the configuration is read.
Indicator_table indicator_table = builtin_indicators;

// Reads VEK_COLORS into the slots and the suffix rules; on a malformed value
// reports it and turns colour off.
void parse_vek_color(Settings &s) {
    const char *p = getenv("VEK_COLORS");
    if (!p || !*p) return;

    // Slots go back to these if the value turns out malformed, so none is
    // left pointing into the released buffer.
    const std::array<bin_str, n_indicators> saved = indicator_table;

    color_buf = xstrdup(p);
    if (!parse_color_value(p, color_buf, indicator_table, &color_ext_list)) {
        error(0, 0, "%s", translate("unparsable value for VEK_COLORS environment variable"));
        free(color_buf);
        color_buf = nullptr;
        free_color_ext_list(&color_ext_list);
        indicator_table = saved;
        s.print_with_color = false;
        return;
    }

    build_suffix_index();
    if (equal(indicator_table[C_LINK], "target", 6)) s.color_symlink_as_referent = true;
}

}  // namespace

indicator_no slot_for_mode(const fileinfo *f, mode_t mode, bool (*configured)(indicator_no)) {
    if (S_ISREG(mode)) {
        if ((mode & S_ISUID) && configured(C_SETUID)) return C_SETUID;
        if ((mode & S_ISGID) && configured(C_SETGID)) return C_SETGID;
        if (configured(C_CAP) && f->has_capability) return C_CAP;
        if ((mode & (S_IXUSR | S_IXGRP | S_IXOTH)) && configured(C_EXEC)) return C_EXEC;
        if (f->stat->st_nlink > 1 && configured(C_MULTIHARDLINK)) return C_MULTIHARDLINK;
        return C_FILE;
    }
    if (S_ISDIR(mode)) {
        const bool sticky = mode & S_ISVTX;
        const bool other_writable = mode & S_IWOTH;
        if (sticky && other_writable && configured(C_STICKY_OTHER_WRITABLE))
            return C_STICKY_OTHER_WRITABLE;
        if (other_writable && configured(C_OTHER_WRITABLE)) return C_OTHER_WRITABLE;
        if (sticky && configured(C_STICKY)) return C_STICKY;
        return C_DIR;
    }
    if (S_ISLNK(mode)) return C_LINK;
    if (S_ISFIFO(mode)) return C_FIFO;
    if (S_ISSOCK(mode)) return C_SOCK;
    if (S_ISBLK(mode)) return C_BLK;
    if (S_ISCHR(mode)) return C_CHR;
    return C_ORPHAN;  // also a mode of 0: a target that was not found
}

indicator_no slot_for_type(Filetype type) {
    return filetype_indicator[static_cast<int>(type)];
}

const bin_str *suffix_rule(const Suffix_index &x, const char *name) {
    const std::size_t i = suffix_rule_index(x, name);
    return i == SIZE_MAX ? nullptr : &x.rules[i]->seq;
}

std::size_t suffix_rule_index(const Suffix_index &x, const char *name) {
    if (x.rules.empty()) return SIZE_MAX;
    const std::size_t len = strlen(name);
    std::size_t best = x.first_empty;
    if (len != 0)
        for (std::size_t i : x.by_last_byte[static_cast<unsigned char>(name[len - 1])]) {
            if (best <= i) break;
            const bin_str &ext = x.rules[i]->ext;
            if (ext.len <= len && memcmp(name + len - ext.len, ext.string, ext.len) == 0) {
                best = i;
                break;
            }
        }
    return best;
}

void build_suffix_index(Suffix_index &x, const color_ext_type *list) {
    x.clear();
    for (const color_ext_type *e = list; e; e = e->next) {
        const std::size_t i = x.rules.size();
        x.rules.push_back(e);
        if (e->ext.len == 0)
            x.first_empty = std::min(x.first_empty, i);
        else
            x.by_last_byte[static_cast<unsigned char>(e->ext.string[e->ext.len - 1])].push_back(i);
    }
}

const std::array<bin_str, n_indicators> &color_indicator = indicator_table;

void forget_color_configuration() {
    free(color_buf);
    color_buf = nullptr;
    free_color_ext_list(&color_ext_list);
    suffix_index.clear();
    indicator_table = builtin_indicators;
}

bool is_colored(indicator_no slot) {
    const bin_str &s = color_indicator[slot];
    const std::size_t len = s.len;
    const char *p = s.string;
    return !(len == 0 || (len == 1 && p[0] == '0') || (len == 2 && p[0] == '0' && p[1] == '0'));
}

void put_indicator(const bin_str *ind) {
    if (!used_color) {
        used_color = true;
        prep_non_filename_text();
    }
    put_control(ind->string, ind->len);
}

void prep_non_filename_text() {
    if (color_indicator[C_END].string)
        put_indicator(&color_indicator[C_END]);
    else
        put_sgr(&color_indicator[C_RESET]);
}

void set_normal_color() {
    if (settings.print_with_color && is_colored(C_NORM)) put_sgr(&color_indicator[C_NORM]);
}

bool print_color_indicator(const fileinfo *f, bool symlink_target) {
    const bin_str *seq = nullptr;
    indicator_no type;

    if (symlink_target && !f->linkok && is_colored(C_MISSING)) {
        type = C_MISSING;
    } else {
        const char *name = symlink_target ? f->stat->linkname() : f->name;
        if (!f->stat_ok)
            type = slot_for_type(f->filetype);
        else if (symlink_target)
            type = slot_for_mode(f, f->linkmode(), is_colored);
        else
            type = slot_for_mode(
                f,
                settings.color_symlink_as_referent && f->linkok ? f->linkmode() : f->stat->st_mode,
                is_colored);

        if (type == C_FILE) seq = suffix_sequence(name);
        if (type == C_LINK && !symlink_target && !f->linkok &&
            (settings.color_symlink_as_referent || is_colored(C_ORPHAN)))
            type = C_ORPHAN;
    }

    if (!seq) seq = &color_indicator[type];
    if (!seq->string) return false;

    if (is_colored(C_NORM)) restore_default_color();
    put_sgr(seq);
    return true;
}

volatile sig_atomic_t interrupt_signal;
volatile sig_atomic_t stop_signal_count;

void process_signals_recorded() {
    while (interrupt_signal || stop_signal_count) {
        if (used_color) restore_default_color();
        flush_stdout();

        sigset_t oldset;
        sigprocmask(SIG_BLOCK, &caught_signals, &oldset);

        // Read again: a signal may have arrived before the block.
        int signum = interrupt_signal;
        const int stops = stop_signal_count;
        if (stops) {
            stop_signal_count = stops - 1;
            signum = SIGSTOP;  // the SIGTSTP handler stays, for later stops
        } else {
            signal(signum, SIG_DFL);
        }

        // A terminating signal stays pending until the mask is restored.
        raise(signum);
        sigprocmask(SIG_SETMASK, &oldset, nullptr);
    }
}

void start_color(Settings &s) {
    sigemptyset(&caught_signals);
    if (!s.print_with_color) return;
    parse_vek_color(s);
    if (s.print_with_color && tcgetpgrp(STDOUT_FILENO) >= 0) install_signal_handlers();
}

void end_color() {
    if (!settings.print_with_color) return;
    if (used_color &&
        !(equal(color_indicator[C_LEFT], "\033[", 2) && equal(color_indicator[C_RIGHT], "m", 1)))
        restore_default_color();
    flush_stdout();

    for (int s : sig)
        if (sigismember(&caught_signals, s)) signal(s, SIG_DFL);

    for (int j = stop_signal_count; j; j--)
        raise(SIGSTOP);
    if (const int j = interrupt_signal) raise(j);
}

}  // namespace vek
