/*
 * Adds a report to the catalogue and opens its layout for design. Leaving the file name box with a
 * free name enables the other fields; Create then checks the input, writes the catalogue row in
 * one transaction, copies a layout file when an existing report is the model, and hands the new
 * row to the designer. A fixed table of report types supplies both the choices on screen and the
 * values stored for them. The timesheet sample made for the designer is dropped again when the
 * designer returns.
 */
#include "reports/new_rep.h"

#include "data/dictionary.h"
#include "platform/report/layoutfile.h"
#include "platform/report/sessionreport.h"
#include "platform/session.h"
#include "reports/catalogue.h"
#include "reports/time_sum.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv {

namespace {

// Serves as both the alias name and the table name.
const QString Catalogue = QStringLiteral("reports");

struct TypeRow {
    const char* type;
    const char* cls;
    const char* main;
    const char* relations;
};
// The order here is the order in the type box, so the first entry is the preselected one. The
// class also matters to create, which stores sort fields for TIMESHEETS and EXPENSES only.
constexpr TypeRow Types[] = {
    {"Timesheet", "TIMESHEETS", "Time_Sum",
     "clt_code into client, clt_code+prj_code into project, emp_code into employee, tim_actref into activity,  "
     "dep_code into department"},
    {"Expenses", "EXPENSES", "Expn_Sec",
     "clt_code into client, clt_code+prj_code into project, emp_code into employee1, tim_actref into activity,  "
     "dep_code into department"},
    {"Client List", "LIST", "Client", ""},
    {"Project List", "LIST", "Project", ""},
    {"Activity List", "LIST", "Activity", ""},
    {"Employee List", "LIST", "Employee", "dep_code into department,job_code into job"},
    {"Department List", "LIST", "Department", ""},
    {"Job List", "LIST", "Job", ""},
    {"External", "EXTERNAL", "EXTERNAL", ""}};

QString catalogueTable(Session& s) { return s.db().qualified(Catalogue); }

} // namespace

QStringList reportTypes() {
    QStringList out;
    for (const TypeRow& t : Types) out << QString::fromLatin1(t.type);
    return out;
}

// Matches the type's text exactly, including case. On false the three outputs are left as the
// caller passed them.
bool reportTypeFields(const QString& type, QString& repClass, QString& mainFile, QString& relations) {
    for (const TypeRow& t : Types)
        if (type == QLatin1String(t.type)) {
            repClass = QString::fromLatin1(t.cls);
            mainFile = QString::fromLatin1(t.main);
            relations = QString::fromLatin1(t.relations);
            return true;
        }
    return false;
}

// Returns the alias the designer should show, or an empty string when there is none: "Client"
// gives "client" if that alias is open, and "EXTERNAL" gives nothing. Only time_sum creates
// something, and opened then tells the caller that it has to be dropped.
QString designerData(Session& s, const QString& mainFile, QString* opened) {
    const QString main = mainFile.trimmed().toLower();
    if (main.isEmpty() || main == QLatin1String("external")) return {};
    if (main == QLatin1String("time_sum")) {
        // The sample is built before the alias is opened on it.
        buildWeeklySample(s);
        s.openAlias(QStringLiteral("time_sum"), QStringLiteral("time_sum"));
        if (opened) *opened = QStringLiteral("time_sum");
        return QStringLiteral("time_sum");
    }
    return s.hasAlias(main) ? main : QString();
}

// The alias is closed before its table is dropped. Each step tests first, so a call with either
// one already gone does no harm.
void dropDesignerSample(Session& s) {
    if (s.hasAlias(QStringLiteral("time_sum"))) s.closeAlias(QStringLiteral("time_sum"));
    if (s.db().tableExists(Role::Program, QStringLiteral("time_sum")))
        s.db().dropTable(Role::Program, QStringLiteral("time_sum"));
}

