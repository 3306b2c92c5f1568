// The whole program on a random command line and environment, in a child
// process listing a small fixture tree of awkward entries, one child per
// input. The child's coverage counters live in memory shared with this
// process, so libFuzzer is guided by what the child ran. A child must end
// with status 0, 1 or 2, within its time limit, without a sanitizer report;
// anything else aborts here with the child's diagnostics, so that libFuzzer
// keeps the input.
//
// The input is a list of NUL-separated strings: the first byte says how many
// of them (modulo 8) are environment entries NAME=VALUE, the rest are the
// arguments. Operands stay inside the fixture: a leading '/' and any ".."
// are changed so that no run lists the rest of the file system, and the
// environment names no absolute path.
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_check.h"

int vek_main(int argc, char **argv);

extern "C" {
// The sanitizers' hook for a fatal report.
void __sanitizer_set_death_callback(void (*callback)());
}

namespace {

std::string fixture;
int report_fd = -1;              // the child's standard error, kept for a failure
int counters_fd = -1;            // the shared copy of the counters' pages
std::uint8_t *shared = nullptr;  // this process's view of it
std::uintptr_t pages_start = 0;
std::size_t pages_size = 0;
// The inline 8-bit coverage counters of this executable. They are found in
// its own section table: naming the linker's bounds of their section would
// keep libFuzzer from registering them.
std::uint8_t *counters = nullptr;
std::size_t n_counters = 0;

int main_program_bias(dl_phdr_info *info, std::size_t, void *bias) {
    *static_cast<ElfW(Addr) *>(bias) = info->dlpi_addr;
    return 1;  // the first object is the program itself
}

void find_counters() {
    const int fd = open("/proc/self/exe", O_RDONLY);
    if (fd < 0) return;
    ElfW(Ehdr) header;
    std::vector<ElfW(Shdr)> sections;
    std::string names;
    if (pread(fd, &header, sizeof header, 0) == sizeof header &&
        header.e_shentsize == sizeof(ElfW(Shdr)) && header.e_shstrndx < header.e_shnum) {
        sections.resize(header.e_shnum);
        const auto bytes = static_cast<std::size_t>(header.e_shnum) * sizeof(ElfW(Shdr));
        if (pread(fd, sections.data(), bytes, static_cast<off_t>(header.e_shoff)) ==
            static_cast<ssize_t>(bytes)) {
            const ElfW(Shdr) &strings = sections[header.e_shstrndx];
            names.resize(strings.sh_size);
            if (pread(fd, names.data(), names.size(), static_cast<off_t>(strings.sh_offset)) !=
                static_cast<ssize_t>(names.size()))
                names.clear();
        }
    }
    close(fd);
    ElfW(Addr) bias = 0;
    dl_iterate_phdr(main_program_bias, &bias);
    for (const ElfW(Shdr) & s : sections)
        if (s.sh_name < names.size() &&
            std::strcmp(names.c_str() + s.sh_name, "__sancov_cntrs") == 0) {
            counters = reinterpret_cast<std::uint8_t *>(bias + s.sh_addr);
            n_counters = s.sh_size;
        }
}

void make_fixture() {
    char tmpl[] = "/tmp/vek-fuzz-options-XXXXXX";
    if (!mkdtemp(tmpl)) abort();
    fixture = tmpl;
    auto path = [](const std::string &rel) { return fixture + "/" + rel; };
    auto file = [&](const std::string &rel, mode_t mode, const char *content = "") {
        const int fd = open(path(rel).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0 || write(fd, content, std::strlen(content)) < 0 || close(fd) != 0) abort();
        chmod(path(rel).c_str(), mode);
    };
    mkdir(path("d").c_str(), 0755);
    mkdir(path("d/sub").c_str(), 0755);
    mkdir(path("sticky").c_str(), 01777);
    file("a", 0644, "some text\n");
    file("exe", 0755, "#!/bin/sh\n");
    file("suid", 04755);
    file("x.tar.gz", 0600, "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx");
    file("d/sub/leaf", 0644);
    file("d/file-10", 0644);
    file("d/file-9", 0644);
    file("new\nline", 0644);
    file("tab\there sp ace", 0644);
    file("\x1b[31mred", 0644);
    file("caf\xc3\xa9", 0644);
    file("\xff\xfe", 0644);
    file("q'uote\"s\\", 0644);
    symlink("a", path("link").c_str());
    symlink("nowhere", path("dangling").c_str());
    symlink("..", path("d/sub/up").c_str());  // a loop inside the fixture
    symlink("d", path("dirlink").c_str());
    mkfifo(path("fifo").c_str(), 0644);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string sock = path("sock");
    if (sock.size() < sizeof address.sun_path) {
        std::memcpy(address.sun_path, sock.c_str(), sock.size() + 1);
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd >= 0) {
            bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address);
            close(fd);
        }
    }
}

void remove_fixture() {
    const std::string command = "rm -rf '" + fixture + "'";
    if (std::system(command.c_str()) != 0)
        std::fprintf(stderr, "cannot remove %s\n", fixture.c_str());
}

