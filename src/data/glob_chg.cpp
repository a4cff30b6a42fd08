/*
 * Replaces one code by another in every table that the dictionary lists with that code's field.
 * The form passes the chosen kind and both texts to glob_chg, which first checks them without
 * changing data, then asks the other users to leave, closes the open tables and updates all the
 * tables in one transaction. The data is reopened whether the update succeeds or fails. The
 * dictionary supplies both the list of tables and the width limit, so a table it does not list is
 * left alone.
 */
#include "data/glob_chg.h"

#include "data/dictionary.h"
#include "data/opendata.h"
#include "data/syslock.h"
#include "platform/desktop/helpviewer.h"
#include "platform/session.h"
#include "platform/ui/fieldformat.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace qv {

namespace {

const QString Module = QStringLiteral("glob_chg");
const QString EntryError = QStringLiteral("Quorvella Data Entry Error");

void refuse(Session& s, const QString& text) {
    s.ui().messageBox(text, Buttons::Ok, Icon::Stop, Button::Ok, EntryError);
}

// EXISTS yields 0 or 1 even when nothing matches, so the scalar has a value to read.
bool holds(Database& db, const QString& sql, const QVariantList& params) {
    return db.scalar(QStringLiteral("SELECT EXISTS (%1)").arg(sql), params).toInt() != 0;
}

// Where codes of the kind are unique: a project code within its client, an activity
// code within its project (the global activities being one more such set).
bool newCodeInUse(Database& db, const QString& field, const QString& oldCode, const QString& newCode) {
    // Row a finds the clients that have the old code, row b looks for the new code under the same
    // client. If P1 exists under clients A and B, then P2 under C alone does not block the change,
    // but P2 under B does.
    if (field == QLatin1String("prj_code"))
        return holds(db,
                     QStringLiteral("SELECT 1 FROM data.project a JOIN data.project b ON b.clt_code = a.clt_code "
                                    "WHERE a.prj_code = ? AND b.prj_code = ?"),
                     {oldCode, newCode});
    if (field == QLatin1String("act_code"))
        return holds(db,
                     QStringLiteral("SELECT 1 FROM data.activity a JOIN data.activity b ON b.clt_code = a.clt_code "
                                    "AND b.prj_code = a.prj_code WHERE a.act_code = ? AND b.act_code = ?"),
                     {oldCode, newCode});
    // These codes are unique across their whole table, so one row with the new code is enough to
    // refuse and the old code plays no part.
    static const QHash<QString, QString> owner{{QStringLiteral("dep_code"), QStringLiteral("departmt")},
                                               {QStringLiteral("emp_code"), QStringLiteral("employee")},
                                               {QStringLiteral("clt_code"), QStringLiteral("client")},
                                               {QStringLiteral("job_code"), QStringLiteral("job")}};
    const QString table = owner.value(field);
    // A kind without its owner table here has nothing to clash with and counts as free.
    if (table.isEmpty() || !db.tableExists(Role::Data, table)) return false;
    return holds(db, QStringLiteral("SELECT 1 FROM data.%1 WHERE %2 = ?").arg(table, quoteIdent(field)), {newCode});
}

// The width of the narrowest field the code goes into.
int narrowestWidth(const Dictionary& dict, const QString& field) {
    // Zero stands for "no such field found", and the caller then skips the length check. Widths of
    // 8 and 6 give 6, so that the new code fits in each table.
    int width = 0;
    for (const DictRow& r : dict.rows())
        if (r.field_name.compare(field, Qt::CaseInsensitive) == 0 && r.field_len > 0)
            width = width == 0 ? r.field_len : std::min(width, r.field_len);
    return width;
}

void changeTables(Session& s, const QStringList& tables, const QString& field, const QString& oldCode,
                  const QString& newCode) {
    Database& db = s.db();
    const QString col = quoteIdent(field);
    WriteTransaction tx(db);
    for (const QString& t : tables) {
        s.ui().waitWindow(QStringLiteral("Updating %1: - Changing code %2 to %3").arg(t, oldCode, newCode));
        // The dictionary gives table names in upper case; the store is addressed with lower-case
        // ones.
        const QString table = db.qualified(t.toLower());
        // Strips leading spaces from the codes first, because the next statement compares exactly:
        // a stored "  AB" would not match "AB". This touches each code in the column that starts
        // with a space, not just the old one.
        db.exec(QStringLiteral("UPDATE %1 SET %2 = ltrim(%2, ' ') WHERE substr(%2, 1, 1) = ' '").arg(table, col));
        db.exec(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %2 = ?").arg(table, col), {newCode, oldCode});
    }
    tx.commit();
    // Reached only once the commit has gone through; an exception above skips it.
    db.noteWrite();
}

} // namespace

// A kind is passed around as its index in this list, and the form fills its combo box from the
// list in the same order. The field names are also what newCodeInUse decides by.
const QList<CodeKind>& codeKinds() {
    static const QList<CodeKind> kinds{{QStringLiteral("Department"), QStringLiteral("dep_code")},
                                       {QStringLiteral("Employee"), QStringLiteral("emp_code")},
                                       {QStringLiteral("Client"), QStringLiteral("clt_code")},
                                       {QStringLiteral("Project"), QStringLiteral("prj_code")},
                                       {QStringLiteral("Activity"), QStringLiteral("act_code")},
                                       {QStringLiteral("Job"), QStringLiteral("job_code")}};
    return kinds;
}

QStringList codeTables(const Dictionary& dict, const QString& field) {
    QStringList tables;
    // Fields are compared without regard to case, since the dictionary holds FIELD names in upper
    // case and codeKinds gives them in lower case.
    for (const DictRow& r : dict.rows())
        if (r.field_name.compare(field, Qt::CaseInsensitive) == 0 && !tables.contains(r.table_name))
            tables << r.table_name;
    std::sort(tables.begin(), tables.end());
    return tables;
}

ChangeResult glob_chg(Session& s, int kind, const QString& oldText, const QString& newText) {
    // 1-2
    QString oldCode = oldText;
    while (oldCode.endsWith(QLatin1Char(' '))) oldCode.chop(1);
    const QString newCode = newText.trimmed();
    // A kind of -1 is what the combo box reports while nothing is chosen.
    if (kind < 0 || kind >= codeKinds().size() || oldCode.isEmpty() || newCode.isEmpty()) {
        refuse(s, QStringLiteral("Please complete all the fields"));
        return ChangeResult::Incomplete;
    }
    Database& db = s.db();
    const QString field = codeKinds().at(kind).field;
    const Dictionary dict = Dictionary::fromTable(db);
    const int width = narrowestWidth(dict, field);
    // The length and clash checks come before anyone is asked to leave, so a refused change does
    // not disturb the other users.
    if (width > 0 && newCode.size() > width) {
        refuse(s, QStringLiteral("The new code may have at most %1 characters").arg(width));
        return ChangeResult::Refused;
    }
    if (newCodeInUse(db, field, oldCode, newCode)) {
        refuse(s, QStringLiteral("The new code %1 is already in use").arg(newCode));
        return ChangeResult::Refused;
    }
    // 3-4
    if (!askOthersToLeave(s)) return ChangeResult::Ended;
    // From here on the tables are closed, so each way out below has to call opendata again.
    s.closeAllAliases();
    // 5-6: one transaction, so that no table is left with the new code after an error
    const QStringList tables = codeTables(dict, field);
    try {
        // A false result from run is turned into AbandonOperation, so that this case and one
        // thrown inside it take the same path: clear the wait message, reopen the data, pass the
        // exception on. The completion message is then not reached.
        if (!s.errors().run(QStringLiteral("change codes"), [&] { changeTables(s, tables, field, oldCode, newCode); },
                            Module))
            throw AbandonOperation();
    } catch (const AbandonOperation&) {
        s.ui().clearWait();
        opendata(s, false);
        throw;
    }
    s.ui().clearWait();
    // 7-9
    if (db.markerExists(QLatin1String(SysLockMarker))) db.dropMarker(QLatin1String(SysLockMarker));
    opendata(s, false);
    s.ui().messageBox(QStringLiteral("The conversion process is complete."), Buttons::Ok, Icon::Information, Button::Ok,
                      QStringLiteral("Quorvella"));
    return ChangeResult::Changed;
}

GlobChgForm::GlobChgForm(Session& s, QWidget* parent) : Dialog(parent), s_(s) {
    setObjectName(QStringLiteral("glob_chg"));
    setWindowTitle(QStringLiteral("Code Global Change "));
    setWindowFlags(windowFlags() & ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    setHelpTopic(this, QString::fromLatin1(HelpTopic));

    cboType_ = new QComboBox(this);
    cboType_->setObjectName(QStringLiteral("cboType"));
    cboType_->setEditable(false);
    for (const CodeKind& k : codeKinds()) cboType_->addItem(k.shown);
    // Starts with no kind chosen, so the user has to pick one; otherwise glob_chg answers
    // Incomplete.
    cboType_->setCurrentIndex(-1);
    cboType_->setStatusTip(QStringLiteral("Choose the type of code to be changed"));
    auto codeBox = [this](const QString& name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(name);
        // The line edit is the validator's parent and deletes it along with itself.
        e->setValidator(new MaskValidator(QString(), true, 0, e));
        return e;
    };
    txtOldCode_ = codeBox(QStringLiteral("txtOldCode"));
    txtOldCode_->setStatusTip(QStringLiteral("Enter the code to be changed"));
    txtNewCode_ = codeBox(QStringLiteral("txtNewCode"));
    cmdChange_ = button(QStringLiteral("cmdChange"), QStringLiteral("C&hange"), this);
    cmdClose_ = button(QStringLiteral("cmdClose"), QStringLiteral("&Close"), this);
    // Close is both the default and the cancel button, so a change has to be asked for through its
    // own button.
    setDefaultButton(cmdClose_);
    setCancelButton(cmdClose_);

    auto* grid = new QGridLayout;
    grid->addWidget(label(QStringLiteral("lblType"), QStringLiteral("Type of code to change"), this), 0, 0);
    grid->addWidget(cboType_, 0, 1);
    grid->addWidget(label(QStringLiteral("lblOldCode"), QStringLiteral("Code to be changed"), this), 1, 0);
    grid->addWidget(txtOldCode_, 1, 1);
    grid->addWidget(label(QStringLiteral("lblNewCode"), QStringLiteral("New Code"), this), 2, 0);
    grid->addWidget(txtNewCode_, 2, 1);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(grid);
    lay->addLayout(buttonRow({cmdChange_, cmdClose_}));
    setTabOrder(cboType_, txtOldCode_);
    setTabOrder(txtOldCode_, txtNewCode_);
    setTabOrder(txtNewCode_, cmdChange_);
    setTabOrder(cmdChange_, cmdClose_);

    // Connected through the session's error handling because change() can let AbandonOperation
    // out, and an exception must not escape into Qt's event loop. Closing needs no such wrapper.
    onSignal(cmdChange_, &QPushButton::clicked, s_.errors(), [this](bool) { change(); }, Module);
    connect(cmdClose_, &QPushButton::clicked, this, &QDialog::reject);
}

void GlobChgForm::change() {
    // After Incomplete the focus returns to the first field. The texts are left as typed whatever
    // the result, so a refused code can be corrected, and the dialog stays open for another
    // change.
    if (glob_chg(s_, cboType_->currentIndex(), txtOldCode_->text(), txtNewCode_->text()) == ChangeResult::Incomplete)
        cboType_->setFocus();
}

void openGlobChg(Session& s, QWidget* parent) {
    // The form lives on the stack and keeps a reference to the session, so both must last until
    // execDialog returns.
    GlobChgForm form(s, parent);
    s.ui().execDialog(form);
}

} // namespace qv
