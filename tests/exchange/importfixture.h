#pragma once
// A program folder with the database open, the session's error handler in force and
// the import definitions window's tables opened as the window opens them.
#include "data/opendata.h"
#include "data/programfolderfixture.h"
#include "exchange/formats.h"
#include "exchange/import_rules.h"
#include "platform/session.h"
#include "screens/errhand.h"
#include "support/scriptedui.h"

#include <gtest/gtest.h>

namespace qv::test {

struct ImportFixture : ::testing::Test {
    ScriptedUi ui;
    ProgramFolderFixture folder;
    std::unique_ptr<Session> s = folder.session(ui);
    std::unique_ptr<ImportDefinitions> defs;

    void SetUp() override {
        opendata(*s);
        s->errors().setSessionHandler(errhand(*s));
    }
    void TearDown() override {
        if (defs && defs->isOpen()) defs->close();
        ui.verify();
    }

    void openDefs() {
        defs = std::make_unique<ImportDefinitions>(*s);
        ASSERT_TRUE(defs->open());
    }
    void sql(const QString& q, const QVariantList& params = {}) { s->db().exec(q, params); }
    int count(const QString& table, const QString& where = QStringLiteral("1"), const QVariantList& p = {}) {
        return s->db().scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(table, where), p).toInt();
    }
    // A definition with the given title, format and rule, made as New and stage 1 make it.
    void addDefinition(const QString& title, const QString& format = importFormatTexts().constFirst(), int rule = 1) {
        defs->beginNew();
        defs->hdr().replace({{QStringLiteral("desc"), title},
                             {QStringLiteral("format"), format},
                             {QStringLiteral("overwrite"), rule}});
        defs->select(title);
    }
    // The definition's rows of a table: field names in sequence order, with their source.
    QStringList detFields(const QString& title, const QString& table) {
        QStringList out;
        QSqlQuery q = s->db().exec(QStringLiteral("SELECT field_name, datapath, sequence FROM data.imp_det WHERE "
                                                  "desc = ? AND table_name = ? ORDER BY sequence"),
                                   {title, table});
        while (q.next())
            out << QStringLiteral("%1@%2#%3").arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString());
        return out;
    }
};

} // namespace qv::test
