// The entry table: every listed name, from the command line or from one
// directory, with its status when the output needs it, the display order,
// and the running column widths of the entries added since the table was
// last emptied. The table's arenas own every name, link target and status
// record; clear_files releases them all at once.
#pragma once
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "arena.h"
#include "widths.h"

namespace vek {

enum class Filetype : unsigned char {
    unknown,
    fifo,
    chardev,
    directory,
    blockdev,
    normal,
    symbolic_link,
    sock,
    whiteout,
    arg_directory
};

// Indexed by Filetype.
inline constexpr char filetype_letter[] = "?pcdb-lswd";

enum class Acl_type : unsigned char { ACL_T_NONE, ACL_T_SELINUX_ONLY, ACL_T_YES };

// The security context shown when none can be looked up.
inline constexpr char UNKNOWN_SECURITY_CONTEXT[] = "?";

// The parts of a file's status the listing shows or sorts by, kept small:
// the time stamp is the one the settings chose (modification, change or
// access), and the inode number, block count and device number follow only
// when the listing shows them (has_status_extra).
struct file_status {
    std::int64_t stamp_sec;
    std::int32_t stamp_nsec;
    mode_t st_mode;
    uid_t st_uid;
    gid_t st_gid;
    off_t st_size;
    nlink_t st_nlink;

    struct timespec stamp() const {
        return {stamp_sec, stamp_nsec};
    }
    ino_t st_ino() const;
    blkcnt_t st_blocks() const;
    dev_t st_rdev() const;
};

struct file_status_extra {
    ino_t st_ino;
    blkcnt_t st_blocks;
    dev_t st_rdev;
};

// A status with its extra part, allocated as one.
struct full_file_status {
    file_status status;
    file_status_extra extra;
};

// Whether the status of a file of MODE carries its extra part: when the
// listing shows inode numbers or block counts, and for devices.
bool has_status_extra(mode_t mode);

inline const file_status_extra &status_extra(const file_status &st) {
    // The status is the first member of the record it was allocated in.
    return reinterpret_cast<const full_file_status &>(st).extra;
}
inline ino_t file_status::st_ino() const {
    return has_status_extra(st_mode) ? status_extra(*this).st_ino : 0;
}
inline blkcnt_t file_status::st_blocks() const {
    return has_status_extra(st_mode) ? status_extra(*this).st_blocks : 0;
}
inline dev_t file_status::st_rdev() const {
    return has_status_extra(st_mode) ? status_extra(*this).st_rdev : 0;
}

struct fileinfo {
    char *name;
    char *linkname;  // the link target when it was read, else null
    // Never null: entries whose status was not fetched, or could not be,
    // share one all-zero record.
    const file_status *stat;
    mode_t linkmode;  // the link target's mode when it could be examined
    Filetype filetype;
    bool stat_ok;
    bool linkok;
    Acl_type acl_type;
    // There is no capability or security-context lookup here: no file has
    // capabilities and every context is unknown.
    static constexpr bool has_capability = false;
    static constexpr const char *scontext = UNKNOWN_SECURITY_CONTEXT;
};

// A directory, whether named on the command line or found in one.
inline bool is_directory(const fileinfo *f) {
    return f->filetype == Filetype::directory || f->filetype == Filetype::arg_directory;
}

// Each entry's name is kept just after the entry's index in cwd_file, so
// that a sort of names alone can find their entries again.
inline std::uint32_t entry_index_of_name(const char *name) {
    std::uint32_t index;
    memcpy(&index, name - sizeof index, sizeof index);
    return index;
}

// The entry table: plain data, filled on the main thread.
struct Entry_table {
    Entry_table();
    ~Entry_table();
    Entry_table(const Entry_table &) = delete;
    Entry_table &operator=(const Entry_table &) = delete;

