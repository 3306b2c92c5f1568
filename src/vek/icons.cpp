#include "icons.h"

#include <error.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "colour.h"
#include "entry_table.h"
#include "localcharset.h"
#include "mbswidth.h"
#include "output.h"
#include "quotearg.h"
#include "settings.h"
#include "translate.h"
#include "xmalloc.h"

namespace vek {

namespace {

// A set of icons: each kind's, by its VEK_COLORS key, then the suffixes of
// each group of regular files, separated by spaces.
struct Icon_set {
    const char *kinds;
    struct Group {
        const char *icon;
        const char *suffixes;
    };
    Group groups[16];
};

constexpr const char *archives =
    ".tar .gz .tgz .bz2 .xz .zst .lz .lzma .zip .7z .rar .deb .rpm .jar";
constexpr const char *images = ".png .jpg .jpeg .gif .bmp .svg .webp .tif .tiff .ico .xcf";
constexpr const char *audio = ".mp3 .flac .ogg .oga .opus .wav .m4a .aac .mid";
constexpr const char *video = ".mp4 .mkv .webm .avi .mov .m4v .mpg .mpeg .ogv";
constexpr const char *documents = ".pdf .epub .doc .docx .odt .rtf .txt .md .rst .tex .org";
constexpr const char *code =
    ".c .h .cc .cpp .cxx .hh .hpp .go .js .mjs .ts .kt .swift .hs .ml"
    " .lua .cs .php .scala .el .lisp .zig";
constexpr const char *config = ".conf .cfg .ini .toml .yaml .yml .desktop .service";
constexpr const char *data = ".json .csv .tsv .xml .db .sqlite .sql .parquet";
constexpr const char *backups = "~ .bak .old .orig";
constexpr const char *temporary = ".tmp .swp .part";

// Emoji drawn two columns wide by every emoji font and known so to the C
// library: no private-use code points.
constexpr Icon_set emoji = {
    "fi=\U0001F4C4:di=\U0001F4C1:ln=\U0001F517:or=\U0001F494:pi=\U0001F6B0:so=\U0001F50C:"
    "bd=\U0001F4BD:cd=\U0001F4DF:do=\U0001F6AA:ex=\U0001F680:su=\U0001F510:sg=\U0001F510:"
    "st=\U0001F4CC:ow=\U0001F4C2:tw=\U0001F4CC",
    {{"\U0001F4E6", archives},
     {"\U0001F3A8", images},
     {"\U0001F3B5", audio},
     {"\U0001F3AC", video},
     {"\U0001F4DD", documents},
     {"\U0001F4DC", code},
     {"\U0001F980", ".rs"},
     {"\U0001F40D", ".py"},
     {"\u2615", ".java"},
     {"\U0001F48E", ".rb"},
     {"\U0001F41A", ".sh .bash .zsh .fish"},
     {"\U0001F527", config},
     {"\U0001F4CA", data},
     {"\U0001F4BE", backups},
     {"\u23F3", temporary},
     {nullptr, nullptr}}};

// The glyphs that patched fonts put in the private-use area.
constexpr Icon_set nerd = {
    "fi=\uF15B:di=\uF07B:ln=\uF0C1:or=\uF127:pi=\uF0EC:so=\uF1E6:bd=\uF0A0:cd=\uF11C:"
    "do=\uF52B:ex=\uF120:su=\uF023:sg=\uF023:st=\uF07B:ow=\uF07C:tw=\uF07C",
    {{"\uF410", archives},
     {"\uF1C5", images},
     {"\uF1C7", audio},
     {"\uF1C8", video},
     {"\uF15C", documents},
     {"\uF1C9", code},
     {"\uE7A8", ".rs"},
     {"\uE73C", ".py"},
     {"\uE738", ".java"},
     {"\uE739", ".rb"},
     {"\uF489", ".sh .bash .zsh .fish"},
     {"\uE615", config},
     {"\uF1C0", data},
     {"\uF0C7", backups},
     {"\uF252", temporary},
     {nullptr, nullptr}}};

// SET in the language of VEK_ICONS.
std::string icon_text(const Icon_set &set) {
    std::string text = set.kinds;
    for (const Icon_set::Group *g = set.groups; g->icon; g++)
        for (const char *p = g->suffixes; *p;) {
            const std::size_t n = strcspn(p, " ");
            text.append(":*").append(p, n).append("=").append(g->icon);
            p += n + (p[n] == ' ');
        }
    return text;
}

// Written only at start-up.
Indicator_table icon_table{};
color_ext_type *icon_rules = nullptr;
Suffix_index icon_suffixes;
// The decoded strings of the set and of VEK_ICONS, for the whole run.
char *icon_buffers[2] = {};

// An icon with its space, as written, and the columns they take, measured
// once.
struct Icon {
    std::string shown;  // empty for none
    std::size_t columns = 0;
};
// By icon number (below), in one table: entries of every kind come mixed.
std::vector<Icon> icons;

Icon measured(const bin_str *text) {
    if (!text || !text->string || text->len == 0) return {};
    const int width = mbsnwidth(text->string, text->len, 0);
    return {std::string(text->string, text->len) + ' ',
            (width < 0 ? 0 : static_cast<std::size_t>(width)) + 1};
}

// An icon's number: 1 + its slot, or first_rule + its rule's position; an
// entry keeps a number that fits in its byte, 0 standing for none kept.
constexpr std::size_t first_rule = 1 + n_indicators;
static_assert(first_rule < UINT8_MAX);

// The number of the icon of slot SLOT, a link's target found when LINKOK,
// for the entry NAME.
std::size_t icon_number(indicator_no slot, bool linkok, const char *name) {
    // Links' targets are examined when orphans have an icon.
    if (slot == C_LINK && !linkok && has_icon(C_ORPHAN)) slot = C_ORPHAN;
    if (slot == C_ORPHAN && !has_icon(C_ORPHAN)) slot = C_LINK;
    if (slot == C_FILE)
        if (const std::size_t i = suffix_rule_index(icon_suffixes, name); i != SIZE_MAX)
            return first_rule + i;
    return 1 + static_cast<std::size_t>(slot);
}

std::size_t icon_number(const fileinfo *f) {
    const indicator_no slot =
        f->stat_ok ? slot_for_mode(f, f->stat->st_mode, has_icon) : slot_for_type(f->filetype);
    return icon_number(slot, f->linkok, f->name);
}

const Icon &find_icon(const fileinfo *f) {
    return icons[f->icon ? f->icon : icon_number(f)];
}

// Parses TEXT onto the table and rules, decoding into buffer I.
bool parse_icons(const char *text, int i) {
    icon_buffers[i] = xstrdup(text);
    return parse_color_value(text, icon_buffers[i], icon_table, &icon_rules);
}

bool nonempty(const bin_str *s) {
    return s && s->string && s->len != 0;
}

}  // namespace

void start_icons(Settings &s) {
    if (!s.print_icons) return;
    // Every icon is a character the locale's charset may not have.
    if (!locale_charset_is_utf8()) {
        s.print_icons = false;
        return;
    }
    const char *theme = getenv("VEK_ICON_THEME");
    const bool patched = theme && strcmp(theme, "nerd") == 0;
    if (theme && *theme && !patched && strcmp(theme, "default") != 0)
        error(0, 0, translate("ignoring invalid value of environment variable VEK_ICON_THEME: %s"),
              quotearg(theme));
    if (!parse_icons(icon_text(patched ? nerd : emoji).c_str(), 0)) abort();

    if (const char *p = getenv("VEK_ICONS"); p && *p) {
        // No slot is left pointing into a released buffer.
        const Indicator_table saved = icon_table;
        if (!parse_icons(p, 1)) {
            icon_table = saved;
            error(0, 0, "%s", translate("unparsable value for VEK_ICONS environment variable"));
            free_color_ext_list(&icon_rules);
            free(icon_buffers[1]);
            icon_buffers[1] = nullptr;
            s.print_icons = false;
            return;
        }
    }
    build_suffix_index(icon_suffixes, icon_rules);
    icons.emplace_back();  // 0 is no number
    for (std::size_t slot = 0; slot < n_indicators; slot++)
        icons.push_back(measured(&icon_table[slot]));
    for (const color_ext_type *rule : icon_suffixes.rules)
        icons.push_back(measured(&rule->seq));
}

std::uint8_t chosen_icon(const char *name, const struct stat &st, bool linkok) {
    // The entry's status as the table will keep it, as far as its icon tells.
    file_status status{};
    status.st_mode = st.st_mode;
    status.st_nlink = static_cast<std::uint32_t>(st.st_nlink);
    fileinfo f{};
    f.stat = &status;
    const std::size_t n = icon_number(slot_for_mode(&f, st.st_mode, has_icon), linkok, name);
    return n <= UINT8_MAX ? static_cast<std::uint8_t>(n) : 0;
}

bool has_icon(indicator_no slot) {
    return nonempty(&icon_table[slot]);
}

std::size_t icon_columns(const fileinfo *f) {
    return settings.print_icons ? find_icon(f).columns : 0;
}

std::size_t put_icon(Text_sink &out, const fileinfo *f) {
    if (!settings.print_icons) return 0;
    const Icon &icon = find_icon(f);
    if (icon.shown.empty()) return 0;
    out.put(icon.shown.data(), icon.shown.size());
    return icon.columns;
}

}  // namespace vek
