/*
 * Checks the text form of file modes: first the type letter, then the ten-character string with
 * its trailing space, and last the same string built from a stat record. The modes are raw octal,
 * so the expected text can be worked out digit by digit: in 0104755 the 4 turns the owner's x into
 * s.
 */
#include "filemode.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

namespace vek {
namespace {

TEST(Filemode, TypeLetters) {
    struct Case {
        mode_t bits;
        char letter;
    } const cases[] = {
        {0100644, '-'}, {0040755, 'd'}, {0060660, 'b'}, {0020666, 'c'}, {0120777, 'l'},
        {0010644, 'p'}, {0140755, 's'}, {0000644, '?'}, {0170000, '?'}, {0030000, '?'},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ftypelet(c.bits), c.letter) << std::oct << c.bits;
}

TEST(Filemode, PermissionStrings) {
    struct Case {
        mode_t mode;
        const char *text;
    } const cases[] = {
        {0100644, "-rw-r--r-- "}, {0100000, "---------- "}, {0100777, "-rwxrwxrwx "},
        {0104755, "-rwsr-xr-x "}, {0104644, "-rwSr--r-- "}, {0102755, "-rwxr-sr-x "},
        {0102745, "-rwxr-Sr-x "}, {0041777, "drwxrwxrwt "}, {0041776, "drwxrwxrwT "},
        {0002070, "?---rws--- "}, {0020000, "c--------- "}, {0107777, "-rwsrwsrwt "},
        {0107000, "---S--S--T "}, {0120777, "lrwxrwxrwx "}, {0010400, "pr-------- "},
        {0140020, "s----w---- "}, {0060002, "b-------w- "},
    };
    for (const Case &c : cases) {
        char str[16];
        // The filler makes an overrun visible: ten characters, a space and the null take str[0] to
        // str[11], so str[12] must still hold 'X'.
        memset(str, 'X', sizeof str);
        strmode(c.mode, str);
        EXPECT_EQ(std::string(str), c.text) << std::oct << c.mode;
        EXPECT_EQ(str[12], 'X') << "wrote past the 12-byte buffer";
    }
}

TEST(Filemode, StatModeIsUsed) {
    struct stat st;
    memset(&st, 0, sizeof st);
    st.st_mode = 0104711;
    char str[12];
    filemodestring(&st, str);
    EXPECT_STREQ(str, "-rws--x--x ");
}

}  // namespace
}  // namespace vek