    std::vector<fileinfo> cwd_file;  // in the order the entries were added
    // The first cwd_n_used slots are the entries in display order; the rest
    // is scratch space for the sort.
    std::vector<fileinfo *> sorted_file;
    std::size_t cwd_n_used = 0;
    Column_widths widths;
    Id_names id_names;  // of the owners and groups of the entries
    Arena names;        // names and link targets
    Arena statuses;     // status records
};

struct Examination;
struct Probe;
class Examined_entries;

// The one way into the table: the entries of one directory, or of the
// command line, added as they are read, their status fetched only when the
// output needs it. The status calls are made on the worker threads while
// more are read (or at the end, shared out when there are many), and
// finish() takes them in with every report and width exactly as examining
// them one by one would have made them.  Until finish() the entries are
// incomplete: nothing else may read the table.  Owned by the loop that
// reads the directory; its destructor waits for the calls in flight.
class Directory_scan {
  public:
    // DIRNAME ("" for the command line) is open on DIR_FD (-1 for none).
    Directory_scan(Entry_table &table, int dir_fd, const char *dirname, bool command_line_arg);
    ~Directory_scan();
    Directory_scan(const Directory_scan &) = delete;
    Directory_scan &operator=(const Directory_scan &) = delete;

    void add(const char *name, Filetype type);
    // Adds entry I of ENTRIES, read and examined in advance in this
    // directory, with the reports its examination calls for; returns its
    // allocated size in 512-byte blocks.
    std::uintmax_t add_examined(Examined_entries &entries, std::size_t i);
    // Examines what is left and drops the command-line names that cannot be
    // examined. Returns the entries' allocated size in 512-byte blocks.
    std::uintmax_t finish();
    // Whether the directory is on a file system whose queries wait: they
    // are then kept in flight on more threads than there are processors.
    bool waits();

  private:
    unsigned width();
    std::size_t task_size();
    // Probes the N entries NAMES into PROBES, SHARED out among the threads
    // or one by one.
    void probe_part(const char *const *names, Probe *probes, std::size_t n, bool shared);

    // Sends the waiting entries to the workers, after taking in those sent
    // before them.
    void send_to_workers();
    // Waits for the entries on the workers and takes them in.
    void take_in_flight();
    // Takes in, in the table's order, what was found for the N entries at
    // INDEXES.
    void take_in(const std::uint32_t *indexes, Probe *probes, std::size_t n);

    Entry_table &table_;
    const int dir_fd_;
    const std::string dirname_;
    const bool command_line_arg_;
    std::vector<std::uint32_t> pending_;  // entries whose status is to come, by index
    std::unique_ptr<Examination> in_flight_;
    // The part finish() examines, kept for the next call.
    std::vector<const char *> part_names_;
    std::vector<Probe> part_probes_;
    std::uintmax_t blocks_ = 0;
    bool dropped_ = false;  // a command-line name could not be examined
    bool waits_known_ = false;
    bool waits_ = false;
};

// The entries of one directory, read and examined in a job as gobble_file
// would, until add_examined_file takes them into a table on the main
// thread.
class Examined_entries {
  public:
    Examined_entries();
    ~Examined_entries();
    Examined_entries(const Examined_entries &) = delete;
    Examined_entries &operator=(const Examined_entries &) = delete;

    // Adds NAME, read from a directory, of TYPE as the directory tells it.
    void add(const char *name, Filetype type);
    std::size_t size() const { return items_.size(); }
    // Makes the system calls for the entries that need them, relative to
    // the directory DIRNAME open on DIR_FD.
    void examine(int dir_fd, const char *dirname);

  private:
    struct Item {
        const char *name;
        Filetype type;
        Probe *probe;  // null when the status is not needed
    };
    friend class Directory_scan;
    std::vector<Item> items_;
    std::vector<Probe> probes_;
    Arena names_;
};

// Orders the entries into sorted_file; also needed when no order is asked
// for, because it builds the vector.
void sort_files(Entry_table &table);

// Hands the directories of the sorted table to QUEUE, last first, so that a
// stack lists them in order, then drops the command-line directories
// (arg_directory) from the display order.  DIRNAME is null at the
// command-line level, else the directory just read: its "." and ".." are
// not handed on, and the others are named through it.
using Directory_queue =
    std::function<void(const char *name, const char *realname, bool command_line_arg)>;
void extract_dirs_from_files(Entry_table &table, const char *dirname, bool command_line_arg,
                             const Directory_queue &queue);

// Empties the table, releasing every entry's strings and status.
void clear_files(Entry_table &table);

// Reports FILE with MESSAGE (a format with one %s) and the current errno.
void file_failure(bool serious, const char *message, const char *file);

}  // namespace vek
