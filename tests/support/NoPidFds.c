/* Preloaded into a test program: the pidfd system calls fail as they do
 * under an old kernel or a container's system-call filter, so the tests
 * run the paths that do without them. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdarg.h>
#include <sys/syscall.h>

__attribute__((visibility("default"))) long syscall(long number, ...) {
    static long (*real)(long, ...);
    long a[6];
    va_list args;
    va_start(args, number);
    for (int i = 0; i < 6; ++i)
        a[i] = va_arg(args, long);
    va_end(args);
    if (number == SYS_pidfd_open || number == SYS_pidfd_send_signal || number == SYS_pidfd_getfd) {
        errno = ENOSYS;
        return -1;
    }
    if (!real)
        real = __extension__(long (*)(long, ...)) dlsym(RTLD_NEXT, "syscall");
    return real(number, a[0], a[1], a[2], a[3], a[4], a[5]);
}
