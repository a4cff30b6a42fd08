/*
 * Converts the tables of an older release to the layouts in the data dictionary, one table at a
 * time. Run::steps goes through numbered stages: the log and the questions, the two program
 * tables, then each data table, rebuilt by rebuildTable and corrected by fixUp. An error inside a
 * step is logged and the run goes on, while a Stop ends it; both endings lead to quitProg, which
 * finds the session's row in the rebuilt access log and ends the program. The order of the tables
 * matters, because some fix-ups read what others have prepared. lines_, ok_ and oldLines_ carry
 * the log, the outcome and the old timesheet lines between stages.
 */
#include "data/v60conv.h"

#include "data/actref.h"
#include "data/crea_voc.h"
#include "data/dictionary.h"
#include "data/indexcatalog.h"
#include "data/password.h"
#include "data/programend.h"
#include "data/ratetext.h"
#include "platform/convert/storefile.h"
#include "platform/dates.h"
#include "platform/session.h"
#include "platform/ui/textwindow.h"
#include "platform/ui/ui.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlQuery>

#include <algorithm>

namespace qv {

namespace {

const QString Title = QStringLiteral("Quorvella Data Conversion");
const QString Module = QStringLiteral("v60conv");
constexpr int StopCode = 9002;

// The run's own refusals: logged with line 0, then the run ends at once.
struct Stop {
    QString text;
};

// Index and memo files that travel with a table file.
const QStringList CompanionExtensions{QStringLiteral("dbt"), QStringLiteral("fpt"), QStringLiteral("mdx"),
                                      QStringLiteral("cdx"), QStringLiteral("ndx"), QStringLiteral("idx")};

// Moves the table file and its companions into the subfolder converted, so that findTableFile no
// longer sees them. For activity.dbf it takes ACTIVITY.FPT along but leaves activity.txt where it
// is.
void moveConverted(const QString& dbf) {
    const QFileInfo fi(dbf);
    QDir dir = fi.absoluteDir();
    dir.mkpath(QStringLiteral("converted"));
    const QString base = fi.completeBaseName();
    for (const QString& f : dir.entryList(QDir::Files)) {
        const QFileInfo c(dir.filePath(f));
        if (c.completeBaseName().compare(base, Qt::CaseInsensitive) != 0) continue;
        const QString ext = c.suffix().toLower();
        if (ext != QLatin1String("dbf") && !CompanionExtensions.contains(ext)) continue;
        const QString to = dir.filePath(QStringLiteral("converted/") + f);
        // QFile::rename does not overwrite, so a file left from an earlier conversion has to go
        // first.
        QFile::remove(to);
        QFile::rename(c.filePath(), to);
    }
}

// Copies the rows of a store table into the table into by field name, each value
// checked against its new field; the caller's transaction holds it.
void copyStoreRows(Database& db, const QString& from, const TableDef& fromDef, const QString& into, const TableDef& to) {
    QStringList cols;
    QList<FieldDef> src, dst;
    // cols, src and dst grow together, so one index means the same field in all three. A field
    // that the old table lacks stays out of the INSERT and takes its column default.
    for (const FieldDef& f : to.fields) {
        const FieldDef* old = fromDef.field(f.name);
        if (!old) continue;
        cols << quoteIdent(f.name.toLower());
        src << *old;
        dst << f;
    }
    // With no field in common there is nothing to copy, but the number of rows is kept: three old
    // rows become three rows of defaults.
    if (cols.isEmpty()) {
        const qint64 n = db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(from)).toLongLong();
        for (qint64 i = 0; i < n; ++i) db.exec(QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(into));
        return;
    }
    QStringList marks;
    for (int i = 0; i < cols.size(); ++i) marks << QStringLiteral("?");
    const QString insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(into, cols.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
    // Reading by _recno keeps the stored order, which later steps use to pick the first match.
    QSqlQuery q = db.exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY _recno").arg(cols.join(QLatin1Char(',')), from));
    QVariantList params(cols.size());
    while (q.next()) {
        // Two conversions per value: out of the stored form by the old field's definition, then
        // into the stored form of the new one.
        for (int i = 0; i < cols.size(); ++i) params[i] = convert::storedValue(src.at(i).fromStored(q.value(i)), dst.at(i));
        Statement st(db, insert, params);
        st.next();
    }
}

// The old rows live on in new_file: zeroing the freed pages of the old table would
// protect nothing and write it twice more, page and journal.
void dropCarriedTable(Database& db, Role role, const QString& table) {
    const QString pragma = QStringLiteral("PRAGMA %1.secure_delete").arg(Database::schema(role));
    // Remembered because the setting outlasts the drop; it is put back on both ways out, after
    // success and before an error is passed on.
    const int was = db.scalar(pragma).toInt();
    db.exec(pragma + QStringLiteral(" = FAST"));
    try {
        db.dropTable(role, table);
    } catch (...) {
        db.exec(pragma + QStringLiteral(" = %1").arg(was));
        throw;
    }
    db.exec(pragma + QStringLiteral(" = %1").arg(was));
}

} // namespace

// Finds the file whatever the case of its name and returns the path as spelt on disk. An empty
// result means no such file, and callers use it as that test.
QString findTableFile(const QString& folder, const QString& table) {
    // A QDir on an empty path is the working directory, so without this a missing data folder
    // would pick up tables from there.
    if (folder.isEmpty()) return {};
    const QDir dir(folder);
    const QString want = table + QStringLiteral(".dbf");
    for (const QString& f : dir.entryList(QDir::Files))
        if (f.compare(want, Qt::CaseInsensitive) == 0) return dir.filePath(f);
    return {};
}

// Builds the table in its dictionary layout from the first source that exists: the TEMP table
// named by sourceTemp, then a DBF file in the source folder, then the store table itself. With
// none of them the table is created empty. When a TEMP table or a DBF file is the source, rows
// already in the store table are not carried over.
void rebuildTable(Database& db, const Dictionary& dict, Role role, const QString& sourceFolder, const QString& table,
                  const QString& sourceTemp) {
    const TableDef def = dict.tableDef(table.toUpper());
    TableDef work = def;
    work.name = QStringLiteral("new_file");
    const QString dbf = findTableFile(sourceFolder, table);
    const QString target = def.name.toLower();
    const QString staged = Database::schema(role) + QStringLiteral(".new_file");
    // new_file beside the table, filled and put in its place in one transaction: the
    // table is wholly old or wholly new, and its rows are written once.
    {
        WriteTransaction tx(db, role);
        db.setHome(work.name, role);
        db.createTable(role, work, true);
        if (!sourceTemp.isEmpty())
            copyStoreRows(db, QStringLiteral("temp.") + quoteIdent(sourceTemp), db.tableDef(sourceTemp), staged, work);
        else if (!dbf.isEmpty())
            convert::appendFile(db, work.name, convert::Format::DbfOlder, dbf);
        else if (db.tableExists(role, target))
            copyStoreRows(db, Database::schema(role) + QLatin1Char('.') + quoteIdent(target), db.tableDef(target), staged,
                          work);
        // The old table has to go before new_file can take its name, and it may be the source of
        // the copy, so this cannot move further up.
        dropCarriedTable(db, role, target);
        db.renameTable(role, work.name, target);
        // Dropping the old table took its indexes along. They are built here, on the filled table
        // and inside the same transaction, and only when the catalogue places the table in this
        // role.
        if (const CatalogEntry* e = catalogEntry(target); e && e->role == role) db.buildIndex(role, e->index);
        tx.commit();
    }
    // Only after the commit: if the rebuild fails, the DBF file stays where it is and can be
    // converted in another run. A file whose rows came in through sourceTemp is moved as well.
    if (!dbf.isEmpty()) moveConverted(dbf);
}

namespace {

// One conversion from the first question to the end of the program. The object is used once: go
// does not return, and its members hold what one stage leaves for the next.
class Run {
public:
    Run(Session& s, const std::function<void()>& configure) : s_(s), ui_(s.ui()), db_(s.db()), configure_(configure) {}

