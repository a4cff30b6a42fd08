#pragma once
// Making a program folder as the system is delivered: program.db with the
// configuration, the data dictionary and an empty report catalogue; the pictures
// and help pages; and the data folder DATA with every table, empty.
#include <QString>
#include <QStringList>

namespace qv {

// The delivered files of a program folder (pictures, help pages), relative paths.
QStringList deliveredFiles();

// Makes the program folder dir (created when missing). Throws StoreError when a
// program.db exists there already or a step fails.
void makeProgramFolder(const QString& dir);

} // namespace qv