void designForRow(Session& s, const QString& layout, const QString& mainFile, const Designer& designer) {
    QString opened;
    const QString table = designerData(s, mainFile, &opened);
    // A destructor does the cleaning up, so the sample is dropped even when the designer throws.
    // It refers to opened, which is declared earlier and therefore outlives it.
    struct Closing {
        Session& s;
        const QString& opened;
        ~Closing() {
            // the sample goes with the designer: a run builds its own summary
            if (!opened.isEmpty()) dropDesignerSample(s);
        }
    } closing{s, opened};
    if (designer) designer(s, layout, table);
    else designLayout(s, layout, table);
}

NewRep::NewRep(Session& s, QWidget* parent) : Dialog(parent), s_(s) {
    setObjectName(QStringLiteral("new_rep"));
    setWindowTitle(QStringLiteral("Create New Report"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint);
    // create moves this alias to the new row, so it must be open by then; one that is already open
    // is reused.
    if (!s_.hasAlias(Catalogue)) s_.openAlias(Catalogue);

    FormRows rows;
    txtFile_ = new QLineEdit(this);
    txtFile_->setObjectName(QStringLiteral("txtFileName"));
    // textEdited fires for the user's typing but not for setText, so the handler does not call
    // itself. setText moves the cursor to the end, hence the saved position, which lets the user
    // edit in the middle of the name.
    connect(txtFile_, &QLineEdit::textEdited, this, [this](const QString& t) {
        const int at = txtFile_->cursorPosition();
        txtFile_->setText(t.toUpper());
        txtFile_->setCursorPosition(at);
    });
    connect(txtFile_, &QLineEdit::editingFinished, this,
            [this] { runGuarded(s_.errors(), [&] { fileNameLeft(); }, objectName()); });
    rows.addRow(QStringLiteral("File Name"), txtFile_);
    txtDesc_ = new QLineEdit(this);
    txtDesc_->setObjectName(QStringLiteral("txtDescription"));
    txtDesc_->setMaxLength(30);
    rows.addRow(QStringLiteral("Description"), txtDesc_);
    cboCopy_ = new QComboBox(this);
    cboCopy_->setObjectName(QStringLiteral("cboCopyFrom"));
    cboCopy_->addItem(QString());
    // The titles are collected first, so the query is finished before the box is filled.
    for (const QVariant& v : [&] {
             QVariantList titles;
             QSqlQuery q = s_.db().exec(QStringLiteral("SELECT rep_name FROM %1 ORDER BY _recno").arg(catalogueTable(s_)));
             while (q.next()) titles << q.value(0);
             return titles;
         }())
        cboCopy_->addItem(v.toString());
    rows.addRow(QStringLiteral("Copy From ..."), cboCopy_);
    // The boxes' order in sorts_ is the order in which create binds them to order1 to order6.
    for (int i = 1; i <= 6; ++i) {
        auto* c = new QComboBox(this);
        c->setObjectName(QStringLiteral("cboSort%1").arg(i));
        c->addItem(QString());
        c->addItems(sortChoices());
        sorts_ << c;
        rows.addRow(i == 1 ? QStringLiteral("Sort data by ...") : QStringLiteral("then by ..."), c);
    }
    cboType_ = new QComboBox(this);
    cboType_->setObjectName(QStringLiteral("cboRepType"));
    cboType_->addItems(reportTypes());
    cboType_->setCurrentIndex(0);
    rows.addRow(QStringLiteral("Report Type"), cboType_);

    cmdCreate_ = button(QStringLiteral("cmdCreate"), QStringLiteral("C&reate"), this);
    QPushButton* cancel = button(QStringLiteral("cmdCancel"), QStringLiteral("Cancel"), this);
    QPushButton* help = button(QStringLiteral("cmdHelp"), QStringLiteral("&Help"), this);
    // Without this, Enter in a text field could press one of these buttons, as QDialog does with
    // auto-default buttons.
    for (QPushButton* b : {cmdCreate_, cancel, help}) b->setAutoDefault(false);
    onSignal(cmdCreate_, &QPushButton::clicked, s_.errors(), [this](bool) { create(); }, objectName());
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [this] { Q_EMIT helpRequested(QString::fromLatin1(HelpTopic)); });
    setCancelButton(cancel);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(rows.layout());
    outer->addLayout(buttonRow({cmdCreate_, cancel, help}));
    setOpen(false);
}