    // A refusal and a finished run both end in quitProg. ProgramEnded is not caught here, so an
    // end of the program asked for inside steps passes straight through.
    [[noreturn]] void go() {
        try {
            steps();
        } catch (const Stop& stop) {
            log(QStringLiteral("Error %1 %2 in line 0").arg(StopCode).arg(stop.text));
            ok_ = false;
            writeLog();
            quitProg();
        }
        quitProg();
    }

private:
    void steps() {
        // Has to come first: once step 9 has rebuilt the access log, the record number held by the
        // session may belong to another row.
        noteLogRow();
        // 1. The log
        const QDateTime now = s_.now();
        lines_ << QStringLiteral("Quorvella Conversion Routine") << QString()
               << QStringLiteral("Date : ") + formatDate(now.date(), s_.dates)
               << QStringLiteral("Time : ") + now.time().toString(QStringLiteral("HH:mm:ss")) << QString();
        // Written at once, which also replaces the log of an earlier run.
        writeLog();
        // 2. The question
        if (ui_.messageBox(QStringLiteral("This program will convert your database to use the latest data structures.    "
                                          "Before doing so, we recommend that you back up your existing live database\n\n"
                                          "Do you wish to continue with the conversion?"),
                           Buttons::YesNo, Icon::Information, Button::Yes, Title) == Button::No) {
            ui_.messageBox(QStringLiteral("Quorvella will now terminate and allow you to back up your live database. "
                                          "When you have completed the back up, please re-start Quorvella"),
                           Buttons::Ok, Icon::Information, Button::Ok, Title);
            throw Stop{QStringLiteral("User requires data backup")};
        }
        // 3. The configuration
        const QString prog = s_.programFolder;
        // Either form will do: a DBF file still to be read or a table already in the store.
        if (findTableFile(prog, QStringLiteral("config")).isEmpty() && !db_.tableExists(Role::Program, QStringLiteral("config")))
            throw Stop{QStringLiteral("The configuration file CONFIG.DBF was not located")};
        // 4. The data folder's activities
        dataFolder_ = db_.hasData() ? db_.dataFolder() : QString();
        if (findTableFile(dataFolder_, QStringLiteral("activity")).isEmpty() &&
            !(db_.hasData() && db_.tableExists(Role::Data, QStringLiteral("activity")))) {
            // Yes just goes on. With a data folder open, rebuildTable finds no source for a
            // missing table and creates it empty.
            if (ui_.messageBox(QStringLiteral("No data files were found in the specified data directory\n"
                                              "Would you like to create a new database?"),
                               Buttons::YesNo, Icon::Information, Button::Yes, Title) == Button::No) {
                ui_.messageBox(QStringLiteral("This program will now terminate"), Buttons::Ok, Icon::Information,
                               Button::Ok, QStringLiteral("Quorvella"));
                s_.closeAllAliases();
                // Ends directly instead of through quitProg, so neither the closing message nor
                // the search for the log row takes place.
                endProgram(s_);
            }
        }
        // 5. Older report definitions
        step(5, {}, [&] {
            const QString v70 = findTableFile(prog, QStringLiteral("v70rep"));
            const bool reports = db_.tableExists(Role::Program, QStringLiteral("reports"));
            // The DBF file is preferred to a store table of the same name. When neither exists, or
            // there is no reports table to add to, the step does nothing and counts as successful.
            if (reports && !v70.isEmpty()) convert::appendFile(db_, QStringLiteral("reports"), convert::Format::DbfOlder, v70);
            else if (reports && db_.tableExists(Role::Program, QStringLiteral("v70rep"))) appendStoreTable(QStringLiteral("v70rep"), QStringLiteral("reports"));
        });
        // 6. The dictionary and the tables
        if (!db_.tableExists(Role::Program, QStringLiteral("hw6_dict")))
            throw Stop{QStringLiteral("The data dictionary file HW6_DICT.DBF was not located.")};
        // The tables are about to be dropped and renamed, so no alias may still be open on them.
        s_.closeAllAliases();
        dict_ = Dictionary::fromTable(db_);
        QStringList tables;
        // CONFIG and REPORTS belong to the program folder and have steps of their own, 7 and 8;
        // the rest is rebuilt in the data folder.
        for (const QString& t : dict_.tables())
            if (t != QLatin1String("CONFIG") && t != QLatin1String("REPORTS")) tables << t;
        // The alphabetical order is relied on. ACTIVITY comes before EXPN_SEC and TIME_SEC, whose
        // lines take their references from it, and TIME_PRI comes before TIME_SEC, so the header
        // totals are summed while the lines still have their old layout.
        std::sort(tables.begin(), tables.end());
        // 7. The configuration
        ui_.waitWindow(QStringLiteral("Converting CONFIG"));
        // The update is a second step that runs only when the rebuild succeeded, since it needs
        // the columns of the new layout.
        if (step(7, QStringLiteral("CONFIG"), [&] { rebuildTable(db_, dict_, Role::Program, prog, QStringLiteral("config")); }))
            step(7, QStringLiteral("CONFIG"), [&] {
                db_.exec(QStringLiteral("UPDATE main.config SET cfg_mon = 1, cfg_tue = 1, cfg_wed = 1, cfg_thu = 1, "
                                        "cfg_fri = 1, cfg_sat = 1, cfg_sun = 1, cfg_normal = 40"));
            });
        // 8. The report catalogue
        ui_.waitWindow(QStringLiteral("Converting REPORTS"));
        if (step(8, QStringLiteral("REPORTS"), [&] { rebuildTable(db_, dict_, Role::Program, prog, QStringLiteral("reports")); }))
            step(8, QStringLiteral("REPORTS"), [&] {
                WriteTransaction tx(db_);
                db_.exec(QStringLiteral("UPDATE main.reports SET user_def = 0"));
                const FieldDef rel = *dict_.tableDef(QStringLiteral("REPORTS")).field(QStringLiteral("relations"));
                // Finds BUDG anywhere in the class and in any case. These reports get the two
                // relations put in front of their own: "x" becomes "dep_code into
                // department,emp_code into employee,x".
                QSqlQuery q = db_.exec(QStringLiteral("SELECT _recno, relations FROM main.reports "
                                                      "WHERE instr(upper(rep_class), 'BUDG') > 0"));
                // The rows are collected first, so that no update changes the table while the
                // query is still reading it.
                QList<QPair<qint64, QVariant>> rows;
                while (q.next())
                    rows << qMakePair(q.value(0).toLongLong(),
                                      rel.toStored(QStringLiteral("dep_code into department,emp_code into employee,") +
                                                   q.value(1).toString()));
                for (const auto& [recno, value] : rows)
                    db_.exec(QStringLiteral("UPDATE main.reports SET relations = ? WHERE _recno = ?"), {value, recno});
                tx.commit();
            });
        // 9. Every data table, with its fix-up; exclusive use first
        bool exclusive = false;
        if (db_.hasData()) {
            // Failing to get exclusive use does not end the run. The flag makes each table fail
            // inside its own step, so the log names every table that was not converted.
            try {
                db_.acquireExclusive();
                exclusive = true;
            } catch (const StoreError&) {
            }
        }
        for (const QString& t : tables) {
            ui_.waitWindow(QStringLiteral("Converting ") + t);
            const bool rebuilt = step(9, t, [&] {
                if (!exclusive)
                    throw StoreError(err::FileInUse,
                                     QStringLiteral("File access is denied: a table is still open in another session"));
                // oldLines_ is read at this moment, not when the loop starts: the fix-up of
                // TIME_PRI has set it by then if the lines came from a DBF file. If it is empty,
                // TIME_SEC is rebuilt from its usual source.
                rebuildTable(db_, dict_, Role::Data, dataFolder_, t, t == QLatin1String("TIME_SEC") ? oldLines_ : QString());
            });
            // A table that failed keeps its old layout, which the fix-ups are not written for.
            if (rebuilt) fixUp(t);
        }
        if (exclusive) db_.releaseExclusive();
        // The old lines are needed until TIME_SEC has been rebuilt, so the TEMP table is dropped
        // only after the loop.
        if (!oldLines_.isEmpty()) db_.exec(QStringLiteral("DROP TABLE IF EXISTS temp.%1").arg(oldLines_));
        // 17. The end of the run
        ui_.clearWait();
        writeLog();
        // A single failed step is enough to skip the configuration and the version file and to
        // offer the log instead.
        if (ok_) {
            ui_.messageBox(QStringLiteral("The basic conversion routine is now complete. "
                                          "You must now make some additions to the system configuration"),
                           Buttons::Ok, Icon::Information, Button::Ok, Title);
            // Closed and then opened afresh, so that configure_ finds charge and config open on
            // the rebuilt tables.
            s_.closeAllAliases();
            s_.openAlias(QStringLiteral("charge"));
            s_.openAlias(QStringLiteral("config"));
            if (configure_) configure_();
            QFile f(QDir(prog).filePath(QStringLiteral("ver60.txt")));
            if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write("Quorvella Version 9.0.0");
        } else if (ui_.messageBox(QStringLiteral("The conversion routine was not completed successfully. "
                                                 "Would you like to view the error log?"),
                                  Buttons::YesNo, Icon::Information, Button::Yes, Title) == Button::Yes) {
            showTextWindow(ui_, QStringLiteral("v60conv.log"), lines_.join(QStringLiteral("\r\n")));
        }
    }

