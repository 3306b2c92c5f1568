#include "long_format.h"

#include <langinfo.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>

#include "entries.h"
#include "filemode.h"
#include "gettime.h"
#include "human.h"
#include "idcache.h"
#include "imaxtostr.h"
#include "mbsalign.h"
#include "mbswidth.h"
#include "names.h"
#include "output.h"
#include "positions.h"
#include "settings.h"
#include "strftime.h"
#include "umaxtostr.h"

namespace vek {

struct timespec current_time = {std::numeric_limits<time_t>::min(), -1};

namespace {

constexpr std::size_t MAX_MON_WIDTH = 5;
// Room for the longest month name of any locale, after alignment.
constexpr std::size_t ABMON_BUFSIZE = 161;
// The aligned names as pieces of a time format: each '%' doubled, so that a
// name prints as itself.
char abmon[12][2 * ABMON_BUFSIZE - 1];
std::size_t required_mon_width;

// Half a mean Gregorian year, in seconds.
constexpr time_t six_months = 31556952 / 2;

bool timespec_less(const struct timespec &a, const struct timespec &b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// The first "%b" that is a conversion of its own, or null; a "%%" pair is
// a literal percent sign, so "%%b" holds no month.
const char *find_month_conversion(const char *fmt) {
    for (const char *p = fmt; (p = strchr(p, '%')); p += 2) {
        if (p[1] == 'b') return p;
        if (p[1] == '\0') break;
    }
    return nullptr;
}

// Formats a stamp into BUF (1001 bytes) with the month names padded to one
// width, so that the time column lines up in every locale.
std::size_t align_nstrftime(char *buf, const char *fmt, const struct tm *tm, int ns) {
    char rpl_fmt[sizeof abmon[0] + 100];
    const char *pb;
    if (required_mon_width && strlen(fmt) <= 101 && (pb = find_month_conversion(fmt))) {
        char *pfmt = rpl_fmt;
        pfmt = static_cast<char *>(mempcpy(pfmt, fmt, static_cast<std::size_t>(pb - fmt)));
        pfmt = stpcpy(pfmt, abmon[tm->tm_mon]);
        strcpy(pfmt, pb + 2);
        fmt = rpl_fmt;
    }
    return nstrftime(buf, 1001, fmt, tm, 0, ns);
}

int long_time_expected_width() {
    static int width = -1;
    if (width < 0) {
        time_t epoch = 0;
        struct tm tm;
        char buf[1001];
        if (localtime_r(&epoch, &tm)) {
            std::size_t len = align_nstrftime(buf, settings.long_time_format[0], &tm, 0);
            if (len != 0) width = mbsnwidth(buf, len, 0);
        }
        if (width < 0) width = 0;
    }
    return width;
}

// Writes N spaces (none when N is not positive), counted.
void put_spaces(int n) {
    for (; n > 0; n--)
        put_counted(' ');
}

// Writes NAME left-aligned in WIDTH columns, or else ID right-aligned, and a
// space.
void format_user_or_group(const char *name, unsigned long id, int width) {
    if (name) {
        put_counted(name, strlen(name));
        put_spaces(width - ostra_mbswidth(name, 0));
    } else {
        char buf[INT_BUFSIZE_BOUND];
        const char *digits = umaxtostr(id, buf);
        const std::size_t len = static_cast<std::size_t>(buf + INT_BUFSIZE_BOUND - 1 - digits);
        put_spaces(width - static_cast<int>(len));
        put_counted(digits, len);
    }
    put_counted(' ');
}

// The names shown for ids; null when the id is shown as a number.
const char *user_name(uid_t u) {
    return settings.numeric_ids ? nullptr : getuser(u);
}
const char *group_name(gid_t g) {
    return settings.numeric_ids ? nullptr : getgroup(g);
}

// The display width of NAME, or of ID's digits when there is no name.
int name_or_id_width(const char *name, std::uintmax_t id) {
    return name ? std::max(0, ostra_mbswidth(name, 0)) : decimal_digits(id);
}

void format_user(uid_t u, int width, bool stat_ok) {
    format_user_or_group(stat_ok ? user_name(u) : "?", u, width);
}

void format_group(gid_t g, int width, bool stat_ok) {
    format_user_or_group(stat_ok ? group_name(g) : "?", g, width);
}

// Appends TEXT right-aligned by display width in WIDTH columns, and a space.
char *append_aligned(char *p, const char *text, int width) {
    for (int pad = width - ostra_mbswidth(text, 0); pad > 0; pad--)
        *p++ = ' ';
    p = stpcpy(p, text);
    *p++ = ' ';
    return p;
}

}  // namespace

int format_user_width(uid_t u) {
    return name_or_id_width(user_name(u), u);
}

int format_group_width(gid_t g) {
    return name_or_id_width(group_name(g), g);
}

const char *format_inode(char *buf, std::size_t buflen, const fileinfo *f) {
    (void)buflen;
    return f->stat_ok && f->stat.st_ino != 0 ? umaxtostr(f->stat.st_ino, buf) : "?";
}

const char *block_size_text(const fileinfo *f, char *buf) {
    if (!f->stat_ok) return "?";
    return human_readable(static_cast<std::uintmax_t>(f->stat.st_blocks), buf,
                          settings.human_output_opts, 512, settings.output_block_size);
}

std::size_t abmon_init() {
    required_mon_width = MAX_MON_WIDTH;
    std::size_t curr_max_width;
    do {
        curr_max_width = required_mon_width;
        required_mon_width = 0;
        for (int i = 0; i < 12; i++) {
            std::size_t width = curr_max_width;
            const char *abbr = nl_langinfo(static_cast<nl_item>(ABMON_1 + i));
            char aligned[ABMON_BUFSIZE];
            std::size_t req = mbsalign(abbr, aligned, ABMON_BUFSIZE, &width, MBS_ALIGN_LEFT, 0);
            if (req == SIZE_MAX || req >= ABMON_BUFSIZE) {
                required_mon_width = 0;
                return 0;
            }
            char *q = abmon[i];
            for (const char *p = aligned; *p; p++)
                if ((*q++ = *p) == '%') *q++ = '%';
            *q = '\0';
            required_mon_width = std::max(required_mon_width, width);
        }
    } while (curr_max_width > required_mon_width);
    return required_mon_width;
}

void print_long_format(const fileinfo *f) {
    const Settings &s = settings;
    // Two human-readable numbers, the permissions, a decimal number, the
    // size column and a time stamp, at their largest.
    char buf[LONGEST_HUMAN_READABLE + 1 + LONGEST_HUMAN_READABLE + 1 + 12 + INT_BUFSIZE_BOUND +
             2 * INT_BUFSIZE_BOUND + LONGEST_HUMAN_READABLE + 1001 + 64];
    char *p = buf;

    char modebuf[12];
    if (f->stat_ok) {
        filemodestring(&f->stat, modebuf);
    } else {
        modebuf[0] = filetype_letter[static_cast<int>(f->filetype)];
        memset(modebuf + 1, '?', 10);
        modebuf[11] = '\0';
    }
    if (!any_has_acl)
        modebuf[10] = '\0';
    else if (f->acl_type == Acl_type::ACL_T_SELINUX_ONLY)
        modebuf[10] = '.';
    else if (f->acl_type == Acl_type::ACL_T_YES)
        modebuf[10] = '+';

    struct timespec when;
    switch (s.time_type) {
        case Time_type::time_ctime:
            when = f->stat.st_ctim;
            break;
        case Time_type::time_atime:
            when = f->stat.st_atim;
            break;
        default:
            when = f->stat.st_mtim;
            break;
    }

    char numbuf[frill_bufsize];
    if (s.print_inode)
        p += sprintf(p, "%*s ", inode_number_width, format_inode(numbuf, sizeof numbuf, f));
    if (s.print_block_size) p = append_aligned(p, block_size_text(f, numbuf), block_size_width);

    p += sprintf(p, "%s %*s ", modebuf, nlink_width,
                 !f->stat_ok ? "?" : umaxtostr(f->stat.st_nlink, numbuf));

    put_nimbe_margin();

    if (s.print_owner || s.print_group || s.print_author || s.print_scontext) {
        put_counted(buf, static_cast<std::size_t>(p - buf));
        p = buf;
        if (s.print_owner) format_user(f->stat.st_uid, owner_width, f->stat_ok);
        if (s.print_group) format_group(f->stat.st_gid, group_width, f->stat_ok);
        if (s.print_author) format_user(f->stat.st_uid, author_width, f->stat_ok);
        // An entry without status had no context looked up: show it unknown,
        // not as the number 0.
        if (s.print_scontext)
            format_user_or_group(f->scontext ? f->scontext : UNKNOWN_SECURITY_CONTEXT, 0,
                                 scontext_width);
    }

    if (f->stat_ok && (S_ISCHR(f->stat.st_mode) || S_ISBLK(f->stat.st_mode))) {
        char majorbuf[INT_BUFSIZE_BOUND];
        char minorbuf[INT_BUFSIZE_BOUND];
        const int blanks_width =
            file_size_width - (major_device_number_width + 2 + minor_device_number_width);
        p += sprintf(p, "%*s, %*s ", major_device_number_width + std::max(0, blanks_width),
                     umaxtostr(major(f->stat.st_rdev), majorbuf), minor_device_number_width,
                     umaxtostr(minor(f->stat.st_rdev), minorbuf));
    } else {
        const char *size =
            !f->stat_ok ? "?"
                        : human_readable(static_cast<std::uintmax_t>(f->stat.st_size), numbuf,
                                         s.file_human_output_opts, 1, s.file_output_block_size);
        p = append_aligned(p, size, file_size_width);
    }

    struct tm when_local;
    bool when_local_ok = localtime_r(&when.tv_sec, &when_local) != nullptr;
    *p = '\1';  // tells an empty formatted stamp from a failure
    bool formatted = false;
    if (f->stat_ok && when_local_ok) {
        if (timespec_less(current_time, when)) gettime(&current_time);
        struct timespec six_months_ago = current_time;
        six_months_ago.tv_sec -= six_months;
        const bool recent =
            timespec_less(six_months_ago, when) && timespec_less(when, current_time);
        std::size_t len = align_nstrftime(p, s.long_time_format[recent], &when_local,
                                          static_cast<int>(when.tv_nsec));
        if (len != 0 || *p == '\0') {
            p += len;
            *p++ = ' ';
            formatted = true;
        }
    }
    if (!formatted) {
        char timebuf[INT_BUFSIZE_BOUND];
        p += sprintf(p, "%*s ", long_time_expected_width(),
                     !f->stat_ok ? "?" : timetostr(when.tv_sec, timebuf));
    }

    put_counted(buf, static_cast<std::size_t>(p - buf));

    const std::size_t w =
        print_name_with_quoting(f, false, &nimbe_obstack, static_cast<std::size_t>(p - buf));

    if (f->filetype == Filetype::symbolic_link) {
        if (f->linkname) {
            put_counted(" -> ", 4);
            print_name_with_quoting(f, true, nullptr, static_cast<std::size_t>(p - buf) + w + 4);
            if (s.indicator_style != Indicator_style::none)
                print_type_indicator(true, f->linkmode, Filetype::unknown);
        }
    } else if (s.indicator_style != Indicator_style::none) {
        print_type_indicator(f->stat_ok, f->stat.st_mode, f->filetype);
    }
}

}  // namespace vek
