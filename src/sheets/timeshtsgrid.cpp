// frmTimesheet's grid cells: the code cells with their checks and look-ups, the day
// cells with the hours limit and the totals, the redirect to a missing code, the
// right-click pop-up, the row buttons and the look-ups of the two header boxes.
#include "platform/session.h"
#include "platform/ui/forms.h"
#include "platform/ui/grid.h"
#include "screens/finder.h"
#include "sheets/codecells.h"
#include "sheets/rmouse.h"
#include "sheets/sheetrows.h"
#include "sheets/sheetscreen.h"
#include "sheets/timeshts.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace qv {

namespace {

const QString Module = QStringLiteral("timeshts");
const QString SearchTip = QStringLiteral("F2 or double-click with mouse to search");
const QString HoursTip = QStringLiteral("Enter hours in format hrs.decimals (eg enter 1hr 30min as 1.50)");

// Day column n of colDay1 .. colDay7; 0 for any other.
int dayOf(const QString& name) {
    if (!name.startsWith(QLatin1String("colDay"))) return 0;
    // "colDay3" leaves "3" and gives 3. A name whose tail is not a number converts to 0, and
    // "colDay9" falls outside the range, so both count as no day.
    const int n = name.mid(6).toInt();
    return n >= 1 && n <= 7 ? n : 0;
}

} // namespace

QString frmTimesheet::columnName(int column) const { return columnObject(columns_, column); }

// The name decides the kind of cell: a code column with check and look-up, a day column with the
// hours check, or else a plain read-only total.
GridColumn frmTimesheet::cellColumn(const QString& name, const QString& field, const QString& header) {
    GridColumn g;
    g.field = field;
    g.header = header;
    // The check and look-up functions below keep this reference, so the Alias object must live as
    // long as the grid may call them.
    Alias& lines = s_.alias(QStringLiteral("time_sec"));
    if (const auto code = codeColumnNamed(name)) {
        // Copied by value, because the lambdas run long after the optional has gone.
        const CodeColumn c = *code;
        g.format.upper = true;
        g.readOnlyWhen = [this, c](const GridRow& r) {
            CodeLine line;
            // The flag comes from the row being asked about, which need not be the line the alias
            // stands on.
            line.locked = r.value(QStringLiteral("tim_locked")).toBool();
            return codeCellReadOnly(s_, c, line, sheet_.readOnly());
        };
        g.check = [this, c, &lines](const QVariant& v) {
            bool ok = false;
            // False has two causes here: the write did not run because the lock had gone, or
            // leaveCodeCell() refused the code. In both cases lineChanged() is not reached.
            if (!writeSheet([&] { ok = leaveCodeCell(s_, lines, c, v.toString(), sheet_.readOnly()); })) return false;
            if (ok) lineChanged();
            return ok;
        };
        g.lookup = [this, c, header, &lines] {
            QWidget* editor = grdTime->cellEditor();
            auto* box = qobject_cast<QLineEdit*>(editor);
            // The search starts from what is being typed when the editor is open, otherwise from
            // the code stored in the line.
            const QString value = box && box->isVisible() ? box->text() : lines.text(codeColumnSpec(c).field);
            writeSheet([&] { lookupCodeCell(s_, lines, c, value, header, sheet_.readOnly()); });
        };
    } else if (const int n = dayOf(name)) {
        g.format.inputMask = QStringLiteral("999.99");
        g.readOnlyWhen = [this](const GridRow&) { return sheet_.readOnly(); };
        g.check = [this, n, &lines](const QVariant& v) {
            bool ok = false;
            // The hours count as entered only if the write ran and enterHours() accepted them;
            // then the totals are shown again.
            if (!writeSheet([&] { ok = enterHours(s_, lines, n, v.toDouble(), sheet_.header()); }) || !ok) return false;
            lineChanged();
            return true;
        };
    } else {
        // the line total: shown, never entered
        g.format.inputMask = QStringLiteral("999.99");
        g.readOnly = true;
    }
    return g;
}

void frmTimesheet::wireCells() {
    grdTime->setRedirect([this](const QModelIndex& i) { return redirectDay(i); });
    grdTime->setContextMenu([this](const QModelIndex& i, const QPoint& at) { cellMenu(i, at); });
    connect(grdTime, &Grid::rowChanged, this, [this] { Q_EMIT currentLineChanged(); });
    connect(grdTime, &Grid::cellEntered, this, [this](const QModelIndex& i) {
        runGuarded(s_.errors(), [&] { enterCell(i); }, Module);
    });
    onSignal(cmdInsert, &QPushButton::clicked, s_.errors(), [this](bool) { insertLine(); }, Module);
    onSignal(cmdDelete, &QPushButton::clicked, s_.errors(), [this](bool) { deleteLine(); }, Module);
    onSignal(cmdDeleteTimesheet, &QPushButton::clicked, s_.errors(), [this](bool) { deleteSheet(); }, Module);
}

