#pragma once
// Byte-range locks on one file, held by this open file description (not by the
// process): two Database objects in one process hold theirs apart, and the kernel
// (or the share's lock manager) drops them the moment the process dies.
#include <QString>
#include <sys/types.h>

namespace qv {

class LockFile {
public:
    LockFile() = default;
    ~LockFile() { close(); }
    LockFile(const LockFile&) = delete;
    LockFile& operator=(const LockFile&) = delete;

    // Opens (creating) the file for reading and writing; false when it cannot be.
    bool open(const QString& path);
    void close();
    bool isOpen() const { return fd_ >= 0; }

    // Takes the byte at once; false when another holds it.
    bool tryLock(off_t byte);
    // Waits for the byte in the kernel's queue for at most timeoutMs (< 0: without end).
    bool lock(off_t byte, int timeoutMs);
    void unlock(off_t byte);
    // True while another open file description holds any byte of [from, from + count).
    bool heldByOther(off_t from, off_t count = 1) const;

private:
    int fd_ = -1;
};

} // namespace qv
