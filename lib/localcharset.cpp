#include "localcharset.h"

#include <fcntl.h>
#include <langinfo.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vek {

namespace {

// Pairs "alias\0canonical\0" in file order, ended by one more NUL; the
// empty string for an empty list.  Null until first loaded.
const char *volatile charset_aliases;

// The list is an optional refinement, so every failure while reading it,
// running out of memory included, leaves it empty rather than ending the run.
const char *read_charset_aliases(const char *dir) {
    static const char base[] = "charset.alias";
    std::size_t dir_len = strlen(dir);
    bool add_slash = dir_len == 0 || dir[dir_len - 1] != '/';
    char *file_name = static_cast<char *>(malloc(dir_len + add_slash + sizeof base));
    if (!file_name) return "";
    memcpy(file_name, dir, dir_len);
    if (add_slash) file_name[dir_len] = '/';
    memcpy(file_name + dir_len + add_slash, base, sizeof base);

    // Opening must not wait for a FIFO's writer nor take a terminal as the
    // controlling one, and only a regular file is read: a FIFO could block
    // for ever and a device could deliver bytes without end.
    int fd = open(file_name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    free(file_name);
    if (fd < 0) return "";
    struct stat st;
    FILE *fp = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? fdopen(fd, "r") : nullptr;
    if (!fp) {
        close(fd);
        return "";
    }

    char *list = nullptr;
    std::size_t list_len = 0;
    for (;;) {
        int c = getc(fp);
        if (c == EOF) break;
        if (c == ' ' || c == '\t' || c == '\n') continue;
        if (c == '#') {
            do
                c = getc(fp);
            while (c != EOF && c != '\n');
            if (c == EOF) break;
            continue;
        }
        ungetc(c, fp);

        char alias[51];
        char name[51];
        if (fscanf(fp, "%50s %50s", alias, name) < 2) break;
        std::size_t alias_size = strlen(alias) + 1;
        std::size_t name_size = strlen(name) + 1;
        char *grown = static_cast<char *>(realloc(list, list_len + alias_size + name_size + 1));
        if (!grown) {
            free(list);
            list = nullptr;
            list_len = 0;
            break;
        }
        list = grown;
        memcpy(list + list_len, alias, alias_size);
        memcpy(list + list_len + alias_size, name, name_size);
        list_len += alias_size + name_size;
    }
    fclose(fp);

    if (list_len == 0) {
        free(list);
        return "";
    }
    list[list_len] = '\0';
    return list;
}

const char *get_charset_aliases() {
    const char *cp = charset_aliases;
    if (!cp) {
        const char *dir = getenv("CHARSETALIASDIR");
        if (!dir || !*dir) dir = "/usr/lib";
        cp = read_charset_aliases(dir);
        charset_aliases = cp;
    }
    return cp;
}

}  // namespace

const char *locale_charset() {
    const char *codeset = nl_langinfo(CODESET);
    if (!codeset) codeset = "";

    for (const char *alias = get_charset_aliases(); *alias;) {
        const char *name = alias + strlen(alias) + 1;
        if (strcmp(codeset, alias) == 0 || (alias[0] == '*' && alias[1] == '\0')) {
            codeset = name;
            break;
        }
        alias = name + strlen(name) + 1;
    }

    return *codeset ? codeset : "ASCII";
}

bool locale_charset_is_utf8() {
    return strcmp(locale_charset(), "UTF-8") == 0;
}

void locale_charset_reset_for_testing() {
    const char *cp = charset_aliases;
    if (cp && *cp) free(const_cast<char *>(cp));
    charset_aliases = nullptr;
}

}  // namespace vek