void frmTimesheet::enterCell(const QModelIndex& index) {
    const QString name = columnName(index.column());
    Alias& lines = s_.alias(QStringLiteral("time_sec"));
    QString status;
    if (const auto c = codeColumnNamed(name)) {
        // Sub-activity gets no search tip and leaves pbOK_To_Search as it was.
        if (*c != CodeColumn::SubActivity) {
            s_.pbOK_To_Search = false;
            status = SearchTip;
        }
        const QString header = grdTime->gridModel().column(index.column()).header;
        // codeToolTip() may give nothing, and then the last tip kept for this column stays in use.
        if (const auto tip = codeToolTip(s_, *c, CodeLine::fromAlias(lines), lines.text(codeColumnSpec(*c).field), header))
            toolTips_.insert(name, *tip);
    } else if (dayOf(name)) {
        status = HoursTip;
    } else if (name == QLatin1String("colTotals")) {
        status = QStringLiteral("Total hours for this line");
    } else if (name == QLatin1String("colNotes") && lines.text(QStringLiteral("tim_notes")).trimmed().isEmpty()) {
        status = QStringLiteral("Double click to enter notes about this row");
    }
    grdTime->setStatusTip(status);
    if (QWidget* editor = grdTime->cellEditor()) {
        editor->setStatusTip(status);
        // A column with no tip on record gives an empty string, which clears what the editor
        // showed before.
        editor->setToolTip(toolTips_.value(name));
    }
}

// An invalid index means that the cell may be entered as asked; a valid one names the cell to go
// to instead.
QModelIndex frmTimesheet::redirectDay(const QModelIndex& entering) {
    if (!dayOf(columnName(entering.column()))) return {};
    Alias& lines = s_.alias(QStringLiteral("time_sec"));
    // hours only once the line's client, project and activity are there
    const struct {
        const char* column;
        const char* field;
        bool shown;
    } needed[] = {{"colClient", "clt_code", cfg_.show_clt},
                  {"colProject", "prj_code", true},
                  {"colActivity", "act_code", cfg_.show_act}};
    for (const auto& n : needed) {
        const int col = column(QLatin1String(n.column));
        // The first blank code in the order of the table wins: with the client filled in and the
        // project blank, entering colDay2 leads to colProject. A column that is switched off is
        // not demanded, since the user could not fill it in.
        if (n.shown && col >= 0 && lines.text(QLatin1String(n.field)).trimmed().isEmpty())
            return entering.siblingAtColumn(col);
    }
    // Reached only when hours may be entered; the line's present values are remembered before the
    // user changes them.
    const RememberedDays r = old_totals(lines);
    day = r.days;
    dayTotal = r.total;
    return {};
}

void frmTimesheet::cellMenu(const QModelIndex& index, const QPoint& globalPos) {
    if (!index.isValid()) return;
    const QString name = columnName(index.column());
    const auto code = codeColumnNamed(name);
    const int n = dayOf(name);
    const bool emptyNotes = name == QLatin1String("colNotes") &&
                            s_.alias(QStringLiteral("time_sec")).text(QStringLiteral("tim_notes")).trimmed().isEmpty();
    // The pop-up opens on the code columns other than sub-activity, on the day columns, and on the
    // notes cell while its notes are blank.
    if (!(code && *code != CodeColumn::SubActivity) && !n && !emptyNotes) return;
    // Set before the pop-up opens, because openHours() takes the day from the session. On colDay3,
    // n is 3 and the heading is entry 2 of the list; on other columns both are emptied.
    s_._field_name = n ? dayField(n) : QString();
    s_.day_of_week = n ? cfg_.calendar.dayHeadings().value(n - 1) : QString();
    MouseMenuBars bars;
    // Each choice gets its own guard, so an error in its dialog is handled under this module's
    // name.
    bars.notes = [this] { runGuarded(s_.errors(), [this] { openNotes(); }, Module); };
    bars.uplifts = [this] { runGuarded(s_.errors(), [this] { openUplifts(); }, Module); };
    bars.preferences = [this] { runGuarded(s_.errors(), [this] { openPreferences(); }, Module); };
    bars.hours = [this] { runGuarded(s_.errors(), [this] { openHours(); }, Module); };
    rmouse(bars, globalPos, this);
}

void frmTimesheet::lineChanged() {
    showTotals();
    Q_EMIT currentLineChanged();
    // the grid reads the line again once the cell has been left
    QTimer::singleShot(0, this, [this] { grdTime->refresh(); });
}

void frmTimesheet::focusDepartment() {
    // The refresh comes first, so that the current row is taken from the lines as they are now.
    grdTime->refresh();
    const int row = grdTime->gridModel().currentRow();
    const int col = column(QStringLiteral("colDept"));
    // A sheet without lines has no current row; the grid then gets the focus alone.
    if (row >= 0 && col >= 0) grdTime->setCurrentIndex(grdTime->gridModel().index(row, col));
    grdTime->setFocus();
}

