// The column widths of the entry table: the widest text of each leading
// column of the long format and of the inode, block-size and context
// columns, over the entries added since the table was last emptied.
#pragma once
#include <sys/types.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

namespace vek {

struct file_status;

struct Column_widths {
    bool any_has_acl = false;     // some entry has an ACL marker
    bool any_has_xattrs = false;  // some entry has the extended-attribute marker
    int inode_number_width = 0;
    int octal_mode_width = 4;  // the octal permissions, which have four digits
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

// What the long format shows for an owner or group id: its name, null when
// the id is shown as a number, and the display width of what is shown.
struct Id_column {
    const char *name;
    int width;
    std::size_t length;  // of NAME, in bytes
};

// The owner and group columns of the ids of a table's entries: looked up
// in the user and group databases on the main thread as the entries come
// in, then read by whatever formats their lines.
class Id_names {
  public:
    // The column of U (of G), looked up when it is not known yet. The last
    // id is kept apart: a directory's entries mostly share their owner.
    Id_column note_user(uid_t u) {
        return last_user_ && last_user_->first == u ? last_user_->second : note_user_afresh(u);
    }
    Id_column note_group(gid_t g) {
        return last_group_ && last_group_->first == g ? last_group_->second : note_group_afresh(g);
    }
    // The column of an id noted before.
    Id_column user(uid_t u) const { return find(users_, u); }
    Id_column group(gid_t g) const { return find(groups_, g); }

  private:
    template <typename Id>
    using Columns = std::vector<std::pair<Id, Id_column>>;  // sorted by id
    template <typename Id>
    static Id_column find(const Columns<Id> &columns, Id id);
    Id_column note_user_afresh(uid_t u);
    Id_column note_group_afresh(gid_t g);
    Columns<uid_t> users_;
    Columns<gid_t> groups_;
    std::optional<std::pair<uid_t, Id_column>> last_user_;
    std::optional<std::pair<gid_t, Id_column>> last_group_;
};

// Widens W for an entry with status ST, noting its ids in IDS.
void widen_columns(Column_widths &w, Id_names &ids, const file_status &st);
// Widens W for an entry without status, which shows "?" in each leading
// column.
void widen_columns_for_unknown(Column_widths &w);

// Widens W to cover every column of OTHER (the widths of another table
// whose lines line up with W's).
void widen_to(Column_widths &w, const Column_widths &other);

template <typename Id>
Id_column Id_names::find(const Columns<Id> &columns, Id id) {
    const auto at = std::lower_bound(columns.begin(), columns.end(), id,
                                     [](const auto &c, Id i) { return c.first < i; });
    // Every id is noted as its entry enters the table.
    if (at == columns.end() || at->first != id) abort();
    return at->second;
}

}  // namespace vek
