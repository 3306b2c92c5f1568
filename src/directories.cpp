#include "directories.h"

#include <dirent.h>
#include <errno.h>
#include <error.h>
#include <fnmatch.h>
#include <libintl.h>
#include <locale.h>

#include <cstdint>
#include <cstdlib>

#include "basename.h"
#include "colour.h"
#include "columns.h"
#include "entries.h"
#include "filenamecat.h"
#include "human.h"
#include "names.h"
#include "output.h"
#include "positions.h"
#include "settings.h"
#include "sorting.h"
#include "xmalloc.h"

namespace vek {

pending *pending_dirs = nullptr;
bool print_dir_name = true;

namespace {

using enum Filetype;

const char *translate(const char *msgid) {
    return dcgettext(nullptr, msgid, LC_MESSAGES);
}

ignore_pattern *push_pattern(ignore_pattern *list, const char *pattern) {
    auto *p = static_cast<ignore_pattern *>(xmalloc(sizeof(ignore_pattern)));
    p->pattern = pattern;
    p->next = list;
    return p;
}

bool patterns_match(const ignore_pattern *patterns, const char *name) {
    for (const ignore_pattern *p = patterns; p; p = p->next)
        if (fnmatch(p->pattern, name, FNM_PERIOD) == 0) return true;
    return false;
}

// True for "." and ".." and for names ending in "/." or "/..".
bool dot_or_dotdot(const char *file_name) {
    if (file_name[0] != '.') return false;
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
        default:
            return unknown;
    }
}

bool first_heading = true;

void print_heading(const char *name, const char *realname) {
    if (!first_heading) {
        put_char('\n');
        nimbe_pos++;
    }
    first_heading = false;
    if (settings.nimbe) {
        put_bytes("  ", 2);
        nimbe_pos += 2;
    }
    nimbe_push(subnimbe_obstack);
    nimbe_pos +=
        quote_name(stdout, realname ? realname : name, settings.dirname_quoting_options, nullptr);
    nimbe_push(subnimbe_obstack);
    put_bytes(":\n", 2);
    nimbe_pos += 2;
}

void print_total(std::uintmax_t total_blocks) {
    if (settings.nimbe) {
        put_bytes("  ", 2);
        nimbe_pos += 2;
    }
    const char *total = translate("total");
    put_str(total);
    put_char(' ');
    char buf[LONGEST_HUMAN_READABLE + 1];
    const char *p = human_readable(total_blocks, buf, settings.human_output_opts, 512,
                                   settings.output_block_size);
    put_str(p);
    put_char('\n');
    nimbe_pos += strlen(total) + 1 + strlen(p) + 1;
}

bool streams_entries() {
    const Settings &s = settings;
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

bool file_ignored(const char *name) {
    const Settings &s = settings;
    using enum Ignore_mode;
    return (s.ignore_mode != IGNORE_MINIMAL && name[0] == '.' &&
            (s.ignore_mode == IGNORE_DEFAULT || !name[1 + (name[1] == '.')])) ||
           (s.ignore_mode == IGNORE_DEFAULT && patterns_match(s.hide_patterns, name)) ||
           patterns_match(s.ignore_patterns, name);
}

void queue_directory(const char *name, const char *realname, bool command_line_arg) {
    auto *p = static_cast<pending *>(xmalloc(sizeof(pending)));
    p->realname = realname ? xstrdup(realname) : nullptr;
    p->name = name ? xstrdup(name) : nullptr;
    p->command_line_arg = command_line_arg;
    p->next = pending_dirs;
    pending_dirs = p;
}

void free_pending_ent(pending *p) {
    free(p->name);
    free(p->realname);
    free(p);
}

void extract_dirs_from_files(const char *dirname, bool command_line_arg) {
    // Walk backwards so that the stack hands the directories out in order.
    for (std::size_t i = cwd_n_used; i-- != 0;) {
        fileinfo *f = sorted_file[i];
        if (f->filetype != directory && f->filetype != arg_directory) continue;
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

    std::size_t j = 0;
    for (std::size_t i = 0; i < cwd_n_used; i++) {
        fileinfo *f = sorted_file[i];
        sorted_file[j] = f;
        j += f->filetype != arg_directory;
    }
    cwd_n_used = j;
}

void print_dir(const char *name, const char *realname, bool command_line_arg) {
    errno = 0;
    DIR *dirp = opendir(name);
    if (!dirp) {
        file_failure(command_line_arg, translate("cannot open directory %s"), name);
        return;
    }

    if (settings.recursive || print_dir_name) print_heading(name, realname);

    clear_files();
    std::uintmax_t total_blocks = 0;
    const bool streaming = streams_entries();
    while (true) {
        errno = 0;
        const dirent *next = readdir(dirp);
        if (next) {
            if (!file_ignored(next->d_name)) {
                total_blocks += gobble_file(next->d_name, type_of_dirent(next), false, name);
                if (streaming) {
                    sort_files();
                    print_current_files();
                    clear_files();
                }
            }
        } else if (errno != 0) {
            file_failure(command_line_arg, translate("reading directory %s"), name);
            if (errno != EOVERFLOW) break;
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
    if (cwd_n_used != 0) print_current_files();
}

void list_pending_dirs(bool cmdline_printed, int n_files) {
    if (!cmdline_printed && n_files <= 1 && pending_dirs && !pending_dirs->next)
        print_dir_name = false;

    while (pending_dirs) {
        pending *thispend = pending_dirs;
        pending_dirs = pending_dirs->next;
        print_dir(thispend->name, thispend->realname, thispend->command_line_arg);
        free_pending_ent(thispend);
        print_dir_name = true;
    }
}

}  // namespace vek
