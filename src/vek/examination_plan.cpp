#include "examination_plan.h"

#include "colour.h"
#include "icons.h"
#include "settings.h"

namespace vek {

Examination_plan make_examination_plan(const Settings &s) {
    using enum Dereference_symlink;
    const bool long_format = s.format == Format::long_format;
    // JSON objects carry every field of the long format, the birth time and
    // the link's target type, and so report what the long format would.
    const bool long_fields = long_format || s.json;
    // Icons tell the kinds apart that their set has icons for; orphans need
    // the links' targets.
    const bool icons = s.print_icons;
    const bool icon_targets = icons && has_icon(C_ORPHAN);
    // The sort keys and columns that read every entry's status.
    const bool format_needs_stat = s.sort_type == Sort_type::sort_time ||
                                   s.sort_type == Sort_type::sort_size || long_format ||
                                   s.print_scontext || s.print_block_size;
    // Else what needs the entry's type, where the directory does not tell it.
    const bool format_needs_type =
        !format_needs_stat && (s.recursive || s.print_with_color || icons ||
                               s.indicator_style != Indicator_style::none || s.directories_first);
    // Whether a link's colour can depend on its target.
    const bool check_symlink_color =
        s.print_with_color &&
        (is_colored(C_ORPHAN) || (is_colored(C_EXEC) && s.color_symlink_as_referent) ||
         (is_colored(C_MISSING) && long_format));
    Examination_plan p;
    p.status_of_every_entry = format_needs_stat || s.json;
    p.status_of_directories =
        (s.print_with_color && (is_colored(C_OTHER_WRITABLE) || is_colored(C_STICKY) ||
                                is_colored(C_STICKY_OTHER_WRITABLE))) ||
        (icons &&
         (has_icon(C_OTHER_WRITABLE) || has_icon(C_STICKY) || has_icon(C_STICKY_OTHER_WRITABLE)));
    p.status_for_inode = s.print_inode;
    p.status_of_untyped = format_needs_type;
    p.status_of_links =
        format_needs_type && (s.dereference == DEREF_ALWAYS || s.color_symlink_as_referent ||
                              check_symlink_color || icon_targets);
    p.status_of_regular_files =
        format_needs_type &&
        (s.indicator_style == Indicator_style::classify ||
         (s.print_with_color && (is_colored(C_EXEC) || is_colored(C_SETUID) ||
                                 is_colored(C_SETGID) || is_colored(C_CAP))) ||
         (icons && (has_icon(C_EXEC) || has_icon(C_SETUID) || has_icon(C_SETGID))));
    p.birth_time = s.json;
    p.all_times = s.json;
    p.acl = long_fields;
    p.xattrs = (long_format && s.print_xattrs) || s.json;
    p.total_size =
        s.total_size && (long_fields || s.print_block_size || s.sort_type == Sort_type::sort_size);
    p.keep_totals = p.total_size && s.recursive;
    p.link_target = long_fields || check_symlink_color || icon_targets;
    p.target_status = s.indicator_style == Indicator_style::file_type ||
                      s.indicator_style == Indicator_style::classify || check_symlink_color ||
                      icon_targets || s.json;
    p.status_extras = s.print_inode || s.print_block_size || p.xattrs || s.json;
    p.target_mode_of_operand_links = long_fields;
    p.icon = icons;
    p.git_state = s.git && long_fields;
    p.git_ignored = s.git_ignore;
    return p;
}

const Examination_plan &examination_plan() {
    static const Examination_plan plan = [] {
        const Examination_plan p = make_examination_plan(settings);
        file_status::extras_in_every_record = p.status_extras;
        return p;
    }();
    return plan;
}

bool needs_status(const Examination_plan &plan, Filetype type, bool command_line_arg) {
    using enum Filetype;
    if (command_line_arg || plan.status_of_every_entry || plan.status_for_inode) return true;
    switch (type) {
        case directory:
            return plan.status_of_directories;
        case unknown:
            return plan.status_of_untyped;
        case symbolic_link:
            return plan.status_of_links;
        case normal:
            return plan.status_of_regular_files;
        default:
            return false;
    }
}

}  // namespace vek
