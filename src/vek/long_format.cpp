#include "long_format.h"

#include <langinfo.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "colour.h"
#include "digit_pairs.h"
#include "entry_table.h"
#include "filemode.h"
#include "gettime.h"
#include "human.h"
#include "hyperlink.h"
#include "icons.h"
#include "imaxtostr.h"
#include "line_end.h"
#include "listing.h"
#include "local_time_cache.h"
#include "mbsalign.h"
#include "mbswidth.h"
#include "names.h"
#include "ordered_waves.h"
#include "output.h"
#include "positions.h"
#include "settings.h"
#include "strftime.h"
#include "tuning.h"
#include "umaxtostr.h"
#include "widths.h"
#include "workers.h"
#include "xalloc_die.h"

namespace vek {

namespace {

constexpr std::size_t MAX_MON_WIDTH = 5;
// Room for the longest month name of any locale, after alignment.
constexpr std::size_t ABMON_BUFSIZE = 161;
// The aligned names as pieces of a time format: each '%' doubled, so that a
// name prints as itself.
char abmon[12][2 * ABMON_BUFSIZE - 1];
std::size_t required_mon_width;

// The longest time stamp, and its NUL.
constexpr std::size_t TIME_BUFSIZE = 1001;

// Half a mean Gregorian year, in seconds.
constexpr time_t six_months = 31556952 / 2;

bool timespec_less(const struct timespec &a, const struct timespec &b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

bool timespec_equal(const struct timespec &a, const struct timespec &b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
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

// FMT with its first month conversion replaced by the padded name of month
// MON, or null when the names are not in use or FMT has no such conversion.
// Made once for each of the two long-format formats and each month.
const char *month_format(const char *fmt, int mon) {
    struct Formats {
        const char *fmt = nullptr;
        std::string month[12];
        bool made[12] = {};
    };
    // Per thread, made on first use and kept until the process ends: the C
    // library registers the destructor of a thread_local object, and aborts
    // when that registration runs out of memory.
    thread_local Formats *formats = nullptr;
    if (!formats) formats = new Formats[2];
    const char *pb;
    if (!required_mon_width || strlen(fmt) > 101 || !(pb = find_month_conversion(fmt)))
        return nullptr;
    Formats *f = formats[0].fmt == fmt || !formats[0].fmt ? &formats[0] : &formats[1];
    if (f->fmt != fmt) {
        *f = Formats{};
        f->fmt = fmt;
    }
    if (!f->made[mon]) {
        f->month[mon] = std::string(fmt, pb) + abmon[mon] + (pb + 2);
        f->made[mon] = true;
    }
    return f->month[mon].c_str();
}

// Formats a stamp into BUF (TIME_BUFSIZE bytes) with the month names padded
// to one width, so that the time column lines up in every locale.
std::size_t align_nstrftime(char *buf, const char *fmt, const struct tm *tm, int ns) {
    if (const char *with_month = month_format(fmt, tm->tm_mon)) fmt = with_month;
    return nstrftime(buf, TIME_BUFSIZE, fmt, tm, 0, ns);
}

// The width of a formatted stamp, which a stamp that cannot be formatted
// is aligned to.
int long_time_expected_width() {
    time_t epoch = 0;
    struct tm tm;
    char buf[TIME_BUFSIZE];
    if (localtime_r(&epoch, &tm)) {
        const std::size_t len = align_nstrftime(buf, settings.long_time_format[0], &tm, 0);
        if (len != 0) return std::max(0, mbsnwidth(buf, len, 0));
    }
    return 0;
}

// The texts of relative time stamps ("5 minutes ago", "in 3 days"), each
// looked up in the catalogue once, on the main thread, before the lines
// that show them are written, and read by whatever writes them.
class Relative_times {
  public:
    // The key of the stamp WHEN seen at NOW: its unit, count and direction.
    static std::uint64_t key(const struct timespec &now, const struct timespec &when);
    // Makes the text of KEY, unless it is made.
    void note(std::uint64_t key);
    // The text of a key noted before, and its display width.
    const std::pair<std::string, int> &text(std::uint64_t key) const {
        const std::size_t slot = slot_of(key);
        return slot < dense_size ? *dense_[slot] : texts_.find(key)->second;
    }
    int widest() const { return widest_; }

  private:
    // Counts below 64 of each unit and direction, which nearly every stamp
    // has, are found by their slot; the nodes of the map stay where they are.
    static constexpr std::size_t dense_size = 16 * 64;
    static std::size_t slot_of(std::uint64_t key) {
        const std::uint64_t n = key >> 4;
        return n < 64 ? static_cast<std::size_t>((key & 0xF) << 6 | n) : dense_size;
    }
    std::unordered_map<std::uint64_t, std::pair<std::string, int>> texts_;
    const std::pair<std::string, int> *dense_[dense_size] = {};
    int widest_ = 0;
};

// The units of relative stamps, largest first, and the key of "now".
constexpr std::uint64_t relative_units[] = {365 * 86400, 30 * 86400, 7 * 86400, 86400, 3600, 60, 1};
constexpr std::uint64_t relative_now_key = 0xF;

std::uint64_t Relative_times::key(const struct timespec &now, const struct timespec &when) {
    // The distance as whole seconds and nanoseconds, without overflow.
    __int128 secs = static_cast<__int128>(now.tv_sec) - when.tv_sec;
    long nsec = now.tv_nsec - when.tv_nsec;
    if (nsec < 0) {
        secs--;
        nsec += 1000000000;
    }
    const bool future = secs < 0;
    if (future) secs = nsec > 0 ? -secs - 1 : -secs;
    if (secs == 0) return relative_now_key;
    const std::uint64_t whole = secs > std::numeric_limits<std::uint64_t>::max()
                                    ? std::numeric_limits<std::uint64_t>::max()
                                    : static_cast<std::uint64_t>(secs);
    std::uint64_t unit = 0;
    while (whole < relative_units[unit])
        unit++;
    return (whole / relative_units[unit]) << 4 | unit << 1 | static_cast<std::uint64_t>(future);
}

void Relative_times::note(std::uint64_t key) {
    const std::size_t slot = slot_of(key);
    if (slot < dense_size ? dense_[slot] != nullptr : texts_.count(key) != 0) return;
    // clang-format off
    static const char *const forms[][4] = {
        {NP_("%ju year ago", "%ju years ago"), NP_("in %ju year", "in %ju years")},
        {NP_("%ju month ago", "%ju months ago"), NP_("in %ju month", "in %ju months")},
        {NP_("%ju week ago", "%ju weeks ago"), NP_("in %ju week", "in %ju weeks")},
        {NP_("%ju day ago", "%ju days ago"), NP_("in %ju day", "in %ju days")},
        {NP_("%ju hour ago", "%ju hours ago"), NP_("in %ju hour", "in %ju hours")},
        {NP_("%ju minute ago", "%ju minutes ago"), NP_("in %ju minute", "in %ju minutes")},
        {NP_("%ju second ago", "%ju seconds ago"), NP_("in %ju second", "in %ju seconds")},
    };
    // clang-format on
    std::string text;
    if (key == relative_now_key) {
        // TRANSLATORS: a time stamp less than a second away, in a long listing.
        text = translate("now");
    } else {
        const std::uint64_t n = key >> 4;
        const char *const *unit = forms[key >> 1 & 7];
        const std::size_t dir = (key & 1) * 2;
        // The plural forms are marked in the table and looked up here.
        const char *fmt = translate_plural(unit[dir], unit[dir + 1], static_cast<unsigned long>(n));
        char buf[256];
        const int len = snprintf(buf, sizeof buf, fmt, static_cast<std::uintmax_t>(n));
        if (len > 0) text.assign(buf, std::min(sizeof buf - 1, static_cast<std::size_t>(len)));
    }
    const int width = std::max(0, ostra_mbswidth(text.c_str(), 0));
    widest_ = std::max(widest_, width);
    const auto made = texts_.emplace(key, std::pair<std::string, int>(std::move(text), width));
    if (slot < dense_size) dense_[slot] = &made.first->second;
}

// What every long line of a table reads beside its entry, made on the main
// thread before any line is written and const while they are.
struct Line_context {
    const Column_widths &widths;
    const Id_names &id_names;
    int time_width;               // of a stamp shown as a number of seconds
    const Link_directory &links;  // of the listed directory
    const Entry_table *git;       // with the git column, the table its states are in
    // The optional columns: the width of the permissions (the header's may
    // be wider), the width stamps are padded to (0: none), and the relative
    // texts of the stamps against the clock RELATIVE_NOW, when shown so.
    int mode_width = 0;
    int stamp_width = 0;
    const Relative_times *relative = nullptr;
    struct timespec relative_now = {};
    int git_width = 2;  // the git column's, its header's word being wider
};

const Entry_table *git_table(const Entry_table &t) {
    return t.keeps_git_states ? &t : nullptr;
}

// The width of a stamp shown as seconds, made on first use (the main
// thread's, before any job formats a line).
int time_width() {
    static const int width = long_time_expected_width();
    return width;
}

// The text of one long line up to the name, gathered so that it reaches
// its sink in one write: written out whenever it would overflow, so no
// column can run past the buffer.
class Line {
  public:
    explicit Line(Text_sink &out) : out_(out) {}
    Line(const Line &) = delete;
    Line &operator=(const Line &) = delete;

    // Room enough for every column but the names and the time stamp
    // several times over; a time stamp is formatted in place only when its
    // largest size fits, else the line is written out first.
    static constexpr std::size_t size = 8 * 1024;

    std::size_t length() const { return written_ + len_; }

    __attribute__((always_inline)) void put(std::string_view text) {
        if (size - len_ < text.size()) {
            flush();
            if (size < text.size()) {
                out_.put(text);
                written_ += text.size();
                return;
            }
        }
        memcpy(buf_ + len_, text.data(), text.size());
        len_ += text.size();
    }
    __attribute__((always_inline)) void put(char c) {
        if (len_ == size) flush();
        buf_[len_++] = c;
    }
    // The display width of what was gathered and not yet written out.
    int gathered_width() const { return std::max(0, mbsnwidth(buf_, len_, 0)); }
    __attribute__((always_inline)) void put_spaces(long n) {
        if (n <= 0) return;
        const auto count = static_cast<std::size_t>(n);
        if (size - len_ < count) {
            flush();
            if (size < count) {
                for (std::size_t i = 0; i < count; i++)
                    out_.put(' ');
                written_ += count;
                return;
            }
        }
        memset(buf_ + len_, ' ', count);
        len_ += count;
    }
    // TEXT right-aligned by display width in WIDTH columns, and a space.
    void put_right_aligned(const char *text, int text_width, int width) {
        put_spaces(static_cast<long>(width) - text_width);
        put(text);
        put(' ');
    }
    // TEXT right-aligned by bytes in WIDTH columns, and a space.
    void put_right_aligned_bytes(std::string_view text, int width) {
        put_spaces(static_cast<long>(width) - static_cast<long>(text.size()));
        put(text);
        put(' ');
    }

    // V's decimal digits right-aligned in WIDTH columns, and a space, made
    // in place two digits at a time.
    __attribute__((always_inline)) void put_decimal(std::uintmax_t v, int width) {
        char digits[INT_BUFSIZE_BOUND];
        char *const end = digits + sizeof digits;
        char *p = end;
        while (v >= 100) {
            p -= 2;
            memcpy(p, digit_pairs + v % 100 * 2, 2);
            v /= 100;
        }
        if (v >= 10) {
            p -= 2;
            memcpy(p, digit_pairs + v * 2, 2);
        } else {
            *--p = static_cast<char>('0' + v);
        }
        const auto n = static_cast<std::size_t>(end - p);
        const std::size_t pad =
            static_cast<std::size_t>(width) > n ? static_cast<std::size_t>(width) - n : 0;
        if (pad + n + 1 > size) {
            put_right_aligned_bytes(std::string_view(p, n), width);
            return;
        }
        char *out = reserve(pad + n + 1);
        memset(out, ' ', pad);
        memcpy(out + pad, p, n);
        out[pad + n] = ' ';
        commit(pad + n + 1);
    }

    // Room for at least N bytes, at the end of the gathered text.
    char *reserve(std::size_t n) {
        if (size - len_ < n) flush();
        return buf_ + len_;
    }
    void commit(std::size_t n) { len_ += n; }

    void flush() {
        out_.put(buf_, len_);
        written_ += len_;
        len_ = 0;
    }

  private:
    Text_sink &out_;
    // One buffer for each thread that formats lines, found once a line.
    static thread_local char thread_buffer[size];
    char *const buf_ = thread_buffer;
    std::size_t len_ = 0;
    std::size_t written_ = 0;
};
thread_local char Line::thread_buffer[Line::size];

// The name column of an owner, group, author or context: NAME left-aligned
// in WIDTH columns (NAME_WIDTH being its own), or else ID right-aligned, and
// a space.
void format_user_or_group(Line &line, std::string_view name, bool named, int name_width,
                          unsigned long id, int width) {
    if (named) {
        line.put(name);
        line.put_spaces(static_cast<long>(width) - name_width);
        line.put(' ');
    } else {
        line.put_decimal(id, width);
    }
}

void format_id(Line &line, Id_column column, unsigned long id, int width) {
    format_user_or_group(line, column.name ? std::string_view(column.name, column.length) : "",
                         column.name != nullptr, column.width, id, width);
}

// The four octal digits of the mode, or "?", in WIDTH columns.
void put_octal_mode(Line &line, const fileinfo *f, int width) {
    char octal[5] = "?";
    if (f->stat_ok) {
        const mode_t mode = f->stat->st_mode;
        for (int i = 0; i < 4; i++)
            octal[i] = static_cast<char>('0' + (mode >> (9 - 3 * i) & 7));
        octal[4] = '\0';
    }
    line.put_right_aligned_bytes(octal, width);
}

// The permission string, with the ACL marker column when some entry has one
// and the extended-attribute marker column when some entry has that, padded
// to WIDTH columns.
void put_mode(Line &line, const Column_widths &w, const fileinfo *f, int width) {
    char modebuf[13];
    if (f->stat_ok) {
        // Entries share a few modes: each thread keeps the last string made.
        thread_local struct {
            mode_t mode = static_cast<mode_t>(-1);
            char text[12];
        } last;
        const mode_t mode = f->stat->st_mode;
        if (last.mode != mode) {
            strmode(mode, last.text);
            last.mode = mode;
        }
        memcpy(modebuf, last.text, 12);
    } else {
        modebuf[0] = filetype_letter[static_cast<int>(f->filetype)];
        memset(modebuf + 1, '?', 10);
        modebuf[11] = '\0';
    }
    std::size_t len = 11;
    if (!w.any_has_acl)
        len = 10;
    else if (f->acl_type == Acl_type::ACL_T_SELINUX_ONLY)
        modebuf[10] = '.';
    else if (f->acl_type == Acl_type::ACL_T_YES)
        modebuf[10] = '+';
    if (w.any_has_xattrs) modebuf[len++] = f->stat->xattrs() ? '@' : ' ';
    line.put(std::string_view(modebuf, len));
    line.put_spaces(static_cast<long>(width) - static_cast<long>(len));
    line.put(' ');
}

// Inode, allocated size, octal mode, permissions and link count.
void put_number_columns(Line &line, const Line_context &c, const fileinfo *f) {
    const Settings &s = settings;
    const Column_widths &w = c.widths;
    char numbuf[frill_bufsize];
    if (s.print_inode)
        line.put_right_aligned_bytes(format_inode(numbuf, sizeof numbuf, f), w.inode_number_width);
    if (s.print_block_size) {
        const char *blocks = block_size_text(f, numbuf);
        line.put_right_aligned(blocks,
                               f->stat_ok ? human_text_width(blocks, s.human_output_opts) : 1,
                               w.block_size_width);
    }
    if (s.print_octal_mode) put_octal_mode(line, f, w.octal_mode_width);
    put_mode(line, w, f, c.mode_width);
    if (f->stat_ok)
        line.put_decimal(f->stat->st_nlink, w.nlink_width);
    else
        line.put_right_aligned_bytes("?", w.nlink_width);
}

// Owner, group, author and context; false when none is shown.
bool put_name_columns(Line &line, const Line_context &c, const fileinfo *f) {
    const Settings &s = settings;
    const Column_widths &w = c.widths;
    const uid_t uid = f->stat->st_uid;
    const gid_t gid = f->stat->st_gid;
    // Without status there is no id to name.
    const Id_column unknown = {"?", 1, 1};
    const auto owner = [&] { return f->stat_ok ? c.id_names.user(uid) : unknown; };
    if (s.print_owner) format_id(line, owner(), uid, w.owner_width);
    if (s.print_group)
        format_id(line, f->stat_ok ? c.id_names.group(gid) : unknown, gid, w.group_width);
    if (s.print_author) format_id(line, owner(), uid, w.author_width);
    if (s.print_scontext) format_user_or_group(line, f->scontext, true, 1, 0, w.scontext_width);
    return s.print_owner || s.print_group || s.print_author || s.print_scontext;
}

// The size, or a device's major and minor numbers.
void put_size_or_device(Line &line, const Column_widths &w, const fileinfo *f) {
    const Settings &s = settings;
    const file_status &st = *f->stat;
    if (f->stat_ok && (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))) {
        char majorbuf[INT_BUFSIZE_BOUND];
        char minorbuf[INT_BUFSIZE_BOUND];
        const int blanks_width =
            w.file_size_width - (w.major_device_number_width + 2 + w.minor_device_number_width);
        const char *major_text = umaxtostr(major(st.rdev()), majorbuf);
        line.put_spaces(static_cast<long>(w.major_device_number_width + std::max(0, blanks_width)) -
                        static_cast<long>(strlen(major_text)));
        line.put(major_text);
        line.put(", ");
        line.put_right_aligned_bytes(umaxtostr(minor(st.rdev()), minorbuf),
                                     w.minor_device_number_width);
    } else if (f->stat_ok && s.file_human_output_opts == 0 && s.file_output_block_size == 1) {
        // A count of bytes: its digits alone, as human_readable makes them.
        line.put_decimal(static_cast<std::uintmax_t>(st.st_size), w.file_size_width);
    } else {
        char numbuf[LONGEST_HUMAN_READABLE + 1];
        const char *size =
            !f->stat_ok ? "?"
                        : human_readable(static_cast<std::uintmax_t>(st.st_size), numbuf,
                                         s.file_human_output_opts, 1, s.file_output_block_size);
        line.put_right_aligned(size,
                               f->stat_ok ? human_text_width(size, s.file_human_output_opts) : 1,
                               w.file_size_width);
    }
}

// The time stamp in the recent or the old format, or as a number of
// seconds when it cannot be formatted.
// How much of the broken-down time a time format's text depends on: the
// date, the minute or the second, or more (the zone, the nanoseconds, the
// locale's own layouts, alternative forms).
enum class Stamp_detail { date, minute, second, all };

Stamp_detail detail_of(const char *fmt) {
    Stamp_detail detail = Stamp_detail::date;
    for (const char *p = fmt; (p = strchr(p, '%'));) {
        ++p;
        while (*p && strchr("_-0^#", *p))
            ++p;
        while (*p >= '0' && *p <= '9')
            ++p;
        if (*p == '\0') return Stamp_detail::all;
        const char c = *p++;
        if (strchr("aAbBhCdeFGgjmuUVwWyYD%nt", c)) continue;
        if (strchr("HIklMpPR", c))
            detail = std::max(detail, Stamp_detail::minute);
        else if (strchr("ST", c))
            detail = std::max(detail, Stamp_detail::second);
        else
            return Stamp_detail::all;
    }
    return detail;
}

// Time stamps already formatted, by the part of the broken-down time their
// format reads: files of one day share their text in the old format.
// Bounded: it starts afresh once it holds many texts.
class Stamp_cache {
  public:
    // The text for TM in format WHICH (0 old, 1 recent), or null.
    const std::string *find(int which, const char *fmt, const struct tm &tm) {
        if (!key(which, fmt, tm)) return nullptr;
        const auto it = texts_.find(key_);
        return it == texts_.end() ? nullptr : &it->second;
    }
    // Keeps TEXT for the key find just failed on.
    void keep(const char *text, std::size_t len) {
        if (!keyed_) return;
        if (texts_.size() >= 1 << 16) texts_.clear();
        texts_.emplace(key_, std::string(text, len));
    }

  private:
    bool key(int which, const char *fmt, const struct tm &tm) {
        if (formats_[which] != fmt) {
            formats_[which] = fmt;
            details_[which] = detail_of(fmt);
        }
        const Stamp_detail d = details_[which];
        keyed_ = d != Stamp_detail::all;
        if (!keyed_) return false;
        std::uint64_t k = static_cast<std::uint32_t>(tm.tm_year);
        k = k << 9 | static_cast<unsigned>(tm.tm_yday);
        k = k << 5 | (d >= Stamp_detail::minute ? static_cast<unsigned>(tm.tm_hour) : 0);
        k = k << 6 | (d >= Stamp_detail::minute ? static_cast<unsigned>(tm.tm_min) : 0);
        k = k << 6 | (d >= Stamp_detail::second ? static_cast<unsigned>(tm.tm_sec) : 0);
        key_ = k << 1 | static_cast<unsigned>(which);
        return true;
    }

    const char *formats_[2] = {};
    Stamp_detail details_[2] = {};
    bool keyed_ = false;
    std::uint64_t key_ = 0;
    std::unordered_map<std::uint64_t, std::string> texts_;
};

// Reads the clock again when F's time stamp lies after NOW, the clock as
// last read: stamps after it are not recent, whatever the clock says.
void catch_up(bool stat_ok, const struct timespec &when, struct timespec *now) {
    struct tm when_local;
    if (stat_ok && timespec_less(*now, when) && localtime_r(&when.tv_sec, &when_local))
        gettime(now);
}

// The stamps' local times, converted on the main thread only (localtime_r
// takes a lock, which jobs would queue on). Kept until the process ends.
Local_time_cache &local_times() {
    static Local_time_cache *const cache = new Local_time_cache;
    return *cache;
}

// F's time stamp in local time, into *WHEN_LOCAL; false when it has none
// or it cannot be converted.
bool local_stamp(const fileinfo *f, struct tm *when_local) {
    return f->stat_ok && local_times().convert(f->stat->stamp_sec, when_local);
}

// The time stamp in the recent or the old format, or as a number of
// seconds when it cannot be formatted; NOW is the clock as last read, and
// WHEN_LOCAL the stamp in local time (null when local_stamp failed).
void put_time_stamp(Line &line, const Line_context &c, const fileinfo *f,
                    const struct timespec &now, const struct tm *when_local_ptr) {
    if (c.relative) {
        if (!f->stat_ok) {
            line.put('?');
            line.put_spaces(static_cast<long>(c.stamp_width) - 1);
        } else {
            const auto &text =
                c.relative->text(Relative_times::key(c.relative_now, f->stat->stamp()));
            line.put(text.first);
            line.put_spaces(static_cast<long>(c.stamp_width) - text.second);
        }
        line.put(' ');
        return;
    }
    // Made on first use and kept, as the month formats are.
    thread_local Stamp_cache *cache_of_thread = nullptr;
    if (!cache_of_thread) cache_of_thread = new Stamp_cache;
    Stamp_cache &cache = *cache_of_thread;
    const struct timespec when = f->stat->stamp();
    if (when_local_ptr) {
        const struct tm &when_local = *when_local_ptr;
        struct timespec six_months_ago = now;
        six_months_ago.tv_sec -= six_months;
        const bool recent = timespec_less(six_months_ago, when) && timespec_less(when, now);
        const char *fmt = settings.long_time_format[recent];
        if (const std::string *text = cache.find(recent, fmt, when_local)) {
            line.put(*text);
            if (c.stamp_width)
                line.put_spaces(c.stamp_width - mbsnwidth(text->data(), text->size(), 0));
            line.put(' ');
            return;
        }
        char *p = line.reserve(TIME_BUFSIZE + 1);
        *p = '\1';  // tells an empty formatted stamp from a failure
        const std::size_t len =
            align_nstrftime(p, fmt, &when_local, static_cast<int>(when.tv_nsec));
        if (len != 0 || *p == '\0') {
            cache.keep(p, len);
            line.commit(len);
            if (c.stamp_width) line.put_spaces(c.stamp_width - mbsnwidth(p, len, 0));
            line.put(' ');
            return;
        }
    }
    char timebuf[INT_BUFSIZE_BOUND];
    line.put_right_aligned_bytes(!f->stat_ok ? "?" : timetostr(when.tv_sec, timebuf), c.time_width);
}

// How a line's name, and a link's target, are written: on the main thread
// with colour, positions and signals, to standard output; in a job plainly,
// into the job's buffer (only listings without colour and positions are
// formatted so).
struct Names_on_main_thread {
    static std::size_t put(Text_sink &, const Line_context &c, const fileinfo *f, bool target,
                           std::size_t start_col) {
        return print_name_with_quoting(c.links, f, target, target ? nullptr : &nimbe_obstack,
                                       start_col);
    }
};
struct Names_in_job {
    static std::size_t put(Text_sink &out, const Line_context &c, const fileinfo *f, bool target,
                           std::size_t) {
        const char *name = target ? f->stat->linkname() : f->name;
        const std::size_t icon = target ? 0 : put_icon(out, f);
        const bool link =
            settings.print_hyperlink && !target && start_entry_link(out, c.links, name);
        const std::size_t len = quote_name(&out, name, &settings.filename_quoting_options, nullptr);
        if (link) end_link(out);
        return icon + len;
    }
};

// The name, and a link's target or the type indicator.
template <typename Names>
void put_name_and_target(Text_sink &out, const Line_context &c, std::size_t start_col,
                         const fileinfo *f) {
    const Settings &s = settings;
    const std::size_t w = Names::put(out, c, f, false, start_col);
    if (f->filetype == Filetype::symbolic_link) {
        if (f->stat->linkname()) {
            out.put(" -> ", 4);
            Names::put(out, c, f, true, start_col + w + 4);
            if (s.indicator_style != Indicator_style::none)
                print_type_indicator(out, true, f->linkmode(), Filetype::unknown);
        }
    } else if (s.indicator_style != Indicator_style::none) {
        print_type_indicator(out, f->stat_ok, f->stat->st_mode, f->filetype);
    }
}

// Below an entry's line, a line for each of its extended attributes,
// "NAME (len N)", indented by INDENT columns to stand under the name.
void put_xattr_lines(Text_sink &out, const Xattr_list &xattrs, int indent) {
    for (std::size_t i = 0; i < xattrs.count; i++) {
        out.put(line_end());
        for (int k = 0; k < indent; k++)
            out.put(' ');
        quote_name(&out, xattrs.items[i].name, &settings.filename_quoting_options, nullptr);
        char buf[INT_BUFSIZE_BOUND];
        out.put(" (len ");
        out.put(umaxtostr(xattrs.items[i].size, buf));
        out.put(')');
    }
}

}  // namespace

const char *format_inode(char *buf, std::size_t buflen, const fileinfo *f) {
    (void)buflen;
    return f->stat_ok && f->stat->ino() != 0 ? umaxtostr(f->stat->ino(), buf) : "?";
}

const char *block_size_text(const fileinfo *f, char *buf) {
    if (!f->stat_ok) return "?";
    return human_readable(static_cast<std::uintmax_t>(f->stat->blocks()), buf,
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
            errno = 0;
            std::size_t req = mbsalign(abbr, aligned, ABMON_BUFSIZE, &width, MBS_ALIGN_LEFT, 0);
            // Names that cannot be aligned are reported; a lack of memory is
            // not theirs.
            if (req == SIZE_MAX && errno == ENOMEM) xalloc_die();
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

namespace {

// F's line, with NOW the clock as last read and WHEN_LOCAL F's stamp in
// local time (null when local_stamp failed); a tree's branches, DRAWING,
// DRAWING_WIDTH columns wide, come before the name.
template <typename Names>
void put_long_line(Text_sink &out, const Line_context &c, const fileinfo *f,
                   const struct timespec &now, const struct tm *when_local,
                   std::string_view drawing = {}, std::size_t drawing_width = 0) {
    Line line(out);
    if (settings.nimbe) line.put("  ");
    // The column the name starts in, as the clear-to-end-of-line rule of
    // coloured names reckons it: from after the name columns when there
    // are any, else from after the margin.
    std::size_t start = line.length();
    put_number_columns(line, c, f);
    if (put_name_columns(line, c, f)) start = line.length();
    put_size_or_device(line, c.widths, f);
    put_time_stamp(line, c, f, now, when_local);
    if (c.git) {
        line.put(std::string_view(c.git->git_state_of(f).xy, 2));
        line.put_spaces(c.git_width - 1);
    }
    if (!drawing.empty()) line.put(drawing);
    const int indent = f->stat->xattrs() ? line.gathered_width() : 0;
    line.flush();
    put_name_and_target<Names>(out, c, line.length() - drawing.size() + drawing_width - start, f);
    if (const Xattr_list *xattrs = f->stat->xattrs()) put_xattr_lines(out, *xattrs, indent);
}

// The records of the entries lie in memory in the order they were read,
// not as they are listed: each line's would be waited for. Fetched for
// the lines a little ahead instead, in two steps, the entry and then what
// it points to: its status and its name. Inlined where it is called: as a
// function of its own, having no effect, its calls would be left out.
constexpr std::size_t prefetch_distance = tuning::prefetch_step;
template <typename Entry>
__attribute__((always_inline)) inline void prefetch_line(Entry entry, std::size_t i,
                                                         std::size_t n) {
    if (i + 2 * prefetch_distance < n) __builtin_prefetch(entry(i + 2 * prefetch_distance));
    if (i + prefetch_distance < n) {
        const fileinfo *f = entry(i + prefetch_distance);
        const char *status = reinterpret_cast<const char *>(f->stat);
        __builtin_prefetch(status);
        __builtin_prefetch(status + sizeof *f->stat - 1);
        __builtin_prefetch(f->name);
    }
}

// F's line, written on the main thread as the clock CURRENT_TIME moves line
// by line.
void print_long_format(const Line_context &c, const fileinfo *f, struct timespec &current_time,
                       std::string_view drawing = {}, std::size_t drawing_width = 0) {
    // Relative stamps are reckoned from one clock and need no local time.
    if (c.relative) {
        put_long_line<Names_on_main_thread>(Text_sink::standard_output(), c, f, current_time,
                                            nullptr, drawing, drawing_width);
        return;
    }
    catch_up(f->stat_ok, f->stat->stamp(), &current_time);
    struct tm when_local;
    put_long_line<Names_on_main_thread>(Text_sink::standard_output(), c, f, current_time,
                                        local_stamp(f, &when_local) ? &when_local : nullptr,
                                        drawing, drawing_width);
}

bool uses_line_pipeline(std::size_t n) {
    const Settings &s = settings;
    return n >= tuning::line_pipeline_threshold && s.threads >= tuning::line_pipeline_threads &&
           !s.print_with_color && !s.nimbe && workers().size() >= tuning::line_pipeline_threads;
}

// The long lines of a big table or tree, LINES, formatted in jobs a wave at
// a time:
//
//   wave k+2:  gather   (workers: copy the entries' stamps)
//   wave k+1:  convert  (main: stamps to local time, moving the clock)
//   wave k:    format   (workers: the lines' texts into the wave's buffers)
//   wave k-1:  write    (main: the texts, in order)
//
// The four steps of four waves overlap: while the workers format wave k
// and gather wave k+2, the main thread converts wave k+1 (localtime_r
// takes a lock that the workers would queue on) and writes wave k-1.
template <typename Lines>
class Line_pipeline {
  public:
    Line_pipeline(const Lines &lines, bool relative, struct timespec &current_time)
        : lines_(lines),
          current_time_(current_time),
          relative_(relative),
          n_(lines.size()),
          tasks_((n_ + tuning::lines_per_task - 1) / tuning::lines_per_task),
          tasks_per_wave_(2 * workers().size()),
          waves_((tasks_ + tasks_per_wave_ - 1) / tasks_per_wave_) {}

    void run() {
        Ordered_waves w;
        w.waves = waves_;
        w.tasks_of = [this](std::size_t wave) { return tasks_of(wave); };
        w.prepare = [this](std::size_t wave) {
            // Relative stamps are reckoned from one clock: no local time, so
            // nothing is gathered for it.
            if (relative_) {
                size_stamps(wave);
                hold_clock(stamps_of(wave), current_time_);
                return;
            }
            if (wave == 0) {
                settle(workers().run(tasks_of(0), gather(0)));
                if (waves_ > 1) settle(workers().run(tasks_of(1), gather(1)));
            }
            convert(stamps_of(wave), current_time_);
        };
        w.format = [this](std::size_t wave, std::size_t k, std::string &text) {
            format(wave, k, text);
        };
        // The gathering of the wave after next rides with each wave's job.
        w.side_tasks = [this](std::size_t wave) {
            const std::size_t n = relative_ ? 0 : tasks_of(wave + 2);
            if (n) size_stamps(wave + 2);
            return n;
        };
        w.side_task = [this](std::size_t wave, std::size_t k) { gather_task(wave + 2, k); };
        write_in_ordered_waves(w);
    }

  private:
    // The stamps of a wave of lines: gathered from the entries in a job,
    // then turned into local time on the main thread.
    struct Stamps {
        struct Stamp {
            union {
                struct timespec when;  // gathered
                struct tm tm;          // converted
            };
            bool ok;  // there is a stamp, then it could be converted
        };
        std::size_t first;  // the first entry of the wave
        struct timespec first_clock;
        std::vector<std::pair<std::size_t, struct timespec>> clock_moves;
        std::vector<Stamp> stamps;
    };

    std::size_t tasks_of(std::size_t wave) const {
        return wave < waves_ ? std::min(tasks_per_wave_, tasks_ - wave * tasks_per_wave_) : 0;
    }
    Stamps &stamps_of(std::size_t wave) { return stamps_[wave % 3]; }

    static void settle(const Worker_pool::Outcome &outcome) {
        if (!outcome.ok()) xalloc_die();
    }

    // Makes room for the stamps of WAVE, on the main thread before its
    // gathering starts.
    void size_stamps(std::size_t wave) {
        Stamps &w = stamps_of(wave);
        w.first = wave * tasks_per_wave_ * tuning::lines_per_task;
        w.stamps.resize(std::min(n_ - w.first, tasks_per_wave_ * tuning::lines_per_task));
    }

    // Gather: task K copying the stamps of its lines of WAVE.
    void gather_task(std::size_t wave, std::size_t k) {
        Stamps &w = stamps_of(wave);
        const std::size_t lo = k * tuning::lines_per_task;
        const std::size_t hi = std::min(w.stamps.size(), lo + tuning::lines_per_task);
        const auto entry = [this, &w](std::size_t i) { return lines_.file(w.first + i); };
        for (std::size_t i = lo; i < hi; i++) {
            prefetch_line(entry, i, hi);
            const fileinfo *f = entry(i);
            w.stamps[i].when = f->stat->stamp();
            w.stamps[i].ok = f->stat_ok;
        }
    }
    Worker_pool::Task gather(std::size_t wave) {
        size_stamps(wave);
        return [this, wave](std::size_t k) { gather_task(wave, k); };
    }

    // Convert: the gathered stamps of W, moving the clock CURRENT_TIME as
    // catch_up would for each line.
    static void convert(Stamps &w, struct timespec &current_time) {
        w.first_clock = current_time;
        w.clock_moves.clear();
        for (std::size_t i = 0; i < w.stamps.size(); i++) {
            typename Stamps::Stamp &stamp = w.stamps[i];
            if (!stamp.ok) continue;
            const struct timespec when = stamp.when;
            const struct timespec before = current_time;
            catch_up(true, when, &current_time);
            if (!timespec_equal(before, current_time))
                w.clock_moves.emplace_back(w.first + i, current_time);
            stamp.ok = local_times().convert(when.tv_sec, &stamp.tm) != nullptr;
        }
    }

    // For stamps shown relative to one clock: the wave's clock, unmoved.
    static void hold_clock(Stamps &w, const struct timespec &current_time) {
        w.first_clock = current_time;
        w.clock_moves.clear();
        for (typename Stamps::Stamp &stamp : w.stamps)
            stamp.ok = false;
    }

    // Format: task K writing its lines of WAVE into TEXT.
    void format(std::size_t wave, std::size_t k, std::string &text) {
        const Stamps &w = stamps_of(wave);
        const std::size_t lo = w.first + k * tuning::lines_per_task;
        const std::size_t hi = std::min(n_, lo + tuning::lines_per_task);
        // The clock for entry LO: the last move at or before it.
        auto move = std::upper_bound(w.clock_moves.begin(), w.clock_moves.end(), lo,
                                     [](std::size_t i, const auto &m) { return i < m.first; });
        struct timespec now = move == w.clock_moves.begin() ? w.first_clock : (move - 1)->second;
        Text_sink out(text);
        const auto entry = [this](std::size_t i) { return lines_.file(i); };
        for (std::size_t i = lo; i < hi; i++) {
            prefetch_line(entry, i, hi);
            for (; move != w.clock_moves.end() && move->first == i; ++move)
                now = move->second;
            const typename Stamps::Stamp &stamp = w.stamps[i - w.first];
            lines_.put(out, i, now, stamp.ok ? &stamp.tm : nullptr);
            out.put(line_end());
        }
    }

    const Lines &lines_;
    struct timespec &current_time_;
    const bool relative_;
    const std::size_t n_;
    const std::size_t tasks_;
    const std::size_t tasks_per_wave_;
    const std::size_t waves_;
    Stamps stamps_[3];
};

}  // namespace

namespace {

// A column's name in the header, and its display width.
struct Header_word {
    const char *text;
    int width;
};

Header_word header_word(const char *msgid) {
    const char *text = translate(msgid);
    return {text, std::max(0, ostra_mbswidth(text, 0))};
}

// The header's words of the columns shown, in their order, each with the
// width its column is widened to and whether it is a number (right-aligned).
struct Header_column {
    Header_word word;
    int *width;
    bool number;
};

// Widens the columns of W (and *MODE_WIDTH, *STAMP_WIDTH) to their header
// words, returned in order; STAMPS_WIDTH is the width of the stamps shown.
std::vector<Header_column> header_columns(Column_widths &w, int *mode_width, int *stamp_width,
                                          int *time_column_width, int stamps_width,
                                          int *git_width) {
    const Settings &s = settings;
    std::vector<Header_column> columns;
    const auto add = [&](bool shown, const char *msgid, int *width, bool number) {
        if (!shown) return;
        const Header_word word = header_word(msgid);
        *width = std::max(*width, word.width);
        columns.push_back({word, width, number});
    };
    // TRANSLATORS: the header line's names of the long listing's columns,
    // one or two words each.
    add(s.print_inode, N_("inode"), &w.inode_number_width, true);
    add(s.print_block_size, N_("blocks"), &w.block_size_width, true);
    add(s.print_octal_mode, N_("octal"), &w.octal_mode_width, true);
    add(true, N_("permissions"), mode_width, false);
    add(true, N_("links"), &w.nlink_width, true);
    add(s.print_owner, N_("owner"), &w.owner_width, false);
    add(s.print_group, N_("group"), &w.group_width, false);
    add(s.print_author, N_("author"), &w.author_width, false);
    add(s.print_scontext, N_("context"), &w.scontext_width, false);
    add(true, N_("size"), &w.file_size_width, true);
    const char *time_word = s.time_type == Time_type::time_atime   ? N_("accessed")
                            : s.time_type == Time_type::time_ctime ? N_("changed")
                                                                   : N_("modified");
    *time_column_width = stamps_width;
    add(true, time_word, time_column_width, false);
    // Stamps narrower than their header are padded to it.
    if (*time_column_width > stamps_width) *stamp_width = *time_column_width;
    add(git_width != nullptr, N_("git"), git_width, false);
    return columns;
}

// The header line: each column's name aligned as the column is.
void put_header(const std::vector<Header_column> &columns) {
    std::string text;
    if (settings.nimbe) text += "  ";
    for (const Header_column &c : columns) {
        const std::size_t pad = static_cast<std::size_t>(std::max(0, *c.width - c.word.width));
        if (c.number) text.append(pad, ' ');
        text += c.word.text;
        if (!c.number) text.append(pad, ' ');
        text += ' ';
    }
    text += translate(N_("name"));
    text += line_end();
    Text_sink::standard_output().put(text);
}

}  // namespace

namespace {

// What the long lines of some entries read beside them, made on the main
// thread before the first is written (with the header line, when asked).
struct Long_setup {
    Column_widths w;
    int mode_width = 0;
    int stamp_width = 0;
    int git_width = 2;
    // The width of a stamp shown as seconds, found on the main thread: a
    // tree's jobs make their lines' contexts from this setup.
    int time_width = 0;
    // On the heap: the listing runs in a small stack.
    std::unique_ptr<Relative_times> relative;
    struct timespec now = {};

    Line_context context(const Id_names &ids, const Link_directory &links,
                         const Entry_table *git) const {
        return {w,          ids,         time_width,     links, git,
                mode_width, stamp_width, relative.get(), now,   git_width};
    }
};

// The setup of the lines of the N entries ENTRY(0), ... ENTRY(N-1), lined up
// by WIDTHS; GIT says whether the git column is shown.
template <typename Entry>
Long_setup prepare_long_lines(const Column_widths &widths, std::size_t n, Entry entry, bool git) {
    const Settings &s = settings;
    Long_setup u;
    u.w = widths;
    u.mode_width = 10 + widths.any_has_acl + widths.any_has_xattrs;
    u.time_width = time_width();
    if (s.relative_times) {
        u.relative = std::make_unique<Relative_times>();
        gettime(&u.now);
        bool unknown = false;
        for (std::size_t i = 0; i < n; i++) {
            const fileinfo *f = entry(i);
            if (f->stat_ok)
                u.relative->note(Relative_times::key(u.now, f->stat->stamp()));
            else
                unknown = true;
        }
        u.stamp_width = std::max(u.relative->widest(), unknown ? 1 : 0);
    }
    if (s.print_header) {
        int time_column_width = 0;
        put_header(header_columns(u.w, &u.mode_width, &u.stamp_width, &time_column_width,
                                  s.relative_times ? u.stamp_width : u.time_width,
                                  git ? &u.git_width : nullptr));
    }
    return u;
}

// The lines of a table, as a job writes them.
struct Table_lines {
    const Entry_table &t;
    const Line_context &c;

    std::size_t size() const { return t.cwd_n_used; }
    const fileinfo *file(std::size_t i) const { return t.sorted_file[i]; }
    void put(Text_sink &out, std::size_t i, const struct timespec &now,
             const struct tm *when_local) const {
        put_long_line<Names_in_job>(out, c, t.sorted_file[i], now, when_local);
    }
};

// The lines of a tree, as a job writes them: each with the context of
// its directory's table.
struct Tree_lines {
    std::span<const Tree_line> lines;
    const Long_setup &u;

    std::size_t size() const { return lines.size(); }
    const fileinfo *file(std::size_t i) const { return lines[i].f; }
    void put(Text_sink &out, std::size_t i, const struct timespec &now,
             const struct tm *when_local) const {
        const Tree_line &line = lines[i];
        const Line_context c = u.context(line.table.id_names, line.links, git_table(line.table));
        put_long_line<Names_in_job>(out, c, line.f, now, when_local, line.drawing,
                                    line.drawing_width);
    }
};

}  // namespace

void print_long_lines(Listing &l) {
    const Entry_table &t = l.table;
    const Long_setup u = prepare_long_lines(
        t.widths, t.cwd_n_used, [&t](std::size_t i) { return t.sorted_file[i]; },
        t.keeps_git_states);
    const Line_context c = u.context(t.id_names, l.links, git_table(t));
    if (uses_line_pipeline(t.cwd_n_used)) {
        const Table_lines lines{t, c};
        Line_pipeline<Table_lines>(lines, c.relative != nullptr, l.current_time).run();
        return;
    }
    const auto entry = [&t](std::size_t i) { return t.sorted_file[i]; };
    for (std::size_t i = 0; i < t.cwd_n_used; i++) {
        prefetch_line(entry, i, t.cwd_n_used);
        set_normal_color();
        print_long_format(c, t.sorted_file[i], l.current_time);
        put_counted(line_end());
    }
}

void print_long_tree_lines(Listing &l, std::span<const Tree_line> lines,
                           const Column_widths &widths) {
    const Long_setup u = prepare_long_lines(
        widths, lines.size(), [lines](std::size_t i) { return lines[i].f; },
        l.table.keeps_git_states);
    if (uses_line_pipeline(lines.size())) {
        const Tree_lines tree{lines, u};
        Line_pipeline<Tree_lines>(tree, u.relative != nullptr, l.current_time).run();
        return;
    }
    for (const Tree_line &line : lines) {
        const Line_context c = u.context(line.table.id_names, line.links, git_table(line.table));
        set_normal_color();
        print_long_format(c, line.f, l.current_time, line.drawing, line.drawing_width);
        put_counted(line_end());
    }
}

}  // namespace vek
