#pragma once
// A file written beside its final name and renamed over it once whole and synced, so a
// failure leaves no half file under the final name and an earlier file stays whole.
#include <QByteArray>
#include <QString>
#include <QTemporaryFile>
#include <initializer_list>

namespace qv::convert {

class SafeFile {
public:
    explicit SafeFile(const QString& finalPath);   // throws StoreError 1705 when it cannot be made
    SafeFile(const SafeFile&) = delete;
    SafeFile& operator=(const SafeFile&) = delete;

    // Buffered writes; a failure throws StoreError 1705 naming the final file.
    void write(const char* data, qsizetype size);
    void write(const QByteArray& b) { write(b.constData(), b.size()); }
    // Writes at an absolute offset of the file (header fields known only at the end).
    void writeAt(qint64 offset, const QByteArray& b);
    qint64 size() const { return written_; }
    const QString& finalPath() const { return final_; }

    // Flushes and syncs the temporary file.
    void sync();
    // Renames the synced file over its final name.
    void rename();
    // Syncs every file first, then renames them in the order given (memo before table).
    static void commit(std::initializer_list<SafeFile*> files);

private:
    void flushBuffer();
    [[noreturn]] void fail(const QString& what) const;
    QString final_;
    QTemporaryFile tmp_;
    QByteArray buf_;
    qint64 written_ = 0;
    bool renamed_ = false;
};

// Syncs the folder holding path, so that a rename in it survives a crash.
void syncFolder(const QString& path);

} // namespace qv::convert
