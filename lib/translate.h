// Messages in the program's text domain, for the LC_MESSAGES category.
// Without a catalogue every message is its own English text.
#pragma once
#include <libintl.h>
#include <locale.h>

// Marks a message for the catalogue where it is defined, when it is looked
// up elsewhere.
#define N_(text) text
// Marks a message's singular and plural forms, which stay two texts.
#define NP_(singular, plural) singular, plural

namespace vek {

inline const char *translate(const char *msgid) {
    return dcgettext(nullptr, msgid, LC_MESSAGES);
}

// The form of MSGID (singular) or PLURAL that the language uses for N.
inline const char *translate_plural(const char *msgid, const char *plural, unsigned long n) {
    return dcngettext(nullptr, msgid, plural, n, LC_MESSAGES);
}

}  // namespace vek
