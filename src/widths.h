// The column widths of the entry table: the widest text of each leading
// column of the long format and of the inode, block-size and context
// columns, over the entries added since the table was last emptied.
#pragma once
#include <sys/types.h>

namespace vek {

struct file_status;

struct Column_widths {
    bool any_has_acl = false;  // some entry has an ACL marker
    int inode_number_width = 0;
    int block_size_width = 0;
    int nlink_width = 0;
    int owner_width = 0;
    int group_width = 0;
    int author_width = 0;
    int scontext_width = 0;
    int major_device_number_width = 0;
    int minor_device_number_width = 0;
    int file_size_width = 0;
};

// The display width of TEXT, which human_readable made with OPTS.
int human_text_width(const char *text, int opts);

// Widens W for an entry with status ST.
void widen_counters(Column_widths &w, const file_status &st);
// Widens W for an entry without status, which shows "?" in each leading
// column.
void widen_counters_for_unknown(Column_widths &w);

// What the long format shows for an owner or group id: its name, null when
// the id is shown as a number, and the display width of what is shown.
struct Id_column {
    const char *name;
    int width;
};
Id_column user_column(uid_t u);
Id_column group_column(gid_t g);

// The display widths the long format's owner and group columns need for U
// and G.
inline int format_user_width(uid_t u) {
    return user_column(u).width;
}
inline int format_group_width(gid_t g) {
    return group_column(g).width;
}

}  // namespace vek