    // 10 to 16, on the rebuilt table.
    void fixUp(const QString& t) {
        // Picks the correction that belongs to the table; a name without a branch needs none. Each
        // one runs as a step of its own, so its failure is logged without undoing the rebuild,
        // which is already committed.
        if (t == QLatin1String("ACTIVITY")) {
            step(10, t, [&] {
                WriteTransaction tx(db_);
                QSqlQuery q = db_.exec(QStringLiteral("SELECT _recno FROM data.activity WHERE act_ref = 0 ORDER BY _recno"));
                QList<qint64> rows;
                while (q.next()) rows << q.value(0).toLongLong();
                // Every activity without a reference gets its own call of nextActRef, in stored
                // order.
                for (qint64 r : rows)
                    db_.exec(QStringLiteral("UPDATE data.activity SET act_ref = ? WHERE _recno = ?"), {nextActRef(s_), r});
                // A blank project code, or one containing the character with code 5, makes an
                // activity global. This has to run before the next update, which clears client and
                // project by that flag, including on activities that were global already.
                db_.exec(QStringLiteral("UPDATE data.activity SET act_global = 1 "
                                        "WHERE trim(prj_code) = '' OR instr(prj_code, char(5)) > 0"));
                db_.exec(QStringLiteral("UPDATE data.activity SET clt_code = '', prj_code = '' WHERE act_global = 1"));
                tx.commit();
            });
        } else if (t == QLatin1String("CLIENT")) {
            // Every client whose flag is 0 is set to in use.
            step(11, t, [&] { db_.exec(QStringLiteral("UPDATE data.client SET clt_in_use = 1 WHERE clt_in_use = 0")); });
        } else if (t == QLatin1String("VAT_RATE")) {
            step(12, t, [&] {
                WriteTransaction tx(db_);
                QSqlQuery q = db_.exec(QStringLiteral("SELECT cfg_vat1, cfg_vat2, cfg_vat3, cfg_vat4, cfg_vat5, cfg_vat6 "
                                                      "FROM main.config ORDER BY _recno LIMIT 1"));
                // CONFIG was rebuilt in step 7, so its first row can be read here. Zero rates are
                // skipped: 17.5, 0, 5, 0, 0, 0 would add two rows. Without a configuration row
                // nothing is added.
                if (q.next())
                    for (int i = 0; i < 6; ++i) {
                        const double rate = q.value(i).toDouble();
                        if (rate == 0) continue;
                        db_.exec(QStringLiteral("INSERT INTO data.vat_rate (vat_rate, vat_text) VALUES (?, ?)"),
                                 {rate, rateText(rate)});
                    }
                tx.commit();
            });
        } else if (t == QLatin1String("CHARGE")) {
            step(13, t, [&] {
                WriteTransaction tx(db_);
                // The two default codes go only into an empty table; codes carried over from the
                // older release are left alone.
                if (db_.scalar(QStringLiteral("SELECT COUNT(*) FROM data.charge")).toInt() == 0) {
                    db_.exec(QStringLiteral("INSERT INTO data.charge (code, \"desc\") VALUES ('C', 'Chargeable')"));
                    db_.exec(QStringLiteral("INSERT INTO data.charge (code, \"desc\") VALUES ('N', 'Non-Chargeable')"));
                }
                tx.commit();
            });
        } else if (t == QLatin1String("EXPN_SEC") || t == QLatin1String("TIME_SEC")) {
            step(14, t, [&] { setActivityReferences(t.toLower()); });
        } else if (t == QLatin1String("TIME_PRI")) {
            step(15, t, [&] { headerTotals(); });
        } else if (t == QLatin1String("VOCAB")) {
            step(16, t, [&] { vocabulary(); });
        } else if (t == QLatin1String("EMPLOYEE")) {
            // A clear-text password of the older release is kept as its hash from now on.
            step(9, t, [&] {
                WriteTransaction tx(db_);
                QSqlQuery q = db_.exec(QStringLiteral("SELECT _recno, password FROM data.employee"));
                QList<QPair<qint64, QString>> rows;
                while (q.next())
                    if (passwordNeedsHash(q.value(1).toString())) rows << qMakePair(q.value(0).toLongLong(), q.value(1).toString());
                // Only the passwords picked out by passwordNeedsHash are replaced, so a value
                // already hashed is not hashed a second time when the conversion is repeated.
                for (const auto& [recno, clear] : rows)
                    db_.exec(QStringLiteral("UPDATE data.employee SET password = ? WHERE _recno = ?"), {hashPassword(clear), recno});
                tx.commit();
            });
        }
    }

