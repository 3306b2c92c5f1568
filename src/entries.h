// The entry table: every listed name, from the command line or from one
// directory, with its status when the output needs it, and the running
// column widths of the entries added since the table was last emptied.
#pragma once
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>

namespace vek {

enum class Filetype {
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

enum class Acl_type { ACL_T_NONE, ACL_T_SELINUX_ONLY, ACL_T_YES };

// The security context shown when none can be looked up.
inline constexpr char UNKNOWN_SECURITY_CONTEXT[] = "?";

struct fileinfo {
    char *name;        // owned
    char *linkname;    // owned; the link target when it was read
    struct stat stat;  // valid only when stat_ok
    Filetype filetype;
    mode_t linkmode;  // the link target's mode when it could be examined
    const char *scontext;
    bool stat_ok;
    bool linkok;
    Acl_type acl_type;
    bool has_capability;  // always false: there is no capability lookup here
};

// A directory, whether named on the command line or found in one.
inline bool is_directory(const fileinfo *f) {
    return f->filetype == Filetype::directory || f->filetype == Filetype::arg_directory;
}

extern fileinfo *cwd_file;
extern std::size_t cwd_n_used;

extern bool any_has_acl;
extern int inode_number_width;
extern int block_size_width;
extern int nlink_width;
extern int owner_width;
extern int group_width;
extern int author_width;
extern int scontext_width;
extern int major_device_number_width;
extern int minor_device_number_width;
extern int file_size_width;

// Creates the table with room for 100 entries.
void init_entry_table();

// Adds NAME (found in DIRNAME, "" for command-line names) to the table,
// fetching its status only when the output needs it.  Returns its allocated
// size in 512-byte blocks, or 0 when no status was fetched.  A command-line
// name that cannot be examined is reported and not added.
std::uintmax_t gobble_file(const char *name, Filetype type, bool command_line_arg,
                           const char *dirname);

// Empties the table, which must have been sorted since the last addition.
void clear_files();
void free_ent(fileinfo *f);

// Reports FILE with MESSAGE (a format with one %s) and the current errno.
void file_failure(bool serious, const char *message, const char *file);

}  // namespace vek
