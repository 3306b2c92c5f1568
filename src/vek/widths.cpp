/*
 * Measures numbers, sizes and names as text and keeps the greatest width of each leading column,
 * so adding an entry can raise a width but not lower it. Owner and group ids are noted on the way,
 * in vectors sorted by id that later reads search. An entry must pass through widen_columns before
 * its owner or group is read, since reading an id that was not noted aborts. Tables whose lines
 * line up are merged afterwards.
 */
#include "widths.h"

#include <sys/sysmacros.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "entry_table.h"
#include "human.h"
#include "idcache.h"
#include "mbswidth.h"
#include "settings.h"
#include "umaxtostr.h"

namespace vek {

namespace {

int human_width(std::uintmax_t n, int opts, std::uintmax_t from, std::uintmax_t to) {
    // A count in its own unit is its digits.
    if (opts == 0 && from == to) return decimal_digits(n);
    char buf[LONGEST_HUMAN_READABLE + 1];
    return human_text_width(human_readable(n, buf, opts, from, to), opts);
}

// The display width of NAME, or of ID's digits when there is no name.
int name_or_id_width(const char *name, std::uintmax_t id) {
    // A negative width counts as 0, so it cannot reduce a column.
    return name ? std::max(0, ostra_mbswidth(name, 0)) : decimal_digits(id);
}

// The column of ID, its name looked up with NAME_OF unless the settings
// ask for numbers.
template <typename Id, typename Name_of>
Id_column id_column(Id id, Name_of name_of) {
    const char *name = settings.numeric_ids ? nullptr : name_of(id);
    // The width counts display columns and the length counts bytes: in UTF-8 "é" is 1 wide and 2
    // long.
    return {name, name_or_id_width(name, id), name ? strlen(name) : 0};
}

// Inserts the column of ID in order into COLUMNS unless it is there;
// returns it.
template <typename Id, typename Name_of>
Id_column note(std::vector<std::pair<Id, Id_column>> &columns, Id id, Name_of name_of) {
    // The order by id must stay the one that Id_names::find searches by.
    const auto at = std::lower_bound(columns.begin(), columns.end(), id,
                                     [](const auto &c, Id i) { return c.first < i; });
    if (at != columns.end() && at->first == id) return at->second;
    // With 0 and 1000 present, 100 goes in between. The column is returned by value because a
    // later insertion may move the elements.
    return columns.insert(at, {id, id_column(id, name_of)})->second;
}

}  // namespace

int human_text_width(const char *text, int opts) {
    // Without the locale's separators and decimal point the text is ASCII.
    if (!(opts & (human_group_digits | human_autoscale))) return static_cast<int>(strlen(text));
    // A separator can take more bytes than columns, so counting bytes would make the column too
    // wide.
    return ostra_mbswidth(text, 0);
}

Id_column Id_names::note_user_afresh(uid_t u) {
    last_user_ = {u, note(users_, u, getuser)};
    return last_user_->second;
}

Id_column Id_names::note_group_afresh(gid_t g) {
    last_group_ = {g, note(groups_, g, getgroup)};
    return last_group_->second;
}

void widen_columns(Column_widths &w, Id_names &ids, const file_status &st) {
    const Settings &s = settings;
    const bool long_format = s.format == Format::long_format;

    if (s.print_block_size)
        w.block_size_width = std::max(w.block_size_width,
                                      human_width(static_cast<std::uintmax_t>(st.blocks()),
                                                  s.human_output_opts, 512, s.output_block_size));
    if (long_format) {
        if (s.print_owner || s.print_author) {
            const int width = ids.note_user(st.st_uid).width;
            if (s.print_owner) w.owner_width = std::max(w.owner_width, width);
            if (s.print_author) w.author_width = std::max(w.author_width, width);
        }
        // Noting the id also stores what Id_names::group returns later; that read aborts on an id
        // nobody noted.
        if (s.print_group) w.group_width = std::max(w.group_width, ids.note_group(st.st_gid).width);
        w.nlink_width = std::max(w.nlink_width, decimal_digits(st.st_nlink));
        // The two numbers widen separately. Devices 8, 16 and 259, 1 together need 3 + 2 + 2 = 7
        // columns, though alone they need 5 and 6.
        if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) {
            w.major_device_number_width =
                std::max(w.major_device_number_width, decimal_digits(major(st.rdev())));
            w.minor_device_number_width =
                std::max(w.minor_device_number_width, decimal_digits(minor(st.rdev())));
            w.file_size_width = std::max(
                w.file_size_width, w.major_device_number_width + 2 + w.minor_device_number_width);
        } else {
            w.file_size_width =
                std::max(w.file_size_width,
                         human_width(static_cast<std::uintmax_t>(st.st_size),
                                     s.file_human_output_opts, 1, s.file_output_block_size));
        }
    }
    if (s.print_scontext)
        w.scontext_width = std::max(w.scontext_width, 1);  // the unknown context, "?"
    if (s.print_inode)
        w.inode_number_width = std::max(w.inode_number_width, decimal_digits(st.ino()));
}

void widen_columns_for_unknown(Column_widths &w) {
    const Settings &s = settings;
    if (s.print_inode) w.inode_number_width = std::max(w.inode_number_width, 1);
    if (s.print_block_size) w.block_size_width = std::max(w.block_size_width, 1);
    if (s.print_scontext) w.scontext_width = std::max(w.scontext_width, 1);
}

// The device sum is taken after the maxima: widths 3 and 1 merged with 1 and 3 give 3 + 2 + 3 = 8,
// where each table had 6. A new width column is merged only once it is in the list below.
void widen_to(Column_widths &w, const Column_widths &other) {
    w.any_has_acl |= other.any_has_acl;
    w.any_has_xattrs |= other.any_has_xattrs;
    for (int Column_widths::*column :
         {&Column_widths::inode_number_width, &Column_widths::block_size_width,
          &Column_widths::nlink_width, &Column_widths::owner_width, &Column_widths::group_width,
          &Column_widths::author_width, &Column_widths::scontext_width,
          &Column_widths::major_device_number_width, &Column_widths::minor_device_number_width,
          &Column_widths::file_size_width})
        w.*column = std::max(w.*column, other.*column);
    // A device's size column holds both of its numbers.
    if (w.major_device_number_width != 0)
        w.file_size_width = std::max(w.file_size_width,
                                     w.major_device_number_width + 2 + w.minor_device_number_width);
}

}  // namespace vek