    void setActivityReferences(const QString& lines) {
        WriteTransaction tx(db_);
        const QString t = QStringLiteral("data.") + lines;
        // The index and the update are worth their time only if some line lacks its reference;
        // otherwise the table is left as it is.
        if (db_.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM %1 WHERE tim_actref = 0)").arg(t)).toInt() != 0) {
            // Covers the three codes and then _recno, so each lookup finds its first match without
            // scanning or sorting the activities. It is a work index, dropped again before the
            // commit.
            db_.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS data.v60conv_temp ON activity (clt_code, prj_code, act_code, _recno)"));
            // If several activities share the three codes, the one stored first gives the
            // reference. A line without a match gets 0 rather than NULL.
            db_.exec(QStringLiteral("UPDATE %1 SET tim_actref = COALESCE((SELECT a.act_ref FROM data.activity a "
                                    "WHERE a.clt_code = %1.clt_code AND a.prj_code = %1.prj_code AND a.act_code = %1.act_code "
                                    "ORDER BY a._recno LIMIT 1), 0)")
                         .arg(t));
            db_.exec(QStringLiteral("DROP INDEX IF EXISTS data.v60conv_temp"));
        }
        tx.commit();
    }

    // The lines still in their old layout: a DBF source is read into a TEMP table of its
    // own, so no DBF file is written; a store table is changed where it is.
    void headerTotals() {
        QString lines, linesTable;
        const QString dbf = findTableFile(dataFolder_, QStringLiteral("time_sec"));
        if (!dbf.isEmpty()) {
            auto reader = convert::openReader(convert::Format::DbfOlder, dbf);
            TableDef old{QStringLiteral("v60_time_sec"), reader->fields()};
            // Only the field list was needed; the reader is released before appendFile opens the
            // same file.
            reader.reset();
            db_.createTable(Role::Temp, old, true);
            convert::appendFile(db_, old.name, convert::Format::DbfOlder, dbf);
            // Lines with no hours are dropped here and so do not reach the new TIME_SEC either,
            // which is filled from this table.
            db_.exec(QStringLiteral("DELETE FROM temp.v60_time_sec WHERE tim_tothrs = 0"));
            // Hands the table over to step 9, which passes it to rebuildTable as the source for
            // TIME_SEC.
            oldLines_ = old.name;
            lines = QStringLiteral("temp.v60_time_sec");
            linesTable = old.name;
        } else if (db_.tableExists(Role::Data, QStringLiteral("time_sec"))) {
            WriteTransaction tx(db_);
            // oldLines_ stays empty on this path: TIME_SEC is later rebuilt from this same store
            // table, already without the lines deleted here.
            db_.exec(QStringLiteral("DELETE FROM data.time_sec WHERE tim_tothrs = 0"));
            tx.commit();
            lines = QStringLiteral("data.time_sec");
            linesTable = QStringLiteral("time_sec");
        } else {
            // No lines in either form, so there is nothing to sum and the headers keep the totals
            // they have.
            return;
        }
        static const char* days[] = {"tim_mon", "tim_tue", "tim_wed", "tim_thu", "tim_fri", "tim_sat", "tim_sun"};
        // A day column the older layout did not have counts as zero.
        const TableDef old = db_.tableDef(linesTable);
        QStringList sums, total;
        for (int d = 0; d < 7; ++d) {
            const QString col = old.field(QLatin1String(days[d])) ? QStringLiteral("l.") + QLatin1String(days[d])
                                                                  : QStringLiteral("0");
            // The week's total is rounded once, from the unrounded day sums, so it can differ from
            // the rounded days added up: two days of 0.004 show as 0 and 0, while the total of
            // 0.008 becomes 0.01.
            sums << QStringLiteral("round(COALESCE(SUM(%1), 0), 2) AS d%2").arg(col).arg(d + 1);
            total << QStringLiteral("COALESCE(SUM(%1), 0)").arg(col);
        }
        // The sums of every sheet in one pass over the lines; then each header in turn.
        db_.exec(QStringLiteral("DROP TABLE IF EXISTS temp.v60_totals"));
        db_.exec(QStringLiteral("CREATE TEMP TABLE v60_totals AS SELECT l.emp_code AS emp_code, l.tim_wedate AS tim_wedate, "
                                "%1, round(%2, 2) AS hrs FROM %3 l GROUP BY l.emp_code, l.tim_wedate")
                     .arg(sums.join(QLatin1String(", ")), total.join(QLatin1String(" + ")), lines));
        db_.exec(QStringLiteral("CREATE INDEX temp.v60_totals_key ON v60_totals (emp_code, tim_wedate)"));
        struct Totals {
            qint64 recno;
            QVariantList values;   // day1_tot .. day7_tot, tim_hrs; empty for a header without lines
        };
        QList<Totals> headers;
        {
            // hrs cannot be NULL in a totals row because each sum is wrapped in COALESCE, so a
            // NULL here means that the join found no lines for the header. The block closes the
            // query before the updates start.
            QSqlQuery q = db_.exec(QStringLiteral("SELECT h._recno, t.hrs IS NOT NULL, t.d1, t.d2, t.d3, t.d4, t.d5, t.d6, "
                                                  "t.d7, t.hrs FROM data.time_pri h LEFT JOIN temp.v60_totals t "
                                                  "ON t.emp_code = h.emp_code AND t.tim_wedate = h.tim_wedate "
                                                  "ORDER BY h._recno"));
            while (q.next()) {
                Totals t{q.value(0).toLongLong(), {}};
                if (q.value(1).toInt() != 0)
                    for (int i = 2; i < 10; ++i) t.values << q.value(i);
                headers << t;
            }
        }
        const QString update = QStringLiteral("UPDATE data.time_pri SET day1_tot = ?, day2_tot = ?, day3_tot = ?, "
                                              "day4_tot = ?, day5_tot = ?, day6_tot = ?, day7_tot = ?, tim_hrs = ? "
                                              "WHERE _recno = ?");
        WriteTransaction tx(db_);
        for (int i = 0; i < headers.size(); ++i) {
            ui_.waitWindow(QStringLiteral("TIME_PRI : Converting record %1 of %2").arg(i + 1).arg(headers.size()));
            const Totals& t = headers.at(i);
            if (t.values.isEmpty()) continue;   // a header without lines keeps its totals
            // The eight totals and the record number fill the nine marks in order, so the values
            // must stay in the order of the SELECT.
            Statement st(db_, update, t.values + QVariantList{t.recno});
            st.next();
        }
        tx.commit();
        db_.exec(QStringLiteral("DROP TABLE IF EXISTS temp.v60_totals"));
    }

