// The entry table: every listed name, from the command line or from one
// directory, with its status when the examination plan asks for it, the
// display order, and the running column widths of the entries added since
// the table was last emptied. The table's arenas own every name, link
// target and status record; clear_files releases them all at once.
#pragma once
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <vector>

#include "arena.h"
#include "git_status.h"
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

// An entry's extended attributes, when the plan asks for them and it has
// any: each name and the size of its value.
struct Xattr {
    const char *name;
    std::size_t size;
};
struct Xattr_list {
    std::size_t count;
    const Xattr *items;
};

// What only some listings show of a status: the inode number, the block
// count, the extended attributes, a link's target and its mode, and a
// device's number.
// They follow the record in its arena block, so that a listing that shows
// none of them keeps 36 bytes an entry instead of 72: every record has
// them when the plan asks for one of the first three, and the record of a
// link or a device always has them. Records and extras are packed to 4
// bytes, as the arena lays them end to end.
struct __attribute__((packed, aligned(4))) Status_extras {
    ino_t st_ino;
    blkcnt_t st_blocks;
    char *linkname;  // the link target when it was read, else null
    // The extended attributes: null when there are none, or they were not
    // asked for.
    const Xattr_list *xattrs;
    std::uint32_t st_rdev;  // as dev_t encodes a device of 12 + 20 bits
    mode_t linkmode;        // a link target's mode when it could be examined, else 0
};

// What the listing shows or sorts by of a file's status: the time stamp
// is the one the settings chose (modification, change or access). The
// inode number, block count and device number are those of the file.
// The link count and device number are as narrow as the kernel keeps
// them, 32 bits.
struct __attribute__((packed, aligned(4))) file_status {
    std::int64_t stamp_sec;
    off_t st_size;
    std::int32_t stamp_nsec;
    mode_t st_mode;
    uid_t st_uid;
    gid_t st_gid;
    std::uint32_t st_nlink;

    // Whether every record has its extras: set once from the plan, on the
    // main thread, before the first record is made.
    static inline bool extras_in_every_record = false;
    // Whether a record of MODE has its extras.
    static bool extras_for(mode_t mode) {
        // The file types with extras of their own: links and devices.
        constexpr unsigned own =
            1u << (S_IFLNK >> 12) | 1u << (S_IFCHR >> 12) | 1u << (S_IFBLK >> 12);
        return ((own >> ((mode & S_IFMT) >> 12)) & 1) || extras_in_every_record;
    }
    bool has_extras() const { return extras_for(st_mode); }
    Status_extras *extras() {
        return has_extras() ? reinterpret_cast<Status_extras *>(this + 1) : nullptr;
    }
    const Status_extras *extras() const {
        return has_extras() ? reinterpret_cast<const Status_extras *>(this + 1) : nullptr;
    }

    // Asked only where the plan keeps them (0 otherwise).
    ino_t ino() const { return has_extras() ? extras()->st_ino : 0; }
    blkcnt_t blocks() const { return has_extras() ? extras()->st_blocks : 0; }
    const char *linkname() const { return has_extras() ? extras()->linkname : nullptr; }
    // Kept only where every record has its extras.
    const Xattr_list *xattrs() const { return extras_in_every_record ? extras()->xattrs : nullptr; }
    // A device's number (0 for any other file).
    std::uint32_t rdev() const { return has_extras() ? extras()->st_rdev : 0; }

    struct timespec stamp() const {
        return {stamp_sec, stamp_nsec};
    }
};
static_assert(sizeof(file_status) == 36 && alignof(file_status) == 4);
static_assert(sizeof(Status_extras) == 40 && alignof(Status_extras) == 4);

// A record with its extras, as the arena keeps it.
struct Extended_status {
    file_status status;
    Status_extras extras;
};
static_assert(offsetof(Extended_status, extras) == sizeof(file_status));

// Every time stamp of an entry, and why its status could not be fetched,
// kept when the examination plan asks for them (JSON objects).
struct Status_times {
    struct timespec atime, mtime, ctime;
    struct timespec btime = {0, -1};  // tv_nsec -1: not known
    int status_errno = 0;             // 0 when the status was fetched
};

// Packed to 4 bytes, 20 an entry: a link target's mode is in its status.
struct __attribute__((packed, aligned(4))) fileinfo {
    char *name;
    // Never null: entries whose status was not fetched, or could not be,
    // share one all-zero record.
    const file_status *stat;
    Filetype filetype;
    bool stat_ok : 1;
    bool linkok : 1;
    Acl_type acl_type;
    // The icon chosen as the entry was examined, so that the listing does
    // not read the status record again for it; 0 when not chosen then.
    std::uint8_t icon;
    // There is no capability or security-context lookup here: no file has
    // capabilities and every context is unknown.
    static constexpr bool has_capability = false;
    static constexpr const char *scontext = UNKNOWN_SECURITY_CONTEXT;

    // The link target's mode when it could be examined, else 0.
    mode_t linkmode() const {
        const Status_extras *e = stat->extras();
        return e ? e->linkmode : 0;
    }
};
static_assert(sizeof(fileinfo) == 20);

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
    // Indexed like cwd_file, when the plan keeps every time stamp.
    bool keeps_times = false;
    std::vector<Status_times> times;

    // F's time stamps; the table keeps them.
    const Status_times &times_of(const fileinfo *f) const {
        return times[static_cast<std::size_t>(f - cwd_file.data())];
    }

    // Indexed like cwd_file, when the plan asks for the git column: filled
    // on the main thread before the entries are written.
    bool keeps_git_states = false;
    std::vector<Git_state> git_states;
    Git_state git_state_of(const fileinfo *f) const {
        return git_states[static_cast<std::size_t>(f - cwd_file.data())];
    }
};

// Empties the table, releasing every entry's strings and status.
void clear_files(Entry_table &table);

}  // namespace vek
