/*
 * Lists directories by working through a stack of pending ones: list_pending_dirs pops a node,
 * print_dir reads that directory into the shared entry table, sorts and prints it, and under
 * recursion pushes its subdirectories. With loop detection on, a marker is pushed before the
 * subdirectories, so it comes off once they and everything below them are done, and the directory
 * then leaves the active set. init_loop_detection must therefore run before the listing and
 * end_loop_detection after it.
 */
#include "directories.h"

#include <dirent.h>
#include <errno.h>
#include <error.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "basename.h"
#include "closeout.h"
#include "colour.h"
#include "columns.h"
#include "entries.h"
#include "exit_status.h"
#include "filenamecat.h"
#include "hash.h"
#include "human.h"
#include "names.h"
#include "output.h"
#include "positions.h"
#include "quotearg.h"
#include "settings.h"
#include "sorting.h"
#include "translate.h"
#include "xalloc_die.h"
#include "xmalloc.h"

namespace vek {

// Top of the stack, linked through next. Each node owns its strings and is freed by
// list_pending_dirs once handled.
pending *pending_dirs = nullptr;

namespace {

// Whether directory headings are printed.
bool print_dir_name = true;

using enum Filetype;

// Prepends, so the newest pattern comes first. Only the pointer is stored, so the text must live
// as long as the list.
ignore_pattern *push_pattern(ignore_pattern *list, const char *pattern) {
    auto *p = static_cast<ignore_pattern *>(xmalloc(sizeof(ignore_pattern)));
    p->pattern = pattern;
    p->next = list;
    return p;
}

// FNM_PERIOD lets a leading dot match only a literal dot: "*" matches "a.c" but not ".a".
bool patterns_match(const ignore_pattern *patterns, const char *name) {
    for (const ignore_pattern *p = patterns; p; p = p->next)
        if (fnmatch(p->pattern, name, FNM_PERIOD) == 0) return true;
    return false;
}

// True for "." and ".." and for names ending in "/." or "/..".
bool dot_or_dotdot(const char *file_name) {
    if (file_name[0] != '.') return false;
    // The index is 1 after one dot and 2 after two, so sep is what follows the dots: the NUL in
    // "..", but 'a' in ".a", an ordinary name.
    const char sep = file_name[(file_name[1] == '.') + 1];
    return !sep || sep == '/';
}

Filetype type_of_dirent(const dirent *next) {
    switch (next->d_type) {
        case DT_FIFO:
            return fifo;
        case DT_CHR:
            return chardev;
        case DT_DIR:
            return directory;
        case DT_BLK:
            return blockdev;
        case DT_REG:
            return normal;
        case DT_LNK:
            return symbolic_link;
        case DT_SOCK:
            return sock;
        case DT_WHT:
            return whiteout;
        // DT_UNKNOWN lands here too, since a file system need not report types.
        default:
            return unknown;
    }
}

// The identity of a directory being listed.
struct dev_ino {
    ino_t st_ino;
    dev_t st_dev;
};

// The directories from the top of the listing down to the current one, as a
// set for the loop test and as a stack to know which one a marker ends.
// Present only with recursion.
Hash_table *active_dir_set;
std::vector<dev_ino> dev_ino_obstack;

// Equal pairs get equal hashes. The same inode number on two devices collides, and dev_ino_compare
// tells them apart.
std::size_t dev_ino_hash(const void *x, std::size_t table_size) {
    return static_cast<const dev_ino *>(x)->st_ino % table_size;
}

bool dev_ino_compare(const void *x, const void *y) {
    const auto *a = static_cast<const dev_ino *>(x);
    const auto *b = static_cast<const dev_ino *>(y);
    return a->st_ino == b->st_ino && a->st_dev == b->st_dev;
}

void dev_ino_free(void *x) {
    free(x);
}

// True when the directory is already being listed higher up.
bool visit_dir(dev_t dev, ino_t ino) {
    auto *ent = static_cast<dev_ino *>(xmalloc(sizeof(dev_ino)));
    ent->st_ino = ino;
    ent->st_dev = dev;
    // hash_insert returns the equal entry already present, or the new one once added, or null when
    // memory runs out. The set owns what was added; a duplicate is freed here.
    void *found = hash_insert(active_dir_set, ent);
    if (!found) xalloc_die();
    if (found != ent) {
        dev_ino_free(ent);
        return true;
    }
    return false;
}

dev_ino dev_ino_pop() {
    if (dev_ino_obstack.empty()) abort();
    dev_ino di = dev_ino_obstack.back();
    dev_ino_obstack.pop_back();
    return di;
}

// Ends the listing of the directory whose marker was just taken.
void forget_active_dir() {
    dev_ino di = dev_ino_pop();
    // The local di is only a key. hash_delete hands back the heap entry made by visit_dir, which
    // must still be freed.
    void *found = hash_delete(active_dir_set, &di);
    if (!found) abort();
    dev_ino_free(found);
}

bool first_heading = true;

void print_heading(const char *name, const char *realname) {
    if (!first_heading) put_counted('\n');
    first_heading = false;
    put_nimbe_margin();
    // One position is recorded before the name and one after it, so nimbe_pos has to advance by
    // quote_name's result between the two pushes.
    nimbe_push(subnimbe_obstack);
    nimbe_pos +=
        quote_name(stdout, realname ? realname : name, settings.dirname_quoting_options, nullptr);
    nimbe_push(subnimbe_obstack);
    put_counted(":\n", 2);
}

void print_total(std::uintmax_t total_blocks) {
    put_nimbe_margin();
    const char *total = translate("total");
    put_counted(total, strlen(total));
    put_counted(' ');
    char buf[LONGEST_HUMAN_READABLE + 1];
    // Converts from 512-byte units to the output block size: 16 blocks at an output size of 1024
    // give 8. The text may start inside buf, hence the use of p.
    const char *p = human_readable(total_blocks, buf, settings.human_output_opts, 512,
                                   settings.output_block_size);
    put_counted(p, strlen(p));
    put_counted('\n');
}

// True for a name read from a directory that the filters hide.
bool file_ignored(const char *name) {
    const Settings &s = settings;
    using enum Ignore_mode;
    // The default mode hides each name with a leading dot. The mode between default and minimal
    // hides just "." and "..": the index skips a second dot, so ".." reaches its NUL while "..a"
    // reaches 'a' and stays visible. Hide patterns count in the default mode only, ignore patterns
    // in every mode.
    return (s.ignore_mode != IGNORE_MINIMAL && name[0] == '.' &&
            (s.ignore_mode == IGNORE_DEFAULT || !name[1 + (name[1] == '.')])) ||
           (s.ignore_mode == IGNORE_DEFAULT && patterns_match(s.hide_patterns, name)) ||
           patterns_match(s.ignore_patterns, name);
}

void free_pending_ent(pending *p) {
    free(p->name);
    free(p->realname);
    free(p);
}

bool streams_entries() {
    const Settings &s = settings;
    // Entries can go out one by one only if nothing needs the whole directory first: no columns,
    // no order, no total line above them and no subdirectories to collect.
    return s.format == Format::one_per_line && s.sort_type == Sort_type::sort_none &&
           !s.print_block_size && !s.recursive;
}

}  // namespace

void add_ignore_pattern(const char *pattern) {
    Settings &s = start_up_settings();
    s.ignore_patterns = push_pattern(s.ignore_patterns, pattern);
}

void add_hide_pattern(const char *pattern) {
    Settings &s = start_up_settings();
    s.hide_patterns = push_pattern(s.hide_patterns, pattern);
}

void queue_directory(const char *name, const char *realname, bool command_line_arg) {
    auto *p = static_cast<pending *>(xmalloc(sizeof(pending)));
    // Both strings are copied, so the caller keeps its own; extract_dirs_from_files frees its
    // joined name right after the call.
    p->realname = realname ? xstrdup(realname) : nullptr;
    p->name = name ? xstrdup(name) : nullptr;
    p->command_line_arg = command_line_arg;
    p->next = pending_dirs;
    pending_dirs = p;
}

void init_loop_detection() {
    active_dir_set = hash_initialize(30, nullptr, dev_ino_hash, dev_ino_compare, dev_ino_free);
    if (!active_dir_set) xalloc_die();
}

void end_loop_detection() {
    if (!active_dir_set) return;
    // A leftover entry would mean that a directory was entered and its marker never handled.
    if (hash_get_n_entries(active_dir_set) != 0) abort();
    hash_free(active_dir_set);
}

// Needs a sorted table. A null dirname stands for the command line: no marker is pushed and names
// are queued as they are.
void extract_dirs_from_files(const char *dirname, bool command_line_arg) {
    // The marker is taken after every subdirectory pushed below it.
    if (dirname && active_dir_set) queue_directory(nullptr, dirname, false);

    // Walk backwards so that the stack hands the directories out in order.
    for (std::size_t i = cwd_n_used; i-- != 0;) {
        fileinfo *f = sorted_file[i];
        if (!is_directory(f)) continue;
        // Following these from inside a directory would lead back to itself or its parent. An
        // operand "." is still queued, because dirname is null then.
        if (dirname && dot_or_dotdot(last_component(f->name))) continue;
        if (!dirname || f->name[0] == '/') {
            queue_directory(f->name, f->linkname, command_line_arg);
        } else {
            char *name = file_name_concat(dirname, f->name, nullptr);
            queue_directory(name, f->linkname, command_line_arg);
            free(name);
        }
        if (f->filetype == arg_directory) free_ent(f);
    }

    // Closes the gaps in place and keeps the order, as j moves on only past kept entries. With
    // arg_directory, normal, arg_directory, normal, the two normal entries end up in slots 0 and 1
    // and j is 2.
    std::size_t j = 0;
    for (std::size_t i = 0; i < cwd_n_used; i++) {
        fileinfo *f = sorted_file[i];
        sorted_file[j] = f;
        j += f->filetype != arg_directory;
    }
    cwd_n_used = j;
}

namespace {

// Lists the directory NAME: its heading, its entries and "total" line, and
// under recursion queues its subdirectories.
void print_dir(const char *name, const char *realname, bool command_line_arg) {
    DIR *dirp = opendir(name);
    if (!dirp) {
        file_failure(command_line_arg, translate("cannot open directory %s"), name);
        return;
    }

    if (active_dir_set) {
        struct stat dir_stat;
        const int fd = dirfd(dirp);
        // Asking the open descriptor examines the very directory being read; the name is used only
        // when there is no descriptor.
        if ((fd >= 0 ? fstat(fd, &dir_stat) : stat(name, &dir_stat)) < 0) {
            file_failure(command_line_arg, translate("cannot determine device and inode of %s"),
                         name);
            closedir(dirp);
            return;
        }
        if (visit_dir(dir_stat.st_dev, dir_stat.st_ino)) {
            flush_stdout();
            error(0, 0, translate("%s: not listing already-listed directory"),
                  quotearg_colon(name));
            closedir(dirp);
            set_exit_status(true);
            return;
        }
        // Reached only when visit_dir has added the directory, so the stack and the set hold the
        // same pairs. The marker removes both.
        dev_ino_obstack.push_back({dir_stat.st_ino, dir_stat.st_dev});
    }

    if (settings.recursive || print_dir_name) print_heading(name, realname);

    clear_files();
    std::uintmax_t total_blocks = 0;
    const bool streaming = streams_entries();
    while (true) {
        // readdir returns null at the end as well as on failure; only an errno cleared beforehand
        // tells the two apart.
        errno = 0;
        const dirent *next = readdir(dirp);
        if (next) {
            if (!file_ignored(next->d_name)) {
                total_blocks += gobble_file(next->d_name, type_of_dirent(next), false, name);
                if (streaming) {
                    // Needed even though no order is wanted, because clear_files requires a table
                    // sorted since the last addition.
                    sort_files();
                    print_current_files();
                    clear_files();
                }
            }
        } else if (errno != 0) {
            // Reporting may change errno.
            const int err = errno;
            file_failure(command_line_arg, translate("reading directory %s"), name);
            // EOVERFLOW concerns a single entry, so reading goes on. Other errors end the loop,
            // and what was read so far is still printed.
            if (err != EOVERFLOW) break;
        } else {
            break;
        }
        process_signals();
    }

    if (closedir(dirp) != 0)
        file_failure(command_line_arg, translate("closing directory %s"), name);

    sort_files();
    if (settings.recursive) extract_dirs_from_files(name, command_line_arg);
    if (settings.format == Format::long_format || settings.print_block_size)
        print_total(total_blocks);
    // The table is empty here after streaming, since the loop has already printed each entry.
    if (cwd_n_used != 0) print_current_files();
}

}  // namespace

void list_pending_dirs(bool cmdline_printed, int n_files) {
    // The heading is dropped when one directory is all there is to show. It is turned on again
    // after the first directory, so those found by recursion get theirs.
    if (!cmdline_printed && n_files <= 1 && pending_dirs && !pending_dirs->next)
        print_dir_name = false;

    while (pending_dirs) {
        pending *thispend = pending_dirs;
        // Unlinked before print_dir runs, because that pushes new nodes on top.
        pending_dirs = pending_dirs->next;
        if (active_dir_set && !thispend->name) {
            forget_active_dir();
        } else {
            print_dir(thispend->name, thispend->realname, thispend->command_line_arg);
            print_dir_name = true;
        }
        free_pending_ent(thispend);
    }
}

}  // namespace vek