    void vocabulary() {
        const int n = db_.scalar(QStringLiteral("SELECT COUNT(*) FROM data.vocab")).toInt();
        // Three cases: an empty table gets the full vocabulary, one with 1 to 14 rows gets the
        // four titles below, and one with 15 or more is left alone. Eleven rows become 15, so a
        // further run adds nothing to them.
        if (n == 0) {
            Crea_Voc(s_);
        } else if (n < 15) {
            WriteTransaction tx(db_);
            // The leading spaces are part of the stored titles.
            for (const auto& [title, term] :
                 {std::pair{"AUTHORISATIONS", ""}, std::pair{"  Authorise a Timesheet", "Authorise"},
                  std::pair{"  Re-open a Timesheet", "Re-open"}, std::pair{"  Overtime Multipliers", "Uplifts"}})
                db_.exec(QStringLiteral("INSERT INTO data.vocab (voc_title, voc_curr) VALUES (?, ?)"),
                         {QString::fromLatin1(title), QString::fromLatin1(term)});
            tx.commit();
        }
    }

    void appendStoreTable(const QString& from, const QString& to) {
        const TableDef src = db_.tableDef(from), dst = db_.tableDef(to);
        QStringList cols;
        // Only columns known to both tables are copied. The same list serves the INSERT and the
        // SELECT, so each value lands in the column of its own name.
        for (const FieldDef& f : dst.fields)
            if (src.field(f.name)) cols << quoteIdent(f.name.toLower());
        WriteTransaction tx(db_);
        db_.exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3 ORDER BY _recno")
                     .arg(db_.qualified(to), cols.join(QLatin1Char(',')), db_.qualified(from)));
        tx.commit();
    }

