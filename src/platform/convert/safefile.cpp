/*
 * Collects bytes in a buffer and spills them into a hidden temporary file beside the final name,
 * so the closing rename stays within one folder. The buffer holds the newest bytes, so the other
 * paths into the temporary file flush it first. Calls must run write, sync, rename: rename flushes
 * nothing itself, and commit keeps this order for a group of files.
 */
#include "platform/convert/safefile.h"

#include "platform/store/storeerror.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace qv::convert {

namespace {
constexpr qsizetype BufferSize = 1 << 16;
}

SafeFile::SafeFile(const QString& finalPath) : final_(QFileInfo(finalPath).absoluteFilePath()) {
    const QFileInfo fi(final_);
    tmp_.setFileTemplate(fi.absolutePath() + QStringLiteral("/.") + fi.fileName() + QStringLiteral(".XXXXXX"));
    if (!fi.absoluteDir().exists() || !tmp_.open()) fail(QStringLiteral("it cannot be created"));
    buf_.reserve(BufferSize);
}

void SafeFile::fail(const QString& what) const {
    throw StoreError(err::FileInUse,
                     QStringLiteral("The file %1 could not be written: %2").arg(QDir::toNativeSeparators(final_), what));
}

void SafeFile::flushBuffer() {
    if (buf_.isEmpty()) return;
    if (tmp_.write(buf_) != buf_.size()) fail(tmp_.errorString());
    buf_.clear();
}

void SafeFile::write(const char* data, qsizetype size) {
    // Flushing first keeps the order when a large block bypasses the buffer: 10 waiting bytes go
    // out before a block of 65536.
    if (buf_.size() + size > BufferSize) flushBuffer();
    if (size >= BufferSize) {
        if (tmp_.write(data, size) != size) fail(tmp_.errorString());
    } else {
        buf_.append(data, size);
    }
    written_ += size;
}

void SafeFile::writeAt(qint64 offset, const QByteArray& b) {
    flushBuffer();
    // After the flush this is the true end; seeking back to it lets later writes append.
    const qint64 end = tmp_.pos();
    if (!tmp_.seek(offset) || tmp_.write(b) != b.size() || !tmp_.seek(end)) fail(tmp_.errorString());
}

void SafeFile::sync() {
    flushBuffer();
    if (!tmp_.flush() || ::fsync(tmp_.handle()) != 0) fail(QStringLiteral("it could not be synced"));
}

void SafeFile::rename() {
    // A temporary file opens for its owner alone, so access is widened before the final name shows
    // it.
    tmp_.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                        QFileDevice::WriteGroup | QFileDevice::ReadOther);
    const QByteArray from = QFile::encodeName(tmp_.fileName());
    const QByteArray to = QFile::encodeName(final_);
    if (std::rename(from.constData(), to.constData()) != 0) fail(QStringLiteral("it could not replace the file there"));
    renamed_ = true;
    tmp_.setAutoRemove(false);
    tmp_.close();
}

void SafeFile::commit(std::initializer_list<SafeFile*> files) {
    // A failed sync throws here, before any final name has changed.
    for (SafeFile* f : files) f->sync();
    for (SafeFile* f : files) f->rename();
    if (files.size() > 0) syncFolder((*files.begin())->final_);
}

void syncFolder(const QString& path) {
    const QByteArray dir = QFile::encodeName(QFileInfo(path).absolutePath());
    const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace qv::convert
