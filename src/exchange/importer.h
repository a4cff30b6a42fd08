#pragma once
// The import program: runs the current import definition against the live database.
// Each source is read whole into t_imprt before any of it is stored; each target's
// storing is one write; every failure is a line of imp_log.txt.
#include <QString>
#include <QStringList>
#include <functional>

namespace qv {

class ImportDefinitions;
class Session;

inline constexpr const char* ImportLogFile = "imp_log.txt";
inline constexpr const char* ImportRoutineTitle = "Quorvella Import Routine";

struct ImportResult {
    bool ran = false;          // false: refused before the log was touched
    bool successful = false;
    QStringList errors;        // the log's error lines
};

class Importer {
public:
    Importer(Session& s, ImportDefinitions& defs);
    // The run's steps 1 to 11, on the definition current in imp_hdr.
    ImportResult run();
    // Runs the MPX import of the definition; unset, the MPX import is not available.
    std::function<void()> runMpx;
    // Shows the log and waits until it is closed; unset, the Ui's text window.
    std::function<void(const QString& path)> viewLog;

    // Steps 4 and 6 to 7 alone, without the users check, the log's heading, the
    // completion of codes or the rebuild (for measuring): the definition's targets
    // read and stored.
    void importTargets();

    // The key fields of a target, empty for a table stored without a key test.
    static QStringList keyFields(const QString& table);
    // Whether the engine stores rows of the table at all.
    static bool importable(const QString& table);

private:
    struct Target {
        QString table;
        QString source;   // as stored in the definition
        QString derivedFrom;   // ttim_pri / texp_pri for derived headers
    };
    void readDefinition();
    bool listTargets();
    void log(const QString& line);
    void fail(int code, const QString& message);
    void step(int n, const std::function<void()>& fn);
    void importFile(const Target& t);
    void readSource(const Target& t, const QStringList& fields);
    void store(const Target& t, const QStringList& fields);
    QString keyText(const QString& table, const QVariantList& key) const;
    QString sourcePath(const QString& stored) const;

    Session& s_;
    ImportDefinitions& defs_;
    QString title_, format_;
    int rule_ = 1;
    bool successful_ = true;
    QStringList errors_;
    QString logPath_;
    QList<Target> targets_;
};

// view_log: the import log in a read-only text window, until the user closes it.
void view_log(Session& s);

} // namespace qv
