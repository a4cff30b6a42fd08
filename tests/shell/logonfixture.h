#pragma once
// A program folder with its data opened, and helpers to add staff rows and
// access-log rows as the tests need them.
#include "data/opendata.h"
#include "data/password.h"
#include "data/programfolderfixture.h"
#include "platform/session.h"
#include "support/scriptedui.h"

#include <QVariantMap>
#include <map>
#include <string>
#include <gtest/gtest.h>

namespace qv::test {

struct LogonFixture : ::testing::Test {
    ProgramFolderFixture folder;
    ScriptedUi ui;
    std::unique_ptr<Session> s;
    int quits = 0;   // runs of the session's exit routine

    void SetUp() override { s = openSession(); }

    std::unique_ptr<Session> openSession() {
        auto session = folder.session(ui);
        opendata(*session);
        session->quit = [this] { ++quits; };
        return session;
    }

    // A staff row with its password in the given stored form and the given rights.
    qint64 addUser(const QString& code, const QString& storedPassword, QVariantMap rights = {}) {
        rights.insert(QStringLiteral("emp_code"), code);
        rights.insert(QStringLiteral("password"), storedPassword);
        Alias& employee = s->alias(QStringLiteral("employee"));
        const qint64 recno = employee.append(rights);
        employee.goTop();
        return recno;
    }

    QString storedPassword(qint64 recno) {
        return s->db()
            .scalar(QStringLiteral("SELECT password FROM data.employee WHERE _recno = ?"), {recno})
            .toString();
    }

    qint64 logRows() { return s->db().scalar(QStringLiteral("SELECT COUNT(*) FROM data.logfile")).toLongLong(); }

    qint64 addLog(const QString& user, const QDateTime& on, const QDateTime& off = {}) {
        return s->alias(QStringLiteral("logfile"))
            .append({{QStringLiteral("username"), user},
                     {QStringLiteral("date_on"), on},
                     {QStringLiteral("date_off"), off}});
    }

    // Every access-log row as stored: recno -> "username|date_on|date_off".
    std::map<qint64, std::string> logContents() {
        std::map<qint64, std::string> rows;
        QSqlQuery q = s->db().exec(QStringLiteral("SELECT _recno, username, date_on, date_off FROM data.logfile"));
        while (q.next())
            rows[q.value(0).toLongLong()] =
                QStringList{q.value(1).toString(), q.value(2).toString(), q.value(3).toString()}
                    .join(QLatin1Char('|'))
                    .toStdString();
        return rows;
    }

    static inline const QString NotFound = QStringLiteral("This user ID and password could not be found");
    static inline const QString Locked =
        QStringLiteral("Your system administrator has locked the system.\nPlease try again later.");
};

} // namespace qv::test
