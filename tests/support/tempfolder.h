#pragma once
// Temporary folders for program and data folders of a test; removed afterwards.
#include <QDir>
#include <QString>
#include <QTemporaryDir>

namespace qv::test {

class TempFolder {
public:
    TempFolder() { dir_.setAutoRemove(true); }
    QString path() const { return dir_.path(); }
    // A sub-folder, made on first use.
    QString sub(const QString& name) const {
        QDir(dir_.path()).mkpath(name);
        return QDir(dir_.path()).filePath(name);
    }
    QString file(const QString& name) const { return QDir(dir_.path()).filePath(name); }

private:
    QTemporaryDir dir_;
};

} // namespace qv::test
