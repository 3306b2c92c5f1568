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

// Widens W for an entry with status ST.
void widen_counters(Column_widths &w, const file_status &st);
// Widens W for an entry without status, which shows "?" in each leading
// column.
void widen_counters_for_unknown(Column_widths &w);

// The display widths the long format's owner and group columns need for U
// and G: the name's, or the number's when there is no name.
int format_user_width(uid_t u);
int format_group_width(gid_t g);

// The names shown for ids; null when the id is shown as a number.
const char *user_name(uid_t u);
const char *group_name(gid_t g);

}  // namespace vek
