/*
 * Fills a TEMP table with the current client's open projects, and shows the logged-on user's own
 * allocations in a read-only modal window. The window takes the user's name from the shared
 * employee alias, which it moves, and the allocations from a private alias on actstaff, so the
 * filter on the shared actstaff alias is left alone. The two parts share nothing but the session.
 */
#include "admin/look_ahd.h"

#include "admin/admscreens.h"
#include "platform/session.h"
#include "platform/ui/grid.h"

#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv {

void activeProjects(Session& s) {
    Database& db = s.db();
    WriteTransaction tx(db);
    db.createTable(Role::Temp,
                   TableDef{QStringLiteral("t_proj"),
                            {{QStringLiteral("prj_code"), 'C', 6, 0}, {QStringLiteral("prj_desc"), 'C', 40, 0}}},
                   true);
    // A NULL status, or one of spaces only, comes out of COALESCE and TRIM as '' and counts as
    // active, and so does "A"; other statuses are left out. DISTINCT works on code and title
    // together.
    db.exec(QStringLiteral("INSERT INTO %1 (prj_code, prj_desc) SELECT DISTINCT prj_code, prj_desc FROM %2 WHERE "
                           "clt_code = ? AND COALESCE(TRIM(prj_active), '') IN ('', 'A') ORDER BY prj_code, prj_desc")
                .arg(db.qualified(QStringLiteral("t_proj")), db.qualified(QStringLiteral("project"))),
            {s.current_client});
    tx.commit();
}

LookAhead::LookAhead(Session& s, QWidget* parent) : Dialog(parent), s_(s) {
    setObjectName(QStringLiteral("look_ahd"));
    setWindowTitle(QStringLiteral("Staff Availability"));
    setWindowIcon(QIcon(QDir(s.programFolder).filePath(QStringLiteral("harnwick.ico"))));
    setModal(true);
    // the shared staff alias, unfiltered, on the user's row
    Alias& staff = s.alias(QStringLiteral("employee"));
    // The filter must go before the seek, or it could hide the user's row, and the order must be
    // set first because the seek uses it. The alias stays unfiltered and at this position after
    // the window closes.
    staff.clearFilter();
    staff.setOrder(1);
    staff.seek({s.main_user});
    txtCode_ = new QLineEdit(s.main_user, this);
    txtCode_->setObjectName(QStringLiteral("txtCode"));
    // A seek that misses may stop on another employee, so the code is compared before a name is
    // taken; without a match the name box stays empty.
    const bool found = !staff.eof() && staff.text(QStringLiteral("emp_code")) == s.main_user;
    const QString inits = found ? staff.text(QStringLiteral("emp_inits")).trimmed() : QString();
    const QString surname = found ? staff.text(QStringLiteral("emp_lname")) : QString();
    txtName_ = new QLineEdit(inits.isEmpty() ? surname : inits + QLatin1Char(' ') + surname, this);
    txtName_->setObjectName(QStringLiteral("txtName"));
    for (QLineEdit* e : {txtCode_, txtName_}) e->setReadOnly(true);

    // a view of its own: the user's allocations in the order they were added
    allocations_ = std::make_unique<Alias>(s.db(), QStringLiteral("actstaff"), QStringLiteral("look_ahd"));
    allocations_->setOrderFields({});
    allocations_->setFilter(Predicate::equals(QStringLiteral("emp_code"), s.main_user));
    allocations_->goTop();
    grdAlloc_ = new Grid(s, *allocations_, this);
    grdAlloc_->setObjectName(QStringLiteral("grdAlloc"));
    grdAlloc_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The order matters: entry i is headed by vocabulary term i + 3, so clt_code takes term 3 and
    // sub_act term 6.
    const char* const codes[] = {"clt_code", "prj_code", "act_code", "sub_act"};
    for (int i = 0; i < 4; ++i)
        grdAlloc_->addColumn({QLatin1String(codes[i]), {}, s.vocabTerm(i + 3).trimmed(), 0, true});
    grdAlloc_->addColumn({QStringLiteral("emp_hours"), {}, QStringLiteral("Hours"), 0, true});
    grdAlloc_->addColumn({QStringLiteral("emp_from"), {}, QStringLiteral("From"), 0, true});
    grdAlloc_->addColumn({QStringLiteral("emp_to"), {}, QStringLiteral("To"), 0, true});
    grdAlloc_->horizontalHeader()->setStretchLastSection(true);

    QPushButton* close = button(QStringLiteral("cmdClose"), QStringLiteral("&Close"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    setDefaultButton(close);
    setCancelButton(close);
    QPushButton* help = helpButton(s, [] { return QString::fromLatin1(HelpTopic); }, this);
    auto* head = new QHBoxLayout;
    head->addWidget(txtCode_);
    head->addWidget(txtName_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(head);
    layout->addWidget(grdAlloc_, 1);
    layout->addLayout(buttonRow({close, help}));
    resize(720, 360);
}

// Defined here because the header only forward-declares Alias, and unique_ptr needs the whole type
// to delete it.
LookAhead::~LookAhead() = default;

void look_ahd(Session& s, QWidget* parent) {
    LookAhead form(s, parent);
    s.ui().execDialog(form);
}

} // namespace qv
