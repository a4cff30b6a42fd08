#pragma once
// The standard report definitions shipped with a program folder (user_def false),
// kept as a text resource beside the dictionary.
#include <QList>
#include <QString>
#include <QStringList>

namespace qv {

class Database;

struct StandardReport {
    QString rep_name, rep_file, rep_class, main_file, relations;
    QStringList sort;   // order1 to order6, most significant first
    bool mdayscale = false;
};

// The shipped rows in catalogue order. Throws StoreError for a malformed resource.
QList<StandardReport> standardReports();

// Appends the shipped rows to the program folder's catalogue in one transaction.
void writeStandardReports(Database& db);

} // namespace qv
