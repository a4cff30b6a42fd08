#include "platform/store/lockfile.h"

#include <QFile>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace qv {

namespace {

// The signal that ends a timed wait: a real-time one nobody else uses, caught by a
// handler that does nothing, so that the waiting fcntl returns EINTR.
int wakeSignal() {
    static const int sig = [] {
        const int s = SIGRTMIN + 6;
        struct sigaction sa {};
        sa.sa_handler = [](int) {};
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = 0;   // no SA_RESTART: the wait must be interrupted
        sigaction(s, &sa, nullptr);
        return s;
    }();
    return sig;
}

struct flock byteRange(short type, off_t from, off_t count) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = from;
    fl.l_len = count;
    fl.l_pid = 0;   // required by the open-file-description locks
    return fl;
}

timespec msToSpec(long ms) {
    timespec t{};
    t.tv_sec = ms / 1000;
    t.tv_nsec = (ms % 1000) * 1'000'000L;
    return t;
}

} // namespace

bool LockFile::open(const QString& path) {
    close();
    // close-on-exec: a started program must not keep this session's locks alive
    fd_ = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    return fd_ >= 0;
}

void LockFile::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool LockFile::tryLock(off_t byte) {
    if (fd_ < 0) return false;
    struct flock fl = byteRange(F_WRLCK, byte, 1);
    return ::fcntl(fd_, F_OFD_SETLK, &fl) == 0;
}

bool LockFile::lock(off_t byte, int timeoutMs) {
    if (fd_ < 0) return false;
    if (tryLock(byte)) return true;
    if (timeoutMs == 0) return false;
    struct flock fl = byteRange(F_WRLCK, byte, 1);
    if (timeoutMs < 0) {
        while (::fcntl(fd_, F_OFD_SETLKW, &fl) != 0)
            if (errno != EINTR) return false;
        return true;
    }
    // A timer aimed at this thread interrupts the wait; it repeats, so that a signal
    // that came just before the fcntl began does not leave it waiting for good.
    sigevent sev{};
    sev.sigev_notify = SIGEV_THREAD_ID;
    sev.sigev_signo = wakeSignal();
    sev._sigev_un._tid = pid_t(::syscall(SYS_gettid));
    timer_t timer{};
    if (::timer_create(CLOCK_MONOTONIC, &sev, &timer) != 0) return false;
    itimerspec its{};
    its.it_value = msToSpec(timeoutMs);
    its.it_interval = msToSpec(20);
    ::timer_settime(timer, 0, &its, nullptr);
    timespec start{};
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    bool got = false;
    for (;;) {
        if (::fcntl(fd_, F_OFD_SETLKW, &fl) == 0) {
            got = true;
            break;
        }
        if (errno != EINTR) break;
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        const long elapsed = (now.tv_sec - start.tv_sec) * 1000L + (now.tv_nsec - start.tv_nsec) / 1'000'000L;
        if (elapsed >= timeoutMs) break;
    }
    ::timer_delete(timer);
    return got;
}

void LockFile::unlock(off_t byte) {
    if (fd_ < 0) return;
    struct flock fl = byteRange(F_UNLCK, byte, 1);
    ::fcntl(fd_, F_OFD_SETLK, &fl);
}

bool LockFile::heldByOther(off_t from, off_t count) const {
    if (fd_ < 0) return false;
    struct flock fl = byteRange(F_WRLCK, from, count);
    if (::fcntl(fd_, F_OFD_GETLK, &fl) != 0) return false;
    return fl.l_type != F_UNLCK;
}

} // namespace qv
