// Icons before entry names (--icons): chosen as colours are, by the kind
// of the entry and, for a regular file, by the suffix of its name. The
// built-in set uses emoji that ordinary fonts draw, with a width the C
// library knows; VEK_ICON_THEME=nerd chooses glyphs of the patched fonts;
// VEK_ICONS overrides either with the keys and suffix patterns of
// VEK_COLORS.
#pragma once
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>

#include "colour_value.h"

namespace vek {

class Text_sink;
struct Settings;
struct fileinfo;

// At start-up, when icons are on in S: reads the theme and VEK_ICONS (a bad
// value is reported and turns icons off in S).
void start_icons(Settings &s);

// Whether the icon of SLOT is set.
bool has_icon(indicator_no slot);

// The icon kept in fileinfo::icon for the entry NAME whose status is ST,
// its link's target found when LINKOK. Reads only what start_icons made,
// so that the workers choose it as they examine the entry.
std::uint8_t chosen_icon(const char *name, const struct stat &st, bool linkok);
// Writes F's icon and a space to OUT, when icons are on and F has one;
// returns the columns written.
std::size_t put_icon(Text_sink &out, const fileinfo *f);
// The columns put_icon writes for F.
std::size_t icon_columns(const fileinfo *f);

}  // namespace vek
