/*
 * Prints listed entries as JSON objects and keeps the extra status data they need. json_fstatat
 * fetches a status together with the birth time, and keep_json_status or keep_json_failure places
 * a json_file_status in the arena. print_json_entry expects the entry's stat to point into such a
 * record, casts it back, builds the text in one shared string through the put_ helpers and outputs
 * it in one call. The helpers append, so the order of calls is the order of members, and only one
 * object can be under construction at a time.
 */
#include "json_output.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/sysmacros.h>

#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "basename.h"
#include "filemode.h"
#include "idcache.h"
#include "line_end.h"
#include "listed_directory.h"
#include "output.h"

namespace vek {

namespace {

// The status record of an entry under --json: the listing's own first, so
// that the entry's status pointer leads to the rest.
struct json_file_status {
    full_file_status full;
    struct timespec atime, mtime, ctime, btime;  // btime.tv_nsec -1: unknown
    int error;                                   // why there is no status; 0 if there is
};

// Valid only for an entry whose stat came from keep_json_status or keep_json_failure; for another
// record the cast would read past its end.
const json_file_status &json_status_of(const fileinfo *f) {
    return reinterpret_cast<const json_file_status &>(*f->stat);
}

struct timespec timespec_of(const struct statx_timestamp &t) {
    return {t.tv_sec, static_cast<long>(t.tv_nsec)};
}

// --- Writing JSON text ---------------------------------------------------

// The object being written; only the main thread writes objects.
std::string object;

template <typename T>
void put_number(T n) {
    // Room for any 64-bit integer, which takes at most 20 characters with its sign. to_chars adds
    // no NUL, so the text is appended by its end pointer.
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, n);
    object.append(buf, r.ptr);
}

// The length of the valid UTF-8 sequence at P (before END), or 0.
std::size_t utf8_length(const unsigned char *p, const unsigned char *end) {
    const unsigned char c = p[0];
    if (c < 0x80) return 1;
    std::size_t n;
    unsigned char lo = 0x80, hi = 0xBF;  // the bounds of the second byte
    // C0 and C1 could only start overlong forms, so they fall through to 0, as do stray
    // continuation bytes and F5 upwards.
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        // A second byte below A0 would encode a value that fits in two bytes.
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;  // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;  // nothing past U+10FFFF
    } else {
        return 0;
    }
    // The length test comes first, so p[1] is not read beyond the end. A sequence cut short counts
    // as invalid.
    if (static_cast<std::size_t>(end - p) < n || p[1] < lo || p[1] > hi) return 0;
    for (std::size_t i = 2; i < n; i++)
        if (p[i] < 0x80 || p[i] > 0xBF) return 0;
    return n;
}

void put_unicode_escape(unsigned code) {
    static constexpr char hex[] = "0123456789abcdef";
    const char text[] = {
        '\\', 'u', hex[code >> 12 & 15], hex[code >> 8 & 15], hex[code >> 4 & 15], hex[code & 15]};
    object.append(text, sizeof text);
}