// The file name box, Cancel and Help are left out, so the user can always type a name or leave.
void NewRep::setOpen(bool on) {
    for (QWidget* w : QList<QWidget*>{txtDesc_, cboCopy_, cboType_, cmdCreate_}) w->setEnabled(on);
    for (QComboBox* c : sorts_) c->setEnabled(on);
}

void NewRep::badmessage(const QString& text, QWidget* focus) {
    s_.ui().messageBox(text, Buttons::Ok, Icon::Information, Button::Ok, QStringLiteral("Report Error"));
    if (focus) focus->setFocus(Qt::OtherFocusReason);
}

// An early check while the user is still typing. It compares the whole name, whereas create tests
// the shortened name again inside its transaction, and that test decides.
void NewRep::fileNameLeft() {
    const QString name = txtFile_->text().trimmed().toUpper();
    if (name.isEmpty()) {
        setOpen(false);
        return;
    }
    // a query, so the catalogue's current row stays where it is
    const bool taken = s_.db()
                           .scalar(QStringLiteral("SELECT 1 FROM %1 WHERE upper(trim(rep_file)) = ? LIMIT 1")
                                       .arg(catalogueTable(s_)),
                                   {name})
                           .isValid();
    if (taken) {
        s_.ui().messageBox(QStringLiteral("This form already exists"), Buttons::Ok, Icon::Information, Button::Ok,
                           QStringLiteral("Report Error"));
        return;
    }
    setOpen(true);
}

