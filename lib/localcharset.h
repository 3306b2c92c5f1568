// The canonical name of the current locale's character set.  The system's
// codeset name is mapped through the alias file "charset.alias" (in
// $CHARSETALIASDIR, else /usr/lib), which is read once per process; a missing
// or unreadable file, a symbolic link or anything but a regular file (a FIFO,
// a device, a directory) counts as empty.
#pragma once

namespace vek {

// Never null and never empty ("ASCII" for an unknown character set).  The
// string belongs to this module or to the system library.
const char *locale_charset();

// Whether locale_charset() is "UTF-8": the locale can show any character.
bool locale_charset_is_utf8();

// For tests only: forgets the alias list, so that the next locale_charset
// reads the alias file again.  Invalidates earlier results that came from it.
void locale_charset_reset_for_testing();

}  // namespace vek
