/*
 * Shows a period's expenses as lines in a grid and keeps each line's net, VAT and total in step
 * with what is typed. A cell's check or a chosen kind enters operation, which puts the screen's
 * own error handler in force, and the changed fields go through writeLine as one replace in a
 * transaction. After an amount or a kind, totals reads the sums back from the database into the
 * three boxes, so the write must come before that read.
 */
#include "sheets/de_exps.h"

#include "platform/session.h"
#include "platform/store/alias.h"
#include "platform/ui/grid.h"
#include "screens/e_trap.h"
#include "sheets/exp_prnt.h"
#include "sheets/sheetscreen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>

namespace qv {

namespace {

DailySheetForm::Kind expenseKind() {
    DailySheetForm::Kind k;
    k.objectName = QStringLiteral("de_exps");
    k.caption = QStringLiteral("Daily Expense Form");
    k.tables = DailyTables::expenses();
    k.waitText = QStringLiteral("Loading expenses module ....");
    k.helpTopic = QString::fromLatin1(DeExps::HelpTopic);
    k.sheets = QStringLiteral("expense sheets");
    k.createWhat = QStringLiteral("sheet");
    k.noStaffText = QStringLiteral("There is no member of staff to show an expense sheet for.");
    // Has to be the header of a column that buildGrid adds, since columns are looked up by header
    // text.
    k.insertColumn = QStringLiteral("Date");
    return k;
}

QString amount(double v) { return QString::number(v, 'f', 2); }

} // namespace

// The boxes come first because totals writes to them. Until start() shows a sheet header_ is 0, so
// totals here asks the database for no sums, but it still throws if the lines are not open.
DeExps::DeExps(Session& s, QWidget* parent) : DailySheetForm(s, expenseKind(), parent) {
    txtNetTotal = totalBox(QStringLiteral("txtNetTotal"), this);
    txtVATTotal = totalBox(QStringLiteral("txtVATTotal"), this);
    txtGrandTotal = totalBox(QStringLiteral("txtGrandTotal"), this);
    for (QLineEdit* box : {txtNetTotal, txtVATTotal, txtGrandTotal})
        box->setMaximumWidth(box->fontMetrics().horizontalAdvance(QStringLiteral("9999999.99")) + 16);
    auto* sums = new QHBoxLayout;
    sums->addStretch();
    for (const auto& [caption, box] : {std::pair{"Net", txtNetTotal}, {"VAT", txtVATTotal}, {"Total", txtGrandTotal}}) {
        auto* l = new QLabel(QString::fromLatin1(caption), this);
        l->setBuddy(box);
        sums->addWidget(l);
        sums->addWidget(box);
    }
    buildGrid();
    finishLayout(nullptr, sums);
    totals();
}

void DeExps::operation(const std::function<void()>& fn) {
    // the screen's own steps are passed over when they fail, for this span only
    HandlerGuard ignoring(s_.errors(), e_trap());
    fn();
}

void DeExps::buildGrid() {
    const auto locked = lockedWhileAuthorised();
    auto column = [&locked](const char* field, const char* header) {
        GridColumn c{QString::fromLatin1(field), {}, QString::fromLatin1(header)};
        c.readOnlyWhen = locked;
        return c;
    };
    GridColumn date = column("exp_date", "Date");
    // The weekday goes in the same replace as the date it is worked out from, so the two change
    // together.
    date.check = [this](const QVariant& v) {
        return leaveWith(QStringLiteral("exp_date"),
                         {{QStringLiteral("exp_date"), v}, {QStringLiteral("weekday"), dayName(v.toDate())}});
    };
    addColumn(date);
    addColumn(dayColumn(QStringLiteral("weekday")));
    GridColumn kind = column("exp_code", "Expense Code");
    for (const QString& k : dailyExpenseKinds()) kind.choices.append({k, k});
    // also when the kind is left unchanged: a meal's amounts are written again
    kind.chosen = [this](int) { kindChosen(); };
    addColumn(kind);
    addColumn(column("exp_descr", "Description"));
    GridColumn charge = column("exp_ccode", "Chg");
    charge.steps = {QStringLiteral("C"), QStringLiteral("N")};
    addColumn(charge);
    for (const auto& [field, header, cell] : {std::tuple{"exp_net", "Net Amount", DailyAmount::Net},
                                              {"exp_vata", "VAT", DailyAmount::Vat},
                                              {"exp_total", "Total", DailyAmount::Total}}) {
        GridColumn a = column(field, header);
        a.format.inputMask = QStringLiteral("#####.##");
        a.check = [this, c = cell, f = QString::fromLatin1(field)](const QVariant& v) { return leaveAmount(c, f, v); };
        addColumn(a);
    }
    addColumn(principalColumn(QStringLiteral("Select Principal")));
}

// Both ways out give true: a failed write does not hold the cursor, as writeLine puts the stored
// value back in the cell. Passing through an unchanged date writes nothing, but a right date
// beside a wrong weekday counts as a change.
bool DeExps::leaveWith(const QString& field, const QVariantMap& writes) {
    if (authorised_ || lines_->eof()) return true;
    bool changed = false;
    for (auto it = writes.begin(); it != writes.end(); ++it) changed = changed || lines_->value(it.key()) != it.value();
    // the grid reads the line again once the cell has been left
    if (changed) operation([&] {
        if (writeLine(field, writes)) grid_->refresh();
    });
    return true;
}

bool DeExps::writeLine(const QString& step, const QVariantMap& writes) {
    const bool ok = write(step, [&] {
        WriteTransaction tx(s_.db());
        lines_->replace(writes);
        tx.commit();
    });
    // the cell shows what is stored, and the grid then finds nothing to write
    if (!ok)
        if (auto* box = qobject_cast<QLineEdit*>(grid_->cellEditor()))
            box->setText(grid_->currentIndex().data(Qt::EditRole).toString());
    return ok;
}

bool DeExps::leaveAmount(DailyAmount cell, const QString& field, const QVariant& typed) {
    if (authorised_ || lines_->eof()) return true;
    bool pass = true;
    operation([&] { pass = totals(cell, {{field, typed}}); });
    return pass;
}

// The typed value is not on the line yet, so it is laid over a copy of the row. With net 10.00,
// VAT 1.75 and total 11.75 stored, typing a net of 20.00 works out a total of 21.75, and both
// fields are written together. With DailyAmount::None, or no current line, only the boxes are
// renewed.
bool DeExps::totals(DailyAmount left, const QVariantMap& typed) {
    if (!lines_->isOpen()) {
        s_.ui().messageBox(QStringLiteral("Unexpected error in program!"), Buttons::Ok, Icon::Stop, Button::Ok,
                           QStringLiteral("Harnwick Error"));
        throw AbandonOperation();
    }
    if (left != DailyAmount::None && !lines_->eof()) {
        QVariantMap row = lines_->row();
        row.insert(typed);
        const AmountResult r = dailyLineAmounts(left, LineAmounts::fromRow(row), lines_->def());
        // Leaves the line and the boxes as they were. Only exp_net and exp_total are ever worked
        // out, so two headers are enough.
        if (!r.tooWide.isEmpty()) {
            const QString header = r.tooWide == QLatin1String("exp_net") ? QStringLiteral("Net Amount")
                                                                          : QStringLiteral("Total");
            s_.ui().messageBox(amountTooWideMessage(header), Buttons::Ok, Icon::Exclamation, Button::Ok,
                               QString::fromLatin1(AmountEntryErrorTitle));
            return false;
        }
        QVariantMap writes = r.writes;
        writes.insert(typed);
        writeLine(QStringLiteral("line amounts"), writes);
        grid_->refresh();
    }
    // Stays a fresh ExpenseTotals when header_ is 0, so the sums of the sheet shown before do not
    // linger.
    ExpenseTotals t;
    step(QStringLiteral("totals"), [&] {
        if (header_) t = expenseTotals(s_.db(), employee_, period_);
    });
    shown_ = t;
    txtNetTotal->setText(amount(t.net));
    txtVATTotal->setText(amount(t.vat));
    txtGrandTotal->setText(amount(t.gross));
    return true;
}

// Reads the kind from the line, not from the list's index, so the choice must be stored before
// this runs. Choosing Lunch on a line with a net of 10.00 makes its net and total 6.00, and totals
// then counts that.
void DeExps::kindChosen() {
    operation([this] {
        const QVariantMap meal = mealWrites(lines_->text(QStringLiteral("exp_code")));
        if (!meal.isEmpty()) writeLine(QStringLiteral("meal allowance"), meal);
        totals();
    });
}

void DeExps::print() {
    // the printing options print from the shared header's sheet: this one, then put back
    Alias& shared = s_.alias(QStringLiteral("expn_pri"));
    const qint64 was = shared.recno();
    shared.go(header_);
    // Runs on every way out, an exception from exp_prnt included.
    const auto back = qScopeGuard([&] { shared.go(was); });
    exp_prnt(s_, this);
}

DeExps* de_exps(Session& s, MainWindow& mw) { return openDailySheet<DeExps>(s, mw, QStringLiteral("de_exps")); }

} // namespace qv
