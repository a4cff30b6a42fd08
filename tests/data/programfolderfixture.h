#pragma once
// A program folder made by the installer code, in a temporary folder: program.db,
// the delivered files and DATA with every table. The first use in a test program
// makes a template; each fixture copies it, which is much quicker than making one.
// Test folders that link qv_data include it as "data/programfolderfixture.h".
#include "data/programfolder.h"
#include "platform/session.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <memory>

namespace qv::test {

class ProgramFolderFixture {
public:
    ProgramFolderFixture() {
        const QString from = templateFolder();
        QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            const QString target = QDir(path()).filePath(QDir(from).relativeFilePath(file));
            QDir().mkpath(QFileInfo(target).absolutePath());
            QFile::copy(file, target);
        }
    }

    QString path() const { return dir_.path(); }
    QString dataPath() const { return QDir(path()).filePath(QStringLiteral("DATA")); }
    QString file(const QString& name) const { return QDir(path()).filePath(name); }

    // A session started in the folder; the database is not opened yet.
    std::unique_ptr<Session> session(Ui& ui) const {
        auto s = std::make_unique<Session>(ui);
        s->programFolder = path();
        return s;
    }

private:
    static QString templateFolder() {
        static QTemporaryDir folder;
        static const bool made = [] {
            makeProgramFolder(folder.path());
            return true;
        }();
        (void)made;
        return folder.path();
    }

    QTemporaryDir dir_;
};

} // namespace qv::test