    // A step under the run's own handler: an error is logged and the run goes on.
    bool step(int line, const QString& table, const std::function<void()>& fn) {
        try {
            fn();
            return true;
        } catch (const Stop&) {
            // Stop and ProgramEnded are ways of ending the run, not errors of a step. Without
            // these two handlers the one below would log them and carry on.
            throw;
        } catch (const ProgramEnded&) {
            throw;
        } catch (...) {
            const ErrorInfo e = ErrorHandlers::describe(std::current_exception(), table, Module);
            // Never set back to true, so one failure decides how the run ends.
            ok_ = false;
            // The "line" in the log is the number of the step, not a place in the source. With a
            // table the entry names the table and leaves out the message; without one the message
            // is given.
            if (table.isEmpty()) log(QStringLiteral("Error %1 %2 in line %3").arg(e.number).arg(e.message).arg(line));
            else log(QStringLiteral("Error %1 in line %2 when converting table %3").arg(e.number).arg(line).arg(table));
            return false;
        }
    }

    void log(const QString& line) {
        lines_ << line;
        writeLog();
    }

    void writeLog() {
        // The whole log is rewritten for each entry, so the file is complete up to the last entry
        // even if the program breaks off.
        QFile f(QDir(s_.programFolder).filePath(QStringLiteral("v60conv.log")));
        // A log that cannot be opened does not stop the conversion; the lines stay in memory,
        // where the closing question can still show them.
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
        QByteArray out;
        for (const QString& l : lines_) out += l.toUtf8() + "\r\n";
        f.write(out);
    }

