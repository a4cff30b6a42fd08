/*
 * Edits a staff member's default hours, default codes and spinner settings in boxes bound straight
 * to the employee alias. userpref() must place that alias on the right row before the form is
 * built, since the form takes whatever row it finds. A typed code is checked through
 * leaveDefaultCode(), while a lookup goes through lookupDefaultCode() and is followed by a refresh
 * of the boxes.
 */
#include "sheets/userpref.h"

#include "platform/desktop/helpviewer.h"
#include "platform/session.h"
#include "platform/store/alias.h"
#include "platform/ui/bound.h"
#include "sheets/defaultcodes.h"
#include "sheets/periods.h"
#include "sheets/sheetscreen.h"

#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace qv {

namespace {

// The position in this list is cast to DefaultCode and is also the index into codeBoxes_, so the
// order must match that enumeration.
const char* const CodeBoxes[] = {"txtDepCode", "txtClientcode", "txtProjectCode", "txtActivityCode", "txtSubActivity"};
// Position d belongs to field emp_day(d+1): Text1 edits emp_day1, Text6 edits emp_day2 and Text11
// edits emp_day7.
const char* const DayBoxes[] = {"Text1", "Text6", "Text7", "Text8", "Text9", "Text10", "Text11"};

} // namespace

frmUserPrefs::frmUserPrefs(Session& s, QWidget* parent)
    : Dialog(parent), s_(s), staff_(s.alias(QStringLiteral("employee"))), bindings_(new Bindings(s, this)) {
    setObjectName(QStringLiteral("frmUserPrefs"));
    setWindowTitle(QStringLiteral("User Preferences"));

    auto* hours = new QGroupBox(QStringLiteral("Default Hours"), this);
    hours->setObjectName(QStringLiteral("grpHours"));
    FormRows hourRows(hours);
    TextBoxOptions day;
    day.format.inputMask = QStringLiteral("99.99");
    const QStringList headings = PeriodCalendar::fromConfig(s_).dayHeadings();
    // value(d) gives an empty heading, not an out-of-range access, should the calendar supply
    // fewer than seven.
    for (int d = 0; d < 7; ++d)
        hourRows.addRow(headings.value(d),
                        bindings_->textBox(QLatin1String(DayBoxes[d]), staff_, QStringLiteral("emp_day%1").arg(d + 1), day));

    auto* codes = new QGroupBox(QStringLiteral("Default Codes"), this);
    codes->setObjectName(QStringLiteral("grpCodes"));
    FormRows codeRows(codes);
    codeRows.layout()->setLabelAlignment(Qt::AlignRight);
    const QString terms[] = {s_.vocDepartment, s_.vocClient, s_.vocProject, s_.vocActivity};
    for (int i = 0; i < 5; ++i) {
        const DefaultCode c = DefaultCode(i);
        TextBoxOptions opts;
        opts.format.upper = true;
        // The box does not exist yet when this check is made, so it is found through codeBoxes_ by
        // index when the check runs. A refused code returns false in either case, and its text is
        // removed just when leaveDefaultCode() asks for it through clear.
        opts.check = [this, c, i](const QVariant& v) {
            bool clear = false;
            if (leaveDefaultCode(s_, staff_, c, v.toString(), SearchSkips::All, &clear)) return true;
            if (clear) codeBoxes_.at(i)->clear();
            return false;
        };
        opts.lookup = [this, i] { lookup(i); };
        QLineEdit* box = bindings_->textBox(QLatin1String(CodeBoxes[i]), staff_, defaultCodeField(c), opts);
        box->installEventFilter(this);
        // Appended in loop order, which is what lets eventFilter() turn a box back into its code
        // number.
        codeBoxes_ << box;
        // terms holds four entries for five boxes. The fifth, at i = 4, takes its caption from the
        // vocabulary and must not index terms.
        const QString caption = i < 4 ? terms[i].trimmed() + QStringLiteral(" Code") : s_.vocabTerm(6).trimmed();
        codeRows.addRow(caption, box);
    }

    QCheckBox* spinners = bindings_->checkBox(QStringLiteral("chkSpinners"), QStringLiteral("Use Spinners"), staff_,
                                              QStringLiteral("emp_spnr"));
    TextBoxOptions inc;
    inc.format.inputMask = QStringLiteral("9.99");
    QLineEdit* increment = bindings_->textBox(QStringLiteral("txtIncrement"), staff_, QStringLiteral("emp_spn_ic"), inc);
    auto* spin = new QHBoxLayout;
    spin->addWidget(spinners);
    spin->addSpacing(12);
    spin->addWidget(label(QStringLiteral("lblIncrement"), QStringLiteral("Increment"), this));
    spin->addWidget(increment);
    spin->addStretch();

    QPushButton* ok = button(QStringLiteral("cmdOK"), QStringLiteral("OK"), this);
    setDefaultButton(ok);
    // The box stays open when commit() returns false, so a refused entry can be corrected.
    connect(ok, &QPushButton::clicked, this, [this] {
        if (bindings_->commit()) accept();
    });
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this, this,
                             [this] { Q_EMIT helpRequested(QString::fromLatin1(HelpTopic)); });
    f1->setContext(Qt::WindowShortcut);

    auto* columns = new QHBoxLayout;
    columns->addWidget(hours, 0, Qt::AlignTop);
    columns->addWidget(codes, 0, Qt::AlignTop);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addLayout(spin);
    layout->addLayout(buttonRow({ok}, Qt::AlignHCenter));
}

bool frmUserPrefs::eventFilter(QObject* o, QEvent* e) {
    // The cast pointer is used for comparison alone. An object that is not one of the code boxes
    // gives -1 and goes on to the base class.
    const int i = int(codeBoxes_.indexOf(static_cast<QLineEdit*>(o)));
    if (i >= 0) {
        // a flag left true by another screen would let a typed code through unchecked
        if (e->type() == QEvent::FocusIn) s_.pbOK_To_Search = false;
        if (e->type() == QEvent::MouseButtonDblClick) {
            runGuarded(s_.errors(), [&] { lookup(i); }, QStringLiteral("userpref"));
            // Returning true keeps the double-click from the line edit, which would otherwise
            // select the word under the mouse.
            return true;
        }
    }
    return Dialog::eventFilter(o, e);
}

void frmUserPrefs::lookup(int box) {
    // The lookup is handed the staff alias and not the box, so the boxes are refreshed afterwards
    // to show what the row now holds.
    lookupDefaultCode(s_, staff_, DefaultCode(box), this);
    bindings_->refresh();
}

void userpref(Session& s, const QString& emp, QWidget* parent) {
    Alias& staff = s.alias(QStringLiteral("employee"));
    // The code is trimmed and upper-cased before the search, so " ab1 " looks for "AB1". Should
    // several rows share a code, the lowest record number is taken.
    const QVariant recno = s.db().scalar(
        QStringLiteral("SELECT _recno FROM %1 WHERE emp_code = ? ORDER BY _recno LIMIT 1")
            .arg(s.db().qualified(QStringLiteral("employee"))),
        {emp.trimmed().toUpper()});
    // An invalid result means that no row matched. The function then returns without a box or a
    // message.
    if (!recno.isValid() || !staff.go(recno.toLongLong())) return;
    frmUserPrefs pop(s, parent);
    connectHelp(s, &pop);
    s.ui().execDialog(pop);
}

} // namespace qv
