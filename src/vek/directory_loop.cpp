#include "directory_loop.h"

#include <dirent.h>
#include <errno.h>
#include <error.h>
#include <fnmatch.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "basename.h"
#include "closeout.h"
#include "colour.h"
#include "examine.h"
#include "exit_status.h"
#include "filenamecat.h"
#include "git_column.h"
#include "git_status.h"
#include "hash.h"
#include "listing.h"
#include "output.h"
#include "printer.h"
#include "quotearg.h"
#include "settings.h"
#include "sorting.h"
#include "translate.h"
#include "tree.h"
#include "tuning.h"
#include "workers.h"
#include "xalloc_die.h"
#include "xmalloc.h"

namespace vek {

// A directory read, and its entries examined, in a job before its turn:
// complete only when everything went well (ok); on any failure of the
// directory itself, when it is big, or when the job ran out of memory, the
// main thread reads it again in its turn, to report as it always does.
struct Directory_read {
    bool ok = false;
    dev_t st_dev;
    ino_t st_ino;
    std::optional<Examined_entries> entries{std::in_place};
};

namespace {

using enum Filetype;

bool patterns_match(const std::vector<const char *> &patterns, const char *name) {
    for (const char *pattern : patterns)
        if (fnmatch(pattern, name, FNM_PERIOD) == 0) return true;
    return false;
}

Filetype type_of_dirent(unsigned char d_type) {
    switch (d_type) {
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
        default:
            return unknown;
    }
}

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
bool visit_dir(Directory_stack &d, dev_t dev, ino_t ino) {
    auto *ent = static_cast<dev_ino *>(xmalloc(sizeof(dev_ino)));
    ent->st_ino = ino;
    ent->st_dev = dev;
    void *found = hash_insert(d.active_dir_set, ent);
    if (!found) xalloc_die();
    if (found != ent) {
        dev_ino_free(ent);
        return true;
    }
    return false;
}

dev_ino dev_ino_pop(Directory_stack &d) {
    if (d.dev_ino_obstack.empty()) abort();
    dev_ino di = d.dev_ino_obstack.back();
    d.dev_ino_obstack.pop_back();
    return di;
}

// Ends the listing of the directory whose marker was just taken.
void forget_active_dir(Directory_stack &d) {
    dev_ino di = dev_ino_pop(d);
    void *found = hash_delete(d.active_dir_set, &di);
    if (!found) abort();
    dev_ino_free(found);
}

// True for "." and ".." and for names ending in "/." or "/..".
bool dot_or_dotdot(const char *file_name) {
    if (file_name[0] != '.') return false;
    const char sep = file_name[(file_name[1] == '.') + 1];
    return !sep || sep == '/';
}

bool streams_entries(const Printer &printer) {
    return printer.streams() && settings.sort_type == Sort_type::sort_none && !settings.recursive;
}

// An open directory stream, closed at the end of its scope unless closed
// explicitly first, to check for an error.
class Directory {
  public:
    explicit Directory(const char *name) : dirp_(opendir(name)) {}
    explicit Directory(DIR *dirp) : dirp_(dirp) {}
    Directory(const Directory &) = delete;
    Directory &operator=(const Directory &) = delete;
    ~Directory() {
        if (dirp_) closedir(dirp_);
    }
    DIR *get() const { return dirp_; }
    // Returns closedir's result.
    int close() {
        DIR *d = dirp_;
        dirp_ = nullptr;
        return closedir(d);
    }