// TEXT as a JSON string: each byte that is no part of valid UTF-8 as
// U+FFFD, control characters (C0, DEL, C1) and the line and paragraph
// separators escaped.  Returns whether every byte was valid.
bool put_string(std::string_view text) {
    const auto *p = reinterpret_cast<const unsigned char *>(text.data());
    const unsigned char *end = p + text.size();
    bool valid = true;
    object += '"';
    while (p < end) {
        const unsigned char c = *p;
        // Plain printable ASCII is copied in whole runs; only the other bytes need the checks
        // below.
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
            const unsigned char *run = p;
            while (p < end && *p >= 0x20 && *p < 0x7F && *p != '"' && *p != '\\')
                p++;
            object.append(reinterpret_cast<const char *>(run), static_cast<std::size_t>(p - run));
            continue;
        }
        const std::size_t n = utf8_length(p, end);
        if (n == 0) {
            object += "\xEF\xBF\xBD";
            valid = false;
            // Moves on by one byte only, so decoding can resume at the next one. The cut-off pair
            // E2 82 gives two replacement characters.
            p++;
            continue;
        }
        if (n == 1) {
            switch (c) {
                case '"':
                    object += "\\\"";
                    break;
                case '\\':
                    object += "\\\\";
                    break;
                case '\b':
                    object += "\\b";
                    break;
                case '\f':
                    object += "\\f";
                    break;
                case '\n':
                    object += "\\n";
                    break;
                case '\r':
                    object += "\\r";
                    break;
                case '\t':
                    object += "\\t";
                    break;
                default:
                    put_unicode_escape(c);
                    break;
            }
        } else if (n == 2 && c == 0xC2 && p[1] < 0xA0) {
            // After C2 the second byte equals the code point: C2 85 is U+0085.
            put_unicode_escape(p[1]);  // U+0080 to U+009F
        } else if (n == 3 && c == 0xE2 && p[1] == 0x80 && (p[2] == 0xA8 || p[2] == 0xA9)) {
            // The low six bits of the third byte complete the value: A8 & 3F is 28, giving U+2028,
            // and A9 gives U+2029.
            put_unicode_escape(0x2000u + (p[2] & 0x3Fu));
        } else {
            object.append(reinterpret_cast<const char *>(p), n);
        }
        p += n;
    }
    object += '"';
    return valid;
}

// Three bytes make 24 bits, written as four digits of six bits each: "Man" becomes "TWFu". The
// output is quoted, and an empty input gives an empty string.
void put_base64(std::string_view bytes) {
    static constexpr char digits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    std::size_t n = bytes.size();
    object += '"';
    for (; n >= 3; n -= 3, p += 3) {
        const std::uint32_t v = std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
        for (int shift = 18; shift >= 0; shift -= 6)
            object += digits[v >> shift & 63];
    }
    // One or two bytes are left, padded with zero bits and then with '=': "M" becomes "TQ==" and
    // "Ma" becomes "TWE=".
    if (n) {
        const std::uint32_t v = std::uint32_t{p[0]} << 16 | (n == 2 ? std::uint32_t{p[1]} << 8 : 0);
        object += digits[v >> 18 & 63];
        object += digits[v >> 12 & 63];
        object += n == 2 ? digits[v >> 6 & 63] : '=';
        object += '=';
    }
    object += '"';
}

// Starts the member KEY; the first member of an object has no comma.
void put_key(const char *key) {
    // A string value that ends in '{' cannot be mistaken for an object's start, because its
    // closing quote comes last. The text must not be empty here, and KEY is written without
    // escaping.
    if (object.back() != '{') object += ',';
    object += '"';
    object += key;
    object += "\":";
}

// The string member KEY, and KEY_bytes with its exact bytes when they are
// not all valid UTF-8.
void put_string_member(const char *key, std::string_view text) {
    put_key(key);
    // put_string has already written the text with its replacements, so the extra member only adds
    // what they lost.
    if (put_string(text)) return;
    object += ",\"";
    object += key;
    object += "_bytes\":";
    put_base64(text);
}

// A null name becomes JSON null, so the member is present either way.
void put_name_member(const char *key, const char *name) {
    if (name) {
        put_string_member(key, name);
    } else {
        put_key(key);
        object += "null";
    }
}

template <typename T>
void put_number_member(const char *key, T n) {
    put_key(key);
    put_number(n);
}

// Pads with zeros on the left: 7 at width 2 gives "07". A longer number is not cut, and n must not
// be negative, since a sign would count towards the width.
void put_digits(long n, int width) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, n);
    for (auto len = r.ptr - buf; len < width; len++)
        object += '0';
    object.append(buf, r.ptr);
}

