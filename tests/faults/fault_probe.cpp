// What the fault library's own test runs under it: one operation on files, in plain system calls, so that each
// call the rules count is the one the test means. Prints the bytes handled; exit 1 with the error on a failure.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const char* op = argv[1];
    long total = 0;
    int rc = 0;
    if (std::strcmp(op, "read") == 0) {  // in 10-byte reads
        const int fd = ::open(argv[2], O_RDONLY);
        char buf[10];
        ssize_t n = 0;
        while (fd >= 0 && (n = ::read(fd, buf, sizeof buf)) > 0) total += n;
        rc = fd < 0 || n < 0;
    } else if (std::strcmp(op, "write") == 0) {  // 5 writes of 10 bytes
        const int fd = ::open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
        for (int i = 0; fd >= 0 && i < 5 && rc == 0; ++i) {
            const ssize_t n = ::write(fd, "0123456789", 10);
            if (n < 0) rc = 1; else total += n;
        }
        rc |= fd < 0 || ::close(fd) != 0;
    } else if (std::strcmp(op, "rename") == 0 && argc > 3) {
        rc = ::rename(argv[2], argv[3]) != 0;
    } else if (std::strcmp(op, "stat") == 0) {  // stat, then lstat, then fstat
        struct stat st {};
        const int fd = ::open(argv[2], O_RDONLY);
        rc = ::stat(argv[2], &st) != 0 || ::lstat(argv[2], &st) != 0 || fd < 0 || ::fstat(fd, &st) != 0;
        total = rc ? 0 : static_cast<long>(st.st_size);
    } else if (std::strcmp(op, "access") == 0) {  // access, then faccessat
        rc = ::access(argv[2], R_OK) != 0 || ::faccessat(AT_FDCWD, argv[2], R_OK, AT_EACCESS) != 0;
        total = rc ? 0 : 1;
    } else if (std::strcmp(op, "fread") == 0) {
        std::FILE* f = std::fopen(argv[2], "rb");
        char buf[10];
        size_t n = 0;
        while (f && (n = std::fread(buf, 1, sizeof buf, f)) > 0) total += static_cast<long>(n);
        rc = !f || std::ferror(f);
    } else {
        return 2;
    }
    if (rc) {
        std::printf("%ld %s\n", total, std::strerror(errno));
        return 1;
    }
    std::printf("%ld\n", total);
    return 0;
}