  private:
    DIR *dirp_;
};

// With recursion: refuses the directory NAME, identified by DEV and INO,
// when it is being listed higher up; false, after reporting, when it is
// not to be listed.
bool enter_identified(Directory_stack &d, dev_t dev, ino_t ino, const char *name) {
    if (visit_dir(d, dev, ino)) {
        flush_stdout();
        error(0, 0, translate("%s: not listing already-listed directory"), quotearg_colon(name));
        set_exit_status(true);
        return false;
    }
    d.dev_ino_obstack.push_back({ino, dev});
    return true;
}

// Identifies the open directory NAME, then enters it as above.
bool enter_directory(Directory_stack &d, DIR *dirp, const char *name, bool command_line_arg) {
    struct stat dir_stat;
    const int fd = dirfd(dirp);
    if ((fd >= 0 ? fstat(fd, &dir_stat) : stat(name, &dir_stat)) < 0) {
        file_failure(command_line_arg, translate("cannot determine device and inode of %s"), name);
        return false;
    }
    return enter_identified(d, dir_stat.st_dev, dir_stat.st_ino, name);
}

void widen_reading_in_advance(Directory_stack &d);

// The next entry of DIRP that the filters do not hide, or null at the end
// or (errno set) on an error.
const dirent *next_listed_entry(DIR *dirp) {
    for (;;) {
        errno = 0;
        const dirent *next = readdir(dirp);
        if (!next || !file_ignored(next->d_name)) return next;
    }
}

// An entry as the getdents64 system call gives it.
struct linux_dirent64 {
    std::uint64_t d_ino;
    std::int64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[];
};

// The entries of a directory open on a descriptor, read as readdir would
// read them, but into a buffer larger than its 32 KiB, so that a big
// directory takes fewer calls. The buffer is kept for the next directory;
// only the main thread reads through it.
class Entry_reader {
  public:
    explicit Entry_reader(int fd) : fd_(fd) {
        if (!buffer) buffer = static_cast<char *>(xmalloc(tuning::directory_read_size));
    }

    // The next entry, or null at the end or (errno set) on an error.
    const linux_dirent64 *next() {
        for (;;) {
            if (at_ == size_) {
                const ssize_t got = getdents64(fd_, buffer, tuning::directory_read_size);
                if (got <= 0) {
                    // As readdir does: a directory removed while it is read
                    // just ends.
                    if (got == 0 || errno == ENOENT) errno = 0;
                    return nullptr;
                }
                size_ = static_cast<std::size_t>(got);
                at_ = 0;
            }
            const auto *d = reinterpret_cast<const linux_dirent64 *>(buffer + at_);
            at_ += d->d_reclen;
            // Deleted entries, which some file systems give.
            if (d->d_ino != 0) return d;
        }
    }

    // The next entry that the filters do not hide, as next_listed_entry.
    const linux_dirent64 *next_listed() {
        for (;;) {
            errno = 0;
            const linux_dirent64 *d = next();
            // Without patterns only a leading dot can hide a name.
            if (!d || (d->d_name[0] != '.' && no_patterns_) || !file_ignored(d->d_name)) return d;
        }
    }