    // 18.
    [[noreturn]] void quitProg() {
        ui_.clearWait();
        // The answer is not used; either button leads on to the end of the program.
        ui_.messageBox(QStringLiteral("Quorvella conversion is complete    Before continuing Quorvella must be restarted\n\n"
                                      "Click here to continue"),
                       Buttons::YesNo, Icon::Information, Button::Yes, Title);
        // Has to run before endProgram, because the sign-off on exit goes by s_.current_log.
        reopenAccessLog();
        endProgram(s_);
    }

    // The session's own row of the access log, to be found again once the log is rebuilt.
    void noteLogRow() {
        if (s_.current_log <= 0 || !db_.hasData() || !db_.tableExists(Role::Data, QStringLiteral("logfile"))) return;
        QSqlQuery q = db_.exec(QStringLiteral("SELECT username, date_on FROM data.logfile WHERE _recno = ?"), {s_.current_log});
        // User and logon time identify the row after the rebuild, when its number no longer does.
        // If nothing is noted, reopenAccessLog leaves the session's number as it is.
        if (q.next()) logRow_ = {q.value(0), q.value(1)};
    }

    // The rebuilt log numbers its rows afresh, and carries the older release's rows over
    // the session's own: the exit routine must sign off this session's row, no other.
    void reopenAccessLog() {
        if (logRow_.isEmpty()) return;
        try {
            // Only a row without a sign-off time qualifies, and of several the one added last is
            // taken.
            const QVariant found = db_.scalar(QStringLiteral("SELECT _recno FROM data.logfile WHERE username = ? AND date_on = ? "
                                                             "AND COALESCE(date_off, '') = '' ORDER BY _recno DESC LIMIT 1"),
                                              logRow_);
            if (found.isValid() && !found.isNull()) {
                s_.current_log = found.toLongLong();
                return;
            }
            // The session's row is missing when the log was rebuilt from a DBF file, so it is
            // added again with its old logon time and its new number goes to the session.
            WriteTransaction tx(db_);
            Statement st(db_, QStringLiteral("INSERT INTO data.logfile (username, date_on) VALUES (?, ?)"), logRow_);
            st.next();
            s_.current_log = st.lastInsertId();
            tx.commit();
        } catch (const StoreError&) {
            s_.current_log = 0;   // better no sign-off than another session's
        }
    }

    Session& s_;
    Ui& ui_;
    Database& db_;
    // May be empty; it is called only after a run without errors.
    std::function<void()> configure_;
    Dictionary dict_;
    QStringList lines_;
    // Empty when no data folder is open; findTableFile then finds nothing.
    QString dataFolder_;
    // Name of the TEMP table with the old timesheet lines, set by headerTotals only when they came
    // from a DBF file.
    QString oldLines_;
    QVariantList logRow_;   // username, date_on
    bool ok_ = true;
};

} // namespace

// Does not return to its caller, because go ends the program whether the conversion succeeded or
// not.
void v60conv(Session& s, const std::function<void()>& configure) {
    Run run(s, configure);
    run.go();
}

} // namespace qv