void frmTimesheet::insertLine() {
    if (sheet_.readOnly() || !grdTime->leaveCell()) return;
    // A new line has no earlier hours, so those remembered from the line just left must not be
    // carried into it.
    day = {};
    dayTotal = 0;
    qint64 recno = 0;
    if (!writeSheet([&] { recno = insertRow(s_, sheet_.header()); })) return;
    grdTime->refresh();
    s_.alias(QStringLiteral("time_sec")).go(recno);
    focusDepartment();
    showTotals();
}

void frmTimesheet::deleteLine() {
    if (sheet_.readOnly() || !grdTime->leaveCell()) return;
    Alias& lines = s_.alias(QStringLiteral("time_sec"));
    // The alias stands past the last line, so there is no line to delete.
    if (lines.eof()) return;
    bool deleted = false;
    if (!writeSheet([&] { deleted = deleteRow(s_, lines, sheet_.header()); })) return;
    if (deleted) {
        // the next line, or the last when the deleted one ended the sheet
        if (!lines.skip() || lines.eof()) lines.goBottom();
    }
    showTotals();
    focusDepartment();
}

void frmTimesheet::deleteSheet() {
    if (sheet_.readOnly() || !grdTime->leaveCell()) return;
    bool deleted = false;
    if (!writeSheet([&] { deleted = deleteTimesheet(s_, sheet_.header()); })) return;
    if (deleted) {
        // The sheet is marked as gone before applyState(), which sets the buttons from its state.
        sheet_.gone();
        applyState();
    }
    // Done even when nothing was deleted; redirectDay() remembers the values again on the next
    // entry to a day cell.
    day = {};
    dayTotal = 0;
    refreshSheet();
    focusDepartment();
}

bool frmTimesheet::boxLookup(QObject* o, QEvent* e) {
    if (o != txtEmpCode && o != txtWeekDate) return false;
    if (!opensLookup(e)) return false;
    // On a disabled box the gesture is swallowed, so someone without AllowViewAll cannot reach
    // another employee through the look-up.
    if (!static_cast<QWidget*>(o)->isEnabled()) return true;
    runGuarded(s_.errors(), [&] {
        if (o == txtEmpCode)
            lookupEmployee();
        else
            lookupPeriod();
    }, Module);
    return true;
}

void frmTimesheet::lookupEmployee() {
    Alias& staff = s_.alias(QStringLiteral("employee"));
    // The alias belongs to the session and is used elsewhere, so its filter is kept here and put
    // back whether the finder returns or throws.
    const Predicate before = staff.filter();
    if (cfg_.line_mgr && !s_.Administrator) {
        // a line manager looks up only their own staff, as the box accepts them
        Predicate mine;
        mine.sql = QStringLiteral("(emp_code = ? OR line_mgr = ?)");
        mine.params = {s_.main_user.trimmed().toUpper(), s_.main_user.trimmed().toUpper()};
        // The restriction is added to a filter already set and does not replace it.
        staff.setFilter(before.isEmpty() ? mine : before && mine);
    }
    FinderRequest r;
    r.value = txtEmpCode->text().trimmed();
    r.key = QStringLiteral("employee");
    r.caption = QStringLiteral("Employee");
    r.source = QString();
    FinderResult got;
    try {
        got = finder(s_, r, this);
    } catch (...) {
        staff.setFilter(before);
        // Passed on after the filter is back, so that the guard in boxLookup() still handles the
        // error.
        throw;
    }
    staff.setFilter(before);
    const QString code = got.code.trimmed().toUpper();
    // a search past the last code chooses nobody: the sheet shown stays
    if (!got.found || code.isEmpty()) return;
    // Written even when the code is the current one, to replace whatever had been typed; the sheet
    // is opened again only for a different code.
    txtEmpCode->setText(code);
    lblEmpName->setText(staffName(staffRow(s_.db(), code)));
    if (code == CurrentEmployee) return;
    CurrentEmployee = code;
    gettimesheet();
}

void frmTimesheet::lookupPeriod() {
    Alias& list = s_.openAlias(QStringLiteral("datelist"));
    FinderRequest r;
    const QDate typed = parseDate(txtWeekDate->text(), s_.dates);
    // The list starts at the typed date if it can be read, otherwise at the period on show.
    r.value = typed.isValid() ? typed : CurrentDate;
    r.key = QStringLiteral("datelist");
    r.caption = cfg_.calendar.styleText() + QStringLiteral(" dates");
    r.source = QString();
    const FinderResult got = finder(s_, r, this);
    if (!got.found) {
        showPeriod();
        return;
    }
    // The date is read from the line the datelist alias stands on after the finder, not from the
    // result, so nothing may move that alias in between.
    const QDate chosen = list.value(QStringLiteral("period")).toDate();
    if (!chosen.isValid()) return;
    // Choosing the period already shown just restores the box's text and leaves the open sheet
    // alone.
    if (chosen == CurrentDate) {
        showPeriod();
        return;
    }
    CurrentDate = chosen;
    showPeriod();
    gettimesheet();
}

} // namespace qv
