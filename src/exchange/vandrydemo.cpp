// The demonstration program folder's Vandry side: its company table in VANDRY and
// a few planned materials in vdy_mats.dbf, with the configuration naming the folder.
#include "exchange/material.h"

#include "platform/convert/tablefile.h"
#include "platform/store/database.h"

#include <QDir>
#include <QFile>

namespace qv {

// Prepares the Vandry side of a program folder whose configuration can already be opened. It reads
// the data folder from the configuration, writes the company table and a placeholder index under
// VANDRY, then the planned materials into the data folder. The configuration gets the VANDRY path
// last, in its own transaction, so an exception while writing the tables leaves that setting as it
// was.
void makeVandryDemo(const QString& programFolder) {
    Database db;
    db.openProgram(programFolder);
    // QDir::filePath keeps an absolute cfg_data as it is and puts a relative one under the program
    // folder.
    const QString dataFolder =
        QDir(programFolder).filePath(db.scalar(QStringLiteral("SELECT cfg_data FROM main.config")).toString().trimmed());
    const QString vandry = QDir(programFolder).filePath(QStringLiteral("VANDRY"));
    QDir().mkpath(vandry);
    using convert::Row;
    auto company = convert::createWriter(convert::Format::DbfCurrent, QDir(vandry).filePath(QStringLiteral("company.dbf")),
                                         {{QStringLiteral("co_name"), 'C', 40, 0}, {QStringLiteral("co_notes"), 'M', 10, 0}});
    company->write(Row{QStringLiteral("Vandry demonstration company"), QStringLiteral("Materials planned for activities")});
    company->commit();
    QFile index(QDir(vandry).filePath(QStringLiteral("company.mdx")));   // Vandry's index; its presence is what counts
    if (index.open(QIODevice::WriteOnly)) index.write(QByteArray(512, '\0'));
    auto mats = convert::createWriter(
        convert::Format::DbfCurrent, QDir(dataFolder).filePath(QStringLiteral("vdy_mats.dbf")),
        {{QStringLiteral("clt_code"), 'C', 5, 0}, {QStringLiteral("prj_code"), 'C', 6, 0},
         {QStringLiteral("act_code"), 'C', 4, 0}, {QStringLiteral("sub_act"), 'C', 10, 0},
         {QStringLiteral("mat_type"), 'C', 10, 0}, {QStringLiteral("mat_code"), 'C', 15, 0},
         {QStringLiteral("mat_desc"), 'C', 50, 0}, {QStringLiteral("qty_plan"), 'N', 10, 2},
         {QStringLiteral("qty_actual"), 'N', 10, 2}});
    // The first two materials have blank client, project and activity codes; the third is tied to
    // DEMO, P1, SURV. Values follow the order of the field list above, so a change there has to be
    // made in these rows too.
    mats->write(Row{QString(), QString(), QString(), QString(), QStringLiteral("PAPER"), QStringLiteral("A4-80"),
                    QStringLiteral("A4 copier paper, 80 g, reams"), 20.0, 0.0});
    mats->write(Row{QString(), QString(), QString(), QString(), QStringLiteral("MEDIA"), QStringLiteral("USB-32"),
                    QStringLiteral("USB drives, 32 GB"), 5.0, 2.0});
    mats->write(Row{QStringLiteral("DEMO"), QStringLiteral("P1"), QStringLiteral("SURV"), QString(),
                    QStringLiteral("PRINT"), QStringLiteral("A1-PLOT"), QStringLiteral("A1 survey plots"), 12.0, 0.0});
    mats->commit();
    WriteTransaction tx(db);
    db.exec(QStringLiteral("UPDATE main.config SET vandry = ?"), {vandry});
    tx.commit();
    db.close();
}

} // namespace qv