// Each refusal returns false and leaves the dialog open; true comes only after the designer has
// returned and the dialog is accepted.
bool NewRep::create() {
    Database& db = s_.db();
    const QString typed = txtFile_->text().trimmed().toUpper();
    if (typed.isEmpty()) {
        badmessage(QStringLiteral("You must complete a report name"), txtFile_);
        return false;
    }
    const QString title = txtDesc_->text().trimmed();
    if (title.isEmpty()) {
        badmessage(QStringLiteral("You must complete a description of the report"), txtDesc_);
        return false;
    }
    // Only eight characters are kept: MONTHLYSALES becomes MONTHLYS. The duplicate test below
    // therefore compares the first eight characters of the stored names.
    const QString name = typed.left(8);
    // the name becomes the layout's file names in the program folder
    if (!LayoutFile::validName(name) || name.contains(QLatin1Char(' '))) {
        badmessage(QStringLiteral("A report name may hold only letters, digits, _ and -"), txtFile_);
        return false;
    }
    const QString table = catalogueTable(s_);
    const QString copy = cboCopy_->currentText().trimmed();
    QString fromLayout;
    QString mainFile;
    qint64 added = 0;
    {
        // the name's test and the append are one write: two users never share a name
        WriteTransaction tx(db);
        if (db.scalar(QStringLiteral("SELECT 1 FROM %1 WHERE upper(substr(rep_file, 1, 8)) = ? LIMIT 1").arg(table), {name})
                .isValid()) {
            // Nothing has been written yet; the commit just ends the transaction, so that it is
            // not held while the message waits for the user.
            tx.commit();
            badmessage(QStringLiteral("This report name already exists"), txtFile_);
            return false;
        }
        if (!copy.isEmpty()) {
            // Titles need not be unique, so the lowest record number wins. The row may also have
            // gone since the box was filled, which the next test catches.
            const QVariant from = db.scalar(
                QStringLiteral("SELECT _recno FROM %1 WHERE upper(trim(rep_name)) = upper(?) ORDER BY _recno LIMIT 1").arg(table),
                {copy});
            if (!from.isValid()) {
                tx.commit();
                s_.ui().waitWindow(QStringLiteral("Report not found!"));
                return false;
            }
            fromLayout = db.scalar(QStringLiteral("SELECT rep_file FROM %1 WHERE _recno = ?").arg(table), {from}).toString().trimmed();
            // Tested before the insert, so a missing layout leaves no catalogue row behind.
            if (!LayoutFile::exists(s_.programFolder, fromLayout)) {
                tx.commit();
                badmessage(QStringLiteral("The layout of the report to copy is missing"), cboCopy_);
                return false;
            }
            // The columns come from the table definition, so one added later is copied too. The
            // three left out get new values: the name, the title and 1 for user_def.
            QStringList cols;
            for (const FieldDef& f : db.tableDef(Catalogue).fields)
                if (f.name.compare(QLatin1String("rep_file"), Qt::CaseInsensitive) != 0 &&
                    f.name.compare(QLatin1String("rep_name"), Qt::CaseInsensitive) != 0 &&
                    f.name.compare(QLatin1String("user_def"), Qt::CaseInsensitive) != 0)
                    cols << quoteIdent(f.name.toLower());
            const QString c = cols.join(QStringLiteral(", "));
            db.exec(QStringLiteral("INSERT INTO %1 (rep_file, rep_name, user_def, %2) SELECT ?, ?, 1, %2 FROM %1 WHERE _recno = ?")
                        .arg(table, c),
                    {name, title, from});
            // A copy takes its main file from the source row; the type and sort boxes are not
            // consulted.
            mainFile = db.scalar(QStringLiteral("SELECT main_file FROM %1 WHERE _recno = ?").arg(table), {from}).toString();
        } else {
            QString cls, relations;
            reportTypeFields(cboType_->currentText(), cls, mainFile, relations);
            // The order must match the column list of the INSERT: five values here and six sort
            // fields make its eleven placeholders, with user_def written as a literal 1.
            QVariantList p{name, title, cls, mainFile, relations.isNull() ? QStringLiteral("") : relations};
            const bool sorted = cls == QLatin1String("TIMESHEETS") || cls == QLatin1String("EXPENSES");
            for (QComboBox* box : sorts_) {
                // For the list and external types the sort fields are stored empty, whatever the
                // boxes show.
                QString field = sorted ? sortChoiceField(cls == QLatin1String("TIMESHEETS") ? SortType::Timesheet
                                                                                          : SortType::Expenses,
                                                         box->currentText())
                                       : QString();
                p << (field.isNull() ? QStringLiteral("") : field);
            }
            db.exec(QStringLiteral("INSERT INTO %1 (rep_file, rep_name, user_def, rep_class, main_file, relations, order1, "
                                   "order2, order3, order4, order5, order6) VALUES (?, ?, 1, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                        .arg(table),
                    p);
        }
        // Read before the commit, so another user's append cannot be taken for this row.
        added = db.scalar(QStringLiteral("SELECT MAX(_recno) FROM %1").arg(table)).toLongLong();
        tx.commit();
    }
    db.noteWrite();
    if (!fromLayout.isEmpty()) {
        try {
            // A file copy cannot be rolled back with the database, so it follows the commit; if it
            // fails, the new row is deleted by its record number.
            LayoutFile::copy(s_.programFolder, fromLayout, name);
        } catch (const StoreError& e) {
            WriteTransaction tx(db);
            db.exec(QStringLiteral("DELETE FROM %1 WHERE _recno = ?").arg(table), {added});
            tx.commit();
            badmessage(e.text(), cboCopy_);
            return false;
        }
    }
    Alias& reports = s_.alias(Catalogue);
    reports.go(added);
    // mainFile is the source row's or the chosen type's, and decides which data the designer gets.
    // The dialog is accepted only after this call returns.
    designForRow(s_, name, mainFile, designer_);
    accept();
    return true;
}

} // namespace qv
