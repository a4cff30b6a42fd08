/*
 * Takes the user from choosing an MPX file to exporting booked hours into it. mpx_xprt asks for
 * the file and tests it, then runs the form; the form keeps the chosen codes in mpx_client and
 * mpx_project, and exportData passes those members, not the combo boxes, to mpxeprt. A client has
 * to be chosen before a project, because chooseClient fills the project list and empties the
 * earlier choice.
 */
#include "exchange/mpx_xprt.h"

#include "exchange/mpxeprt.h"
#include "platform/session.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv::exchange {

namespace {
const QString Module = QStringLiteral("mpx_xprt");
const QString Title = QStringLiteral("Harnwick");
} // namespace

frmSelectClient::frmSelectClient(Session& s, const QString& file, QWidget* parent)
    : Dialog(parent), mpx_file(file), s_(s) {
    setObjectName(QStringLiteral("frmSelectClient"));
    setWindowTitle(QStringLiteral("MPX Format Export"));
    setWindowIcon(QIcon(QDir(s_.programFolder).filePath(QStringLiteral("harnwick.ico"))));

    lblClient = label(QStringLiteral("lblClient"), QStringLiteral("Select Client"), this);
    lblProject = label(QStringLiteral("lblProject"), QStringLiteral("Select Project"), this);
    cboClient = new QComboBox(this);
    cboClient->setObjectName(QStringLiteral("cboClient"));
    cboProject = new QComboBox(this);
    cboProject->setObjectName(QStringLiteral("cboProject"));
    lblClient->setBuddy(cboClient);
    lblProject->setBuddy(cboProject);
    cmdExport = button(QStringLiteral("cmdExport"), QStringLiteral("&Export"), this);
    cmdCancel = button(QStringLiteral("cmdCancel"), QStringLiteral("&Cancel"), this);
    setDefaultButton(cmdExport);
    setCancelButton(cmdCancel);

    Database& db = s_.db();
    // The blank first row stands for no client: its data is the empty code, so row 0 is what an
    // empty choice shows.
    cboClient->addItem(QString(), QString());
    {
        Statement st(db, QStringLiteral("SELECT clt_code, clt_name FROM %1 ORDER BY clt_code")
                             .arg(db.qualified(QStringLiteral("client"))));
        // The row shows code and name, but its data is the code alone, untrimmed, because
        // chooseClient compares it with clt_code as stored.
        while (st.next())
            cboClient->addItem(st.value(0).toString() + QStringLiteral("  ") + st.value(1).toString(), st.value(0).toString());
    }
    for (QComboBox* c : {cboClient, cboProject}) c->setMinimumContentsLength(30);
    // Starts the form in the same state as a blank choice: row 0, no projects, both codes empty.
    chooseClient(QString());

    // activated comes from the user's choice and not from setCurrentIndex, so chooseClient can set
    // the index without being called again.
    connect(cboClient, &QComboBox::activated, this, [this](int i) {
        runGuarded(s_.errors(), [&] { chooseClient(cboClient->itemData(i).toString()); }, Module);
    });
    connect(cboProject, &QComboBox::activated, this,
            [this](int i) { mpx_project = cboProject->itemData(i).toString(); });
    onSignal(cmdExport, &QPushButton::clicked, s_.errors(), [this](bool) { exportData(); }, Module);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* grid = new QGridLayout;
    grid->addWidget(lblClient, 0, 0);
    grid->addWidget(cboClient, 0, 1);
    grid->addWidget(lblProject, 1, 0);
    grid->addWidget(cboProject, 1, 1);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(grid);
    lay->addLayout(buttonRow({cmdExport, cmdCancel}));
}

void frmSelectClient::chooseClient(const QString& code) {
    mpx_client = code;
    mpx_project.clear();
    const int at = cboClient->findData(code);
    // findData gives -1 for a code that is not in the list; the blank row is shown then.
    cboClient->setCurrentIndex(at < 0 ? 0 : at);
    cboProject->clear();
    if (!code.isEmpty()) {
        Database& db = s_.db();
        Statement st(db, QStringLiteral("SELECT prj_code, prj_desc FROM %1 WHERE clt_code = ? ORDER BY prj_code")
                             .arg(db.qualified(QStringLiteral("project"))),
                     {code});
        while (st.next())
            cboProject->addItem(st.value(0).toString() + QStringLiteral("  ") + st.value(1).toString(), st.value(0).toString());
    }
    // Adding the first item to an empty combo box makes it current, so without this a project
    // would show while mpx_project is still empty.
    cboProject->setCurrentIndex(-1);   // none chosen yet
}

void frmSelectClient::exportData() {
    // Codes of blanks alone count as missing. The form stays open with its choices, so the user
    // can complete them.
    if (mpx_client.trimmed().isEmpty() || mpx_project.trimmed().isEmpty()) {
        s_.ui().messageBox(QStringLiteral("Please complete both a client and project"), Buttons::Ok, Icon::Stop, Button::Ok,
                           QStringLiteral("Harnwick Warning"));
        return;
    }
    // The controls stay off during the run so that a second Export cannot start; they are not
    // turned on again because the form closes.
    for (QWidget* w : std::initializer_list<QWidget*>{lblClient, lblProject, cboClient, cboProject, cmdExport, cmdCancel})
        w->setEnabled(false);
    mpxeprt(s_, mpx_file, mpx_client, mpx_project);
    // mpxeprt takes these members by reference, so they may be cleared only after it has returned.
    mpx_file.clear();
    mpx_client.clear();
    mpx_project.clear();
    accept();
}

void mpx_xprt(Session& s, QWidget* parent) {
    const QString file =
        s.ui().getFile(QStringLiteral("MPX files (*.mpx)"), QStringLiteral("Choose the import file"), QStringLiteral("Select"));
    if (file.isEmpty()) {
        s.ui().messageBox(QStringLiteral("No MPX file has been chosen"), Buttons::Ok, Icon::Stop, Button::Ok, Title);
        return;
    }
    // The file is not opened until Export, so mpxeprt has to handle one that has gone by then.
    if (!QFileInfo::exists(file)) {
        s.ui().messageBox(QStringLiteral("Could not find the chosen MPX file"), Buttons::Ok, Icon::Stop, Button::Ok, Title);
        return;
    }
    frmSelectClient form(s, file, parent);
    s.ui().execDialog(form);
}

} // namespace qv::exchange