// T as RFC 3339 in UTC with nanoseconds, from the days since the epoch
// (the civil calendar's algorithm, without the locale's time zone lock).
void put_time_member(const char *key, const struct timespec &t) {
    put_key(key);
    const std::int64_t secs = t.tv_sec;
    std::int64_t days = secs / 86400;
    std::int64_t rest = secs % 86400;
    // Division truncates towards zero, so times before the epoch need a borrow. For -1 second,
    // days 0 and rest -1 become days -1 and rest 86399, which prints as 1969-12-31T23:59:59.
    if (rest < 0) {
        rest += 86400;
        days--;
    }
    // Counts days from 1 March of year 0, which puts the leap day at the end of each counted year.
    // Day 0 gives z 719468, era 4, doe 135080, yoe 369, doy 306 and mp 10, hence day 1, month 1
    // and year 1970.
    const std::int64_t z = days + 719468;
    // Rounds down for negative z as well, so that doe stays within 0 to 146096.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
    const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
    // January and February belong to the counted year that began the March before, so they add
    // one.
    const std::int64_t year = yoe + era * 400 + (month <= 2);
    object += '"';
    if (year < 0) object += '-';
    // The sign is already written, because put_digits takes no negative number.
    put_digits(static_cast<long>(year < 0 ? -year : year), 4);
    object += '-';
    put_digits(static_cast<long>(month), 2);
    object += '-';
    put_digits(static_cast<long>(day), 2);
    object += 'T';
    put_digits(static_cast<long>(rest / 3600), 2);
    object += ':';
    put_digits(static_cast<long>(rest / 60 % 60), 2);
    object += ':';
    put_digits(static_cast<long>(rest % 60), 2);
    object += '.';
    put_digits(t.tv_nsec, 9);
    object += "Z\"";
}

const char *type_of_mode(mode_t mode) {
    switch (mode & S_IFMT) {
        case S_IFREG:
            return "regular";
        case S_IFDIR:
            return "directory";
        case S_IFLNK:
            return "symlink";
        case S_IFIFO:
            return "fifo";
        case S_IFSOCK:
            return "socket";
        case S_IFCHR:
            return "char-device";
        case S_IFBLK:
            return "block-device";
        default:
            return "unknown";
    }
}

// The type a directory entry told, or null when it told none.
const char *type_of_filetype(Filetype type) {
    switch (type) {
        case Filetype::normal:
            return "regular";
        case Filetype::directory:
        case Filetype::arg_directory:
            return "directory";
        case Filetype::symbolic_link:
            return "symlink";
        case Filetype::fifo:
            return "fifo";
        case Filetype::sock:
            return "socket";
        case Filetype::chardev:
            return "char-device";
        case Filetype::blockdev:
            return "block-device";
        default:
            return nullptr;
    }
}

// Call it only when stat_ok is set; the record of a failure holds no status to print.
void put_status_members(const fileinfo *f, const json_file_status &j) {
    const file_status &st = *f->stat;
    put_string_member("type", type_of_mode(st.st_mode));
    // Written as a decimal number, since JSON has no octal: 0644 appears as 420.
    put_number_member("mode", st.st_mode & 07777);
    char permissions[12];
    strmode(st.st_mode, permissions);
    // strmode fills twelve bytes: ten of type and permissions, a space and the NUL. Only the ten
    // are wanted.
    put_string_member("permissions", std::string_view(permissions, 10));
    put_key("acl");
    object += f->acl_type == Acl_type::ACL_T_YES ? "true" : "false";
    put_number_member("inode", st.st_ino());
    put_number_member("links", st.st_nlink);
    put_number_member("uid", st.st_uid);
    put_number_member("gid", st.st_gid);
    put_name_member("user", getuser(st.st_uid));
    put_name_member("group", getgroup(st.st_gid));
    put_number_member("size", st.st_size);
    put_number_member("blocks", st.st_blocks());
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) {
        put_key("device");
        object += '{';
        put_number_member("major", major(st.st_rdev()));
        put_number_member("minor", minor(st.st_rdev()));
        object += '}';
    }
    put_time_member("mtime", j.mtime);
    put_time_member("atime", j.atime);
    put_time_member("ctime", j.ctime);
    // An unknown birth time, marked by -1, is left out and not written as null.
    if (j.btime.tv_nsec >= 0) put_time_member("btime", j.btime);
    if (S_ISLNK(st.st_mode)) {
        put_name_member("target", f->linkname);
        put_key("target_type");
        // The target's type is known only if the link was read and the target could be examined; a
        // dangling link gets null.
        if (f->linkname && f->linkok) {
            put_string(type_of_mode(f->linkmode));
        } else {
            object += "null";
        }
    }
}

}  // namespace