// Backs the counters' pages with a shared file; the child moves its own
// pages onto it, so its counts land where this process can read them.
void share_counters() {
    find_counters();
    if (n_counters == 0) return;
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    pages_start = reinterpret_cast<std::uintptr_t>(counters) & ~(page - 1);
    const std::uintptr_t end =
        (reinterpret_cast<std::uintptr_t>(counters + n_counters) + page - 1) & ~(page - 1);
    pages_size = end - pages_start;
    counters_fd = memfd_create("vek-fuzz-counters", 0);
    if (counters_fd < 0 || ftruncate(counters_fd, static_cast<off_t>(pages_size)) != 0) abort();
    void *view = mmap(nullptr, pages_size, PROT_READ | PROT_WRITE, MAP_SHARED, counters_fd, 0);
    if (view == MAP_FAILED) abort();
    shared = static_cast<std::uint8_t *>(view);
}

void child_death() {
    _exit(99);
}

// Ends the child with the program's own status, skipping the fuzzer's exit
// hook, which would take any exit for a failure of this process.
void child_exit(int status, void *) {
    fflush(nullptr);
    _exit(status);
}

// Operands and option arguments stay inside the fixture: no absolute paths,
// no way up.
std::string confined(std::string arg) {
    if (!arg.empty() && arg[0] == '/') arg.insert(0, ".");
    for (std::size_t at; (at = arg.find("..")) != std::string::npos;)
        arg[at + 1] = '_';
    return arg;
}

[[noreturn]] void run_child(std::vector<std::string> &args, std::vector<std::string> &env) {
    __sanitizer_set_death_callback(child_death);
    if (shared) {
        // Copied by the kernel: the pages hold other globals and their
        // sanitizer redzones, which an instrumented copy may not read.
        if (syscall(SYS_pwrite64, counters_fd, pages_start, pages_size, 0) !=
            static_cast<long>(pages_size))
            _exit(98);
        if (mmap(reinterpret_cast<void *>(pages_start), pages_size, PROT_READ | PROT_WRITE,
                 MAP_SHARED | MAP_FIXED, counters_fd, 0) == MAP_FAILED)
            _exit(98);
        // Count from zero: what ran before the fork is this process's.
        std::memset(counters, 0, n_counters);
    }
    const int null_fd = open("/dev/null", O_RDWR);
    if (null_fd < 0 || dup2(null_fd, STDIN_FILENO) < 0 || dup2(null_fd, STDOUT_FILENO) < 0 ||
        dup2(report_fd, STDERR_FILENO) < 0 || chdir(fixture.c_str()) != 0)
        _exit(98);
    std::vector<char *> argv, envp;
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string &e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    environ = envp.data();
    on_exit(child_exit, nullptr);
    alarm(10);
    exit(vek_main(static_cast<int>(argv.size() - 1), argv.data()));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    make_fixture();
    std::atexit(remove_fixture);
    report_fd = memfd_create("vek-fuzz-stderr", 0);
    if (report_fd < 0) abort();
    share_counters();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    std::vector<std::string> strings(1);
    for (std::size_t i = 1; i < size; i++) {
        if (data[i] == '\0')
            strings.emplace_back();
        else
            strings.back() += static_cast<char>(data[i]);
    }
    if (strings.size() > 64) strings.resize(64);
    const std::size_t n_env = size ? std::min<std::size_t>(data[0] % 8, strings.size()) : 0;
    std::vector<std::string> env(strings.begin(),
                                 strings.begin() + static_cast<std::ptrdiff_t>(n_env));
    std::vector<std::string> args = {"vek"};
    for (std::size_t i = n_env; i < strings.size(); i++)
        args.push_back(confined(strings[i]));
    // Paths in the environment stay inside the fixture too, and TZDIR is
    // left out: with it a time zone could name the fixture's FIFO, whose
    // opening in the C library would wait for ever.
    for (std::string &e : env) {
        e = confined(e);
        std::replace(e.begin(), e.end(), '/', '_');
        if (e.compare(0, 6, "TZDIR=") == 0) e.clear();
    }

    if (ftruncate(report_fd, 0) != 0 || lseek(report_fd, 0, SEEK_SET) != 0) abort();
    if (shared) std::memset(shared, 0, pages_size);
    const pid_t pid = fork();
    if (pid < 0) abort();
    if (pid == 0) run_child(args, env);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) abort();

    // What the child covered counts as covered here.
    if (shared) {
        const std::size_t offset = reinterpret_cast<std::uintptr_t>(counters) - pages_start;
        for (std::size_t i = 0; i < n_counters; i++) {
            const unsigned sum = counters[i] + shared[offset + i];
            counters[i] = static_cast<std::uint8_t>(sum > 255 ? 255 : sum);
        }
    }

    const bool fine = WIFEXITED(status) && WEXITSTATUS(status) <= 2;
    if (!fine) {
        std::string report;
        char buf[4096];
        lseek(report_fd, 0, SEEK_SET);
        for (ssize_t n; (n = read(report_fd, buf, sizeof buf)) > 0;)
            report.append(buf, static_cast<std::size_t>(n));
        std::string command;
        for (const std::string &e : env)
            command += e + " ";
        for (const std::string &a : args)
            command += "'" + a + "' ";
        const std::string how = WIFEXITED(status)
                                    ? "exit status " + std::to_string(WEXITSTATUS(status))
                                    : "signal " + std::to_string(WTERMSIG(status));
        vek::fuzz::check(false, "the program ends with status 0, 1 or 2",
                         {{"command", command}, {"ended by", how}, {"standard error", report}});
    }
    return 0;
}