  private:
    static inline char *buffer = nullptr;
    const int fd_;
    const bool no_patterns_ = settings.hide_patterns.empty() && settings.ignore_patterns.empty();
    std::size_t size_ = 0;
    std::size_t at_ = 0;
};

// Reads the entries of DIR, DEPTH levels below its operand, into TABLE;
// returns their total allocated size in 512-byte blocks.  Unsorted
// one-per-line listings write each entry as it is read; other listings
// examine the entries when they are all read, and before a reading error
// is reported, so that every report comes in the order of the entries.
std::uintmax_t read_directory(Listing &l, Entry_table &table, DIR *dirp, const char *name,
                              bool command_line_arg, std::size_t depth) {
    std::uintmax_t total_blocks = 0;
    // The git column is looked up for the table as a whole.
    const bool streaming = streams_entries(*l.printer) && !l.plan.git_state;
    const bool bare_names = streaming && l.printer->shows_bare_names();
    const int fd = dirfd(dirp);
    Directory_scan scan(table, l.plan, fd, name, false, depth);
    // Streamed entries are written a batch at a time, and an entry whose
    // status is asked for is a batch of its own, so that its reports come
    // after the entries before it and before those after it.
    const auto write_streamed = [&] {
        total_blocks += scan.finish();
        for (const fileinfo &f : table.cwd_file)
            l.printer->entry(l, &f);
        clear_files(table);
    };
    Entry_reader reader(fd);
    const std::string dirname = l.plan.git_ignored ? name : "";
    while (true) {
        const linux_dirent64 *next = reader.next_listed();
        if (next && l.plan.git_ignored && git_ignored(l, dirname, next->d_name)) continue;
        if (next) {
            const Filetype type = type_of_dirent(next->d_type);
            if (!streaming) {
                scan.add(next->d_name, type);
            } else if (needs_status(l.plan, type, false)) {
                if (!table.cwd_file.empty()) write_streamed();
                scan.add(next->d_name, type);
                write_streamed();
            } else if (bare_names) {
                // The table is empty: the entry before was written too.
                l.printer->bare_entry(next->d_name);
            } else {
                scan.add(next->d_name, type);
                if (table.cwd_file.size() == tuning::streamed_entries) write_streamed();
            }
        } else if (errno != 0) {
            const int err = errno;
            if (streaming)
                write_streamed();
            else
                total_blocks += scan.finish();
            errno = err;
            file_failure(command_line_arg, translate("reading directory %s"), name);
            if (err != EOVERFLOW) break;
        } else {
            break;
        }
        process_signals();
    }
    if (streaming)
        write_streamed();
    else
        total_blocks += scan.finish();
    // Under recursion, a directory that waits makes its file system's next
    // ones read in advance more at once.
    if (l.dirs.reading_in_advance && scan.waits()) widen_reading_in_advance(l.dirs);
    return total_blocks;
}

// Starts reading directories in advance, offering the workers at most MOST
// of the next ones at a time.
void start_reading_in_advance(Directory_stack &d, std::size_t most) {
    struct rlimit nofile;
    if (getrlimit(RLIMIT_NOFILE, &nofile) != 0 ||
        (nofile.rlim_cur != RLIM_INFINITY &&
         nofile.rlim_cur < tuning::descriptors_for_reading_in_advance))
        return;
    // With no worker there is nothing to offer until a slow file system
    // widens the reading.
    d.directories_offered = workers().size() > 1 ? most : 0;
    d.reading_in_advance = true;
}

// Once a directory turns out to be on a file system whose queries wait,
// more directories are read in advance at once, each in a job of its own.
void widen_reading_in_advance(Directory_stack &d) {
    const unsigned width = settings.queries_in_flight;
    if (width <= workers().size()) return;
    d.directories_offered = 2 * (width - 1) * tuning::directories_in_advance_per_worker;
    workers().widen_queue(width, (width - 1) * tuning::directories_in_advance_per_worker);
}

// In a job: reads the directory NAME into R, as read_directory would, and
// examines its entries; IN_ORDER, puts them in byte order of their names,
// which is the listing's order.
void read_whole_in_advance(const Examination_plan &plan, const std::string &name, Directory_read &r,
                           bool in_order) {
    Directory dir(name.c_str());
    if (!dir.get()) return;
    struct stat dir_stat;
    const int fd = dirfd(dir.get());
    if (fd < 0 || fstat(fd, &dir_stat) != 0) return;
    while (const dirent *next = next_listed_entry(dir.get())) {
        if (r.entries->size() == tuning::most_entries_read_in_advance) return;
        r.entries->add(next->d_name, type_of_dirent(next->d_type));
    }
    if (errno != 0) return;
    r.entries->examine(plan, fd, name.c_str());
    if (in_order) r.entries->order_by_name_bytes(settings.sort_reverse);
    if (dir.close() != 0) return;
    r.st_dev = dir_stat.st_dev;
    r.st_ino = dir_stat.st_ino;
    r.ok = true;
}

void read_in_advance(const Examination_plan &plan, const std::string &name, Directory_read &r,
                     bool in_order) {
    read_whole_in_advance(plan, name, r, in_order);
    // What a job gave up on is read again in its turn: its entries would
    // only hold memory until then, for as many directories as are offered.
    if (!r.ok) r.entries.reset();
}

// Queues a job reading the directory NAME in advance into a new *READ.
Worker_pool::Ticket queue_read_in_advance(const Examination_plan &plan, const std::string &name,
                                          std::shared_ptr<Directory_read> &read, bool in_order) {
    read = std::make_shared<Directory_read>();
    return workers().queue(
        [&plan, name, read, in_order] { read_in_advance(plan, name, *read, in_order); });
}

// Gives P what was read of its directory while the listing waited for git.
void take_read_ahead(Directory_stack &d, pending &p) {
    if (d.read_ahead.empty() || !p.name || p.ticket || p.read) return;
    const auto it = d.read_ahead.find(*p.name);
    if (it == d.read_ahead.end()) return;
    p.read = std::move(it->second);
    d.read_ahead.erase(it);
    d.entries_read_ahead -= p.read->entries->size();
}

// Gives P the job that read its directory below one still to come.
void take_read_below(Directory_stack &d, pending &p) {
    if (d.read_below.empty() || !p.name || p.ticket || p.read) return;
    const auto it = d.read_below.find(*p.name);
    if (it == d.read_below.end()) return;
    p.ticket = std::move(it->second.ticket);
    p.read = std::move(it->second.read);
    d.read_below.erase(it);
}

// Offers the workers the next directories to be listed that are not yet
// offered, the nearest last, so that it is taken first; but not the one to
// be listed now, which would only be waited for.
void offer_next_directories(Directory_stack &d, const Examination_plan &plan) {
    std::vector<pending> &pending_dirs = d.pending_dirs;
    std::size_t i = pending_dirs.size();
    for (std::size_t named = 0; i != 0 && named < d.directories_offered; i--)
        named += pending_dirs[i - 1].name.has_value();
    // Asked on the main thread: the first call tests the collation.
    const bool in_order =
        workers().size() >= tuning::threads_sorting_in_advance && sorts_by_name_bytes();
    for (; i + 1 < pending_dirs.size(); i++) {
        pending &p = pending_dirs[i];
        take_read_ahead(d, p);
        take_read_below(d, p);
        if (!p.name || p.ticket || p.read) continue;
        p.ticket = queue_read_in_advance(plan, *p.name, p.read, in_order);
    }
}

// Waits for P's job, if it has one: keeps what it read only when it read
// the whole directory.
void settle(pending &p) {
    if (!p.ticket) return;
    // A job that ran out of memory, or was never taken, leaves the
    // directory to be read in its turn.
    if (!workers().collect(p.ticket).done() || !p.read->ok) p.read.reset();
    p.ticket.reset();
}

// Stops reading in advance, and waits for the jobs that hold directories
// open.
void stop_reading_in_advance(Directory_stack &d) {
    d.reading_in_advance = false;
    for (pending &p : d.pending_dirs)
        settle(p);
}

// The directory read, when it was read in advance of its turn.
Directory_read *read_of(Directory_stack &d, pending &p) {
    take_read_ahead(d, p);
    take_read_below(d, p);
    settle(p);
    return p.read.get();
}

// Opens NAME; when the descriptors run out while the workers hold some,
// stops reading in advance and tries again.
DIR *open_directory(Directory_stack &d, const char *name) {
    DIR *dirp = opendir(name);
    if (!dirp && (errno == EMFILE || errno == ENFILE) && d.reading_in_advance) {
        stop_reading_in_advance(d);
        dirp = opendir(name);
    }
    return dirp;
}

// Takes the entries of the directory NAME, DEPTH levels below its operand,
// read in advance into TABLE, as read_directory would have; returns their
// total allocated size in 512-byte blocks.
std::uintmax_t take_read_in_advance(Listing &l, Entry_table &table, Directory_read &read,
                                    const char *name, std::size_t depth) {
    std::uintmax_t total_blocks = 0;
    Directory_scan scan(table, l.plan, -1, name, false, depth);
    for (std::size_t i = 0; i < read.entries->size(); i++) {
        total_blocks += scan.add_examined(*read.entries, i);
        process_signals();
    }
    return total_blocks;
}

// While git runs for the git column, the listing would wait for its
// report before the directory NAME at hand: reads the directories below
// it in jobs meanwhile, in the order they will be listed, for them to be
// taken as read in advance in their turn.
void read_ahead_while_git_runs(Listing &l, const Entry_table &table, const char *name) {
    Directory_stack &d = l.dirs;
    // On one thread git's report is read in its turn, and git has the
    // processor to itself meanwhile.
    if (workers().size() < 2 || !l.git->reports_pending()) return;
    // A stack of the directories to read, the next to be listed on top:
    // those of NAME in the listing's order; those found below them, which
    // no job sorts, in byte order of their names.
    std::vector<std::string> next;
    const auto push_below = [&next](const char *dir, const std::vector<const char *> &names) {
        for (auto n = names.rbegin(); n != names.rend(); ++n) {
            char *full = file_name_concat(dir, *n, nullptr);
            next.emplace_back(full);
            free(full);
        }
    };
    std::vector<const char *> names;
    for (std::size_t i = 0; i < table.cwd_n_used; i++) {
        const fileinfo *f = table.sorted_file[i];
        if (is_entered(f, true) && f->name[0] != '/') names.push_back(f->name);
    }
    push_below(name, names);
    struct Job {
        std::string name;
        std::shared_ptr<Directory_read> read;
        Worker_pool::Ticket ticket;
    };
    std::vector<Job> batch;
    // Not put in order in the jobs: a long listing's entries all have a
    // status, and the table sorts them by it.
    const std::size_t width = 2 * (workers().size() - 1);
    while (!next.empty() && d.entries_read_ahead < tuning::entries_read_ahead_for_git &&
           l.git->reports_pending()) {
        for (; batch.size() < width && !next.empty(); next.pop_back()) {
            if (d.read_ahead.count(next.back())) continue;
            Job &j = batch.emplace_back();
            j.name = std::move(next.back());
            j.ticket = queue_read_in_advance(l.plan, j.name, j.read, false);
        }
        // The workers take the newest first: the main thread reads those
        // not taken yet itself, the oldest first.
        for (Job &j : batch) {
            const Worker_pool::Collected c = workers().collect(j.ticket);
            const bool done =
                c.taken ? c.outcome.ok() : Worker_pool::run_here(1, [&](std::size_t) {
                                               read_in_advance(l.plan, j.name, *j.read, false);
                                           }).ok();
            if (!done || !j.read->ok) j.read.reset();
        }
        // The subdirectories as the directory tells them, the first job's
        // last, to be read next; one that the listing does not enter is
        // only read for nothing.
        for (auto j = batch.rbegin(); j != batch.rend(); ++j) {
            if (!j->read) continue;
            const Examined_entries &e = *j->read->entries;
            names.clear();
            for (std::size_t i = 0; i < e.size(); i++)
                if (e.type(i) == directory && !dot_or_dotdot(e.name(i))) names.push_back(e.name(i));
            std::sort(names.begin(), names.end(),
                      [](const char *a, const char *b) { return strcmp(a, b) < 0; });
            push_below(j->name.c_str(), names);
            d.entries_read_ahead += e.size();
            d.read_ahead.emplace(std::move(j->name), std::move(j->read));
        }
        batch.clear();
        process_signals();
    }
}

// The directory NAME, open as DIRP unless READ holds what was read of it in
// advance, is entered for its listing: false, after reporting, when it could
// not be opened or is being listed higher up.
bool enter_listed_directory(Directory_stack &d, DIR *dirp, const Directory_read *read,
                            const char *name, bool command_line_arg) {
    if (!read && !dirp) {
        file_failure(command_line_arg, translate("cannot open directory %s"), name);
        return false;
    }
    return !d.active_dir_set || (read ? enter_identified(d, read->st_dev, read->st_ino, name)
                                      : enter_directory(d, dirp, name, command_line_arg));
}

// Takes the entries of the entered directory NAME into TABLE, from READ or
// else from DIR, which it closes, and sorts them; returns their total
// allocated size in 512-byte blocks.
std::uintmax_t read_entered_directory(Listing &l, Entry_table &table, Directory &dir,
                                      Directory_read *read, const char *name, bool command_line_arg,
                                      std::size_t depth) {
    const std::uintmax_t total_blocks =
        read ? take_read_in_advance(l, table, *read, name, depth)
             : read_directory(l, table, dir.get(), name, command_line_arg, depth);
    if (dir.get() && dir.close() != 0)
        file_failure(command_line_arg, translate("closing directory %s"), name);
    sort_files(table);
    return total_blocks;
}

// Lists the directory NAME: its heading, its entries and "total" line, and
// under recursion queues its subdirectories.  READ is what was read of it
// in advance, if anything; else it is read now.
void print_dir(Listing &l, const char *name, const char *realname, bool command_line_arg,
               std::size_t depth, Directory_read *read) {
    Directory_stack &d = l.dirs;
    Entry_table &table = l.table;
    Directory dir(read ? nullptr : open_directory(d, name));
    if (!enter_listed_directory(d, dir.get(), read, name, command_line_arg)) return;

    set_listed_directory(l, name);
    if (settings.recursive || d.print_dir_name) l.printer->heading(l, name, realname);

    clear_files(table);
    const std::uintmax_t total_blocks =
        read_entered_directory(l, table, dir, read, name, command_line_arg, depth);
    if (l.plan.git_state) {
        if (settings.recursive && d.reading_in_advance && lists_entries_at(depth + 1))
            read_ahead_while_git_runs(l, table, name);
        take_git_states(l, table, l.listed_directory);
    }
    if (settings.recursive) {
        // The marker is taken after every subdirectory pushed below it.
        if (d.active_dir_set) queue_directory(d, nullptr, name, false);
        if (lists_entries_at(depth + 1))
            extract_dirs_from_files(l, name, command_line_arg, depth + 1);
    }
    l.printer->total(total_blocks);
    if (table.cwd_n_used != 0) l.printer->entries(l);
}

}  // namespace

bool file_ignored(const char *name) {
    const Settings &s = settings;
    using enum Ignore_mode;
    return (s.ignore_mode != IGNORE_MINIMAL && name[0] == '.' &&
            (s.ignore_mode == IGNORE_DEFAULT || !name[1 + (name[1] == '.')])) ||
           (s.ignore_mode == IGNORE_DEFAULT && patterns_match(s.hide_patterns, name)) ||
           patterns_match(s.ignore_patterns, name);
}

void queue_directory(Directory_stack &d, const char *name, const char *realname,
                     bool command_line_arg, std::size_t depth) {
    pending p;
    p.depth = depth;
    if (name) p.name = name;
    if (realname) p.realname = realname;
    p.command_line_arg = command_line_arg;
    d.pending_dirs.push_back(std::move(p));
}

bool lists_entries_at(std::size_t depth) {
    return settings.tree_depth == 0 || depth < settings.tree_depth;
}

bool is_entered(const fileinfo *f, bool in_directory) {
    return is_directory(f) && !(in_directory && dot_or_dotdot(last_component(f->name)));
}

void push_subdirectories(Directory_stack &d, const Entry_table &table, const char *dirname,
                         bool command_line_arg, std::size_t depth) {
    const std::vector<fileinfo *> &v = table.sorted_file;
    for (std::size_t i = table.cwd_n_used; i-- != 0;) {
        const fileinfo *f = v[i];
        if (!is_entered(f, dirname)) continue;
        if (!dirname || f->name[0] == '/') {
            queue_directory(d, f->name, f->stat->linkname(), command_line_arg, depth);
        } else {
            char *name = file_name_concat(dirname, f->name, nullptr);
            queue_directory(d, name, f->stat->linkname(), command_line_arg, depth);
            free(name);
        }
    }
}

void extract_dirs_from_files(Listing &l, const char *dirname, bool command_line_arg,
                             std::size_t depth) {
    Entry_table &table = l.table;
    std::vector<fileinfo *> &v = table.sorted_file;
    push_subdirectories(l.dirs, table, dirname, command_line_arg, depth);

    std::size_t j = 0;
    for (std::size_t i = 0; i < table.cwd_n_used; i++) {
        fileinfo *f = v[i];
        v[j] = f;
        j += f->filetype != Filetype::arg_directory;
    }
    table.cwd_n_used = j;
}

namespace {

// A tree read whole offers the subdirectories of a directory only once it
// is taken in, after every directory before it: the workers would wait
// there, then the listing for them. So, while none is read below another,
// the subdirectories of the nearest pending directory read in advance (as
// its entries' types tell them) are read in jobs older than those offered,
// which the workers take first. One that the listing does not enter is
// only read for nothing.
void read_below_next(Directory_stack &d, const Examination_plan &plan) {
    if (!d.read_below.empty()) return;
    std::vector<pending> &pending_dirs = d.pending_dirs;
    std::size_t i = pending_dirs.size();
    for (std::size_t named = 0; i != 0 && named < d.directories_offered; i--) {
        pending &p = pending_dirs[i - 1];
        if (!p.name) continue;
        named++;
        if (p.read_below || !lists_entries_at(p.depth + 1)) continue;
        if (p.ticket) {
            if (!workers().ended(p.ticket)) continue;
            settle(p);
        }
        if (!p.read) continue;
        p.read_below = true;
        const Examined_entries &e = *p.read->entries;
        const bool in_order =
            workers().size() >= tuning::threads_sorting_in_advance && sorts_by_name_bytes();
        // A quarter of the directories offered at most, so that the jobs
        // taken and not collected leave room for the nearer ones.
        std::vector<std::size_t> below;
        for (std::size_t j = 0; j < e.size() && below.size() < d.directories_offered / 4; j++)
            if (e.type(j) == directory && !dot_or_dotdot(e.name(j))) below.push_back(j);
        // The first last, so that the workers take it first.
        for (auto j = below.rbegin(); j != below.rend(); ++j) {
            char *full = file_name_concat(p.name->c_str(), e.name(*j), nullptr);
            std::string name(full);
            free(full);
            pending &b = d.read_below[name];
            if (b.ticket) continue;
            b.read = std::make_shared<Directory_read>();
            b.ticket = workers().queue([&plan, name, read = b.read, in_order] {
                read_in_advance(plan, name, *read, in_order);
            });
        }
        if (!d.read_below.empty()) {
            d.below_of = *p.name;
            return;
        }
    }
}

}  // namespace

void offer_next(Listing &l, bool below) {
    if (!l.dirs.reading_in_advance) return;
    if (below) read_below_next(l.dirs, l.plan);
    offer_next_directories(l.dirs, l.plan);
}

void drop_read_below(Directory_stack &d, const std::string *name) {
    if (d.read_below.empty() || (name && *name != d.below_of)) return;
    for (auto &[below, p] : d.read_below)
        settle(p);
    d.read_below.clear();
}

bool read_listed_directory(Listing &l, pending &p, Entry_table &table) {
    Directory_stack &d = l.dirs;
    Directory_read *read = read_of(d, p);
    const char *name = p.name->c_str();
    Directory dir(read ? nullptr : open_directory(d, name));
    if (!enter_listed_directory(d, dir.get(), read, name, p.command_line_arg)) return false;
    read_entered_directory(l, table, dir, read, name, p.command_line_arg, p.depth);
    if (l.plan.git_state) take_git_states(l, table, *p.name);
    return true;
}

void leave_directory(Directory_stack &d) {
    forget_active_dir(d);
}

void init_loop_detection(Directory_stack &d) {
    d.active_dir_set = hash_initialize(30, nullptr, dev_ino_hash, dev_ino_compare, dev_ino_free);
    if (!d.active_dir_set) xalloc_die();
}

void end_loop_detection(Directory_stack &d) {
    if (!d.active_dir_set) return;
    if (hash_get_n_entries(d.active_dir_set) != 0) abort();
    hash_free(d.active_dir_set);
    d.active_dir_set = nullptr;
}

void list_pending_dirs(Listing &l, bool cmdline_printed, int n_files) {
    Directory_stack &d = l.dirs;
    std::vector<pending> &pending_dirs = d.pending_dirs;
    if (!cmdline_printed && n_files <= 1 && pending_dirs.size() == 1) d.print_dir_name = false;

    // Reading a directory may change its access time, which a listing of
    // access times could show before its turn (through a link to it).
    // Nor are directories read in advance when git's ignored entries are
    // left out, which only the main thread can ask about; the totals kept
    // under recursion are written while no job reads them.
    if (settings.recursive && settings.queries_in_flight > 1 &&
        settings.time_type != Time_type::time_atime && !l.plan.git_ignored && !l.plan.keep_totals)
        start_reading_in_advance(
            d, l.printer->draws_trees() && !l.printer->aligns_trees()
                   ? tuning::tree_directories_in_advance
                   : 2 * (workers().size() - 1) * tuning::directories_in_advance_per_worker);
    if (l.printer->draws_trees()) {
        list_trees(l);
        return;
    }
    while (!pending_dirs.empty()) {
        // A listing whose output is lost reads no further directory.
        if (ferror_unlocked(stdout)) stop_after_write_error();
        if (d.reading_in_advance) offer_next_directories(d, l.plan);
        pending next = std::move(pending_dirs.back());
        pending_dirs.pop_back();
        if (d.active_dir_set && !next.name) {
            forget_active_dir(d);
        } else {
            print_dir(l, next.name ? next.name->c_str() : nullptr,
                      next.realname ? next.realname->c_str() : nullptr, next.command_line_arg,
                      next.depth, read_of(d, next));
            d.print_dir_name = true;
        }
    }
}

}  // namespace vek