int json_fstatat(int fd, const char *file, struct stat *st, int flags, struct timespec *btime) {
    // Set before anything can fail, so the birth time reads as unknown on every path that does not
    // obtain one.
    btime->tv_nsec = -1;
    struct statx sx;
    if (statx(fd, file, flags, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) {
        // Only a kernel without statx falls back to fstatat, which has no birth time. Other errors
        // go to the caller with errno untouched.
        if (errno != ENOSYS) return -1;
        return fstatat(fd, file, st, flags);
    }
    *st = {};
    st->st_dev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    st->st_ino = sx.stx_ino;
    st->st_mode = sx.stx_mode;
    st->st_nlink = sx.stx_nlink;
    st->st_uid = sx.stx_uid;
    st->st_gid = sx.stx_gid;
    st->st_rdev = makedev(sx.stx_rdev_major, sx.stx_rdev_minor);
    st->st_size = static_cast<off_t>(sx.stx_size);
    st->st_blksize = static_cast<blksize_t>(sx.stx_blksize);
    st->st_blocks = static_cast<blkcnt_t>(sx.stx_blocks);
    st->st_atim = timespec_of(sx.stx_atime);
    st->st_mtim = timespec_of(sx.stx_mtime);
    st->st_ctim = timespec_of(sx.stx_ctime);
    // A file system may not record the birth time, so the returned mask has to be checked even
    // though the field was asked for.
    if (sx.stx_mask & STATX_BTIME) *btime = timespec_of(sx.stx_btime);
    return 0;
}

// Sets only the four times. The listing's own part is returned through a writable pointer and is
// not filled here; the arena owns the record.
full_file_status *keep_json_status(Arena &arena, const struct stat &st,
                                   const struct timespec &btime) {
    json_file_status *j = arena.make<json_file_status>();
    j->atime = st.st_atim;
    j->mtime = st.st_mtim;
    j->ctime = st.st_ctim;
    j->btime = btime;
    return &j->full;
}

// Keeps the errno value for the "error" member. The returned pointer leads back to the whole
// record through json_status_of.
const file_status *keep_json_failure(Arena &arena, int err) {
    json_file_status *j = arena.make<json_file_status>();
    j->error = err;
    return &j->full.status;
}

void print_json_entry(const fileinfo *f) {
    const json_file_status &j = json_status_of(f);
    object.clear();
    object += '{';
    // Static, so the buffer can be reused from one entry to the next; like the shared object text,
    // it rules out concurrent calls.
    static std::string path;
    path.clear();
    append_entry_path(path, listed_directory(), f->name);
    put_string_member("path", path);
    // The last component without trailing slashes; an operand of slashes
    // alone is its own name.
    const char *base = last_component(f->name);
    // For "usr/lib/" the last component is "lib/", and base_len cuts it to "lib". For "/" the
    // component is empty, so the name itself is used.
    put_string_member("name", *base ? std::string_view(base, base_len(base)) : f->name);
    if (f->stat_ok) {
        put_status_members(f, j);
    } else {
        if (const char *type = type_of_filetype(f->filetype)) put_string_member("type", type);
        put_string_member("error", strerror(j.error));
    }
    object += '}';
    object += line_end();
    put_counted(object);
}

// Follows sorted_file, so the table must have been sorted. Each entry is an object of its own,
// with no array around them.
void print_json_entries(const Entry_table &t) {
    for (std::size_t i = 0; i < t.cwd_n_used; i++)
        print_json_entry(t.sorted_file[i]);
}

}  // namespace vek
