/*
 * Builds a list of codes, shows it in a dialog and hands back the row chosen. buildFinderList()
 * either names an existing alias or fills a work table in TEMP from the context of the line being
 * edited. Finder copies that alias into rows_, and searching and stepping work on the copy. Moves
 * go through setCurrent(), which brings the alias, the grid and the two text boxes to the same
 * row. The caller gets the choice twice: as a FinderResult and as the row on which the alias is
 * left.
 */
#include "screens/finder.h"

#include "platform/session.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace qv {

namespace {

QString lc(const QString& s) { return s.toLower(); }

// A work table with the given fields of existing tables, made afresh in TEMP.
void makeWorkTable(Database& db, const QString& name, const QList<QPair<QString, QString>>& fields) {
    TableDef def{name, {}};
    for (const auto& [table, field] : fields) {
        // The definition is copied whole from the source table, so the work table's field matches
        // it. An unknown field throws before the work table is created.
        const FieldDef* f = db.tableDef(table).field(field);
        if (!f) throw StoreError(err::FieldNotFound, QStringLiteral("Field \"%1\" is not found").arg(field.toUpper()));
        def.fields.push_back(*f);
    }
    db.createTable(Role::Temp, def, true);
}

// Appends the values to params as it writes the marks, so it must be called when the values of all
// earlier marks are already in. Two values give "?,?" and none gives an empty string.
QString inList(const QStringList& values, QVariantList& params) {
    QStringList marks;
    for (const auto& v : values) {
        marks << QStringLiteral("?");
        params << v;
    }
    return marks.join(QLatin1Char(','));
}

// Ties a request key to an alias and to its code and description fields, for lists read straight
// from that alias without a work table.
struct KeySpec {
    const char* key;
    const char* alias;
    const char* code;
    const char* desc;
};

const KeySpec sharedKeys[] = {
    {"employee", "employee", "emp_code", "emp_lname"}, {"months", "months", "m_end", "month"},
    {"department", "department", "dep_code", "dep_title"}, {"datelist", "datelist", "period", "spare"},
    {"stages", "stages", "act_code", "act_desc"},        {"uplifts", "uplifts", "up_lett", "up_desc"},
    {"charge", "charge", "code", "desc"},                {"job", "job", "job_code", "job_title"},
    {"vat_rate", "vat_rate", "vat_rate", "vat_type"},
};

// Lists the clients in use, narrowed by the access rule when one is in force for the line's
// source.
void buildClients(Session& s, const LineContext& line) {
    Database& db = s.db();
    makeWorkTable(db, QStringLiteral("tmp_clt"), {{"client", "clt_code"}, {"client", "clt_name"}});
    QVariantList params;
    QString where = QStringLiteral("c.clt_in_use = 1");
    if (accessRuleInForce(s, line.source)) {
        // The predicate is built for the prefix c, which must stay the name given to the table in
        // the FROM clause below.
        const Predicate open = clientOpenByRule(db, line, QStringLiteral("c"));
        where += QStringLiteral(" AND ") + open.sql;
        params += open.params;
    }
    WriteTransaction tx(db);
    db.exec(QStringLiteral("INSERT INTO temp.tmp_clt (clt_code, clt_name) SELECT DISTINCT c.clt_code, c.clt_name "
                           "FROM %1 c WHERE %2 ORDER BY c.clt_code")
                .arg(db.qualified(QStringLiteral("client")), where),
            params);
    tx.commit();
}

// With show_clt on, the list holds only the line's client and has no client column. With it off,
// it spans all clients and carries clt_code, so project P1 under clients A and B stays two rows
// and the chosen row tells which client is meant.
void buildProjects(Session& s, const LineContext& line) {
    Database& db = s.db();
    const bool showClient = configFlag(s, QStringLiteral("show_clt"));
    QList<QPair<QString, QString>> fields;
    if (!showClient) fields << qMakePair(QStringLiteral("project"), QStringLiteral("clt_code"));
    fields << qMakePair(QStringLiteral("project"), QStringLiteral("prj_code"))
           << qMakePair(QStringLiteral("project"), QStringLiteral("prj_desc"));
    makeWorkTable(db, QStringLiteral("tmp_proj"), fields);
    QVariantList params;
    QString where = QStringLiteral("p.prj_active = 'A'");
    if (showClient) {
        where += QStringLiteral(" AND p.clt_code = ?");
        // Added before the rule's values, because its mark comes first in the WHERE text.
        params << line.client.trimmed();
    }
    if (accessRuleInForce(s, line.source)) {
        const Predicate open = projectOpenByRule(db, line, QStringLiteral("p"));
        where += QStringLiteral(" AND ") + open.sql;
        params += open.params;
    }
    // Both column lists must follow the same choice as the fields above, or the insert would name
    // a column that the work table lacks.
    const QString cols = showClient ? QStringLiteral("prj_code, prj_desc") : QStringLiteral("clt_code, prj_code, prj_desc");
    const QString pcols = showClient ? QStringLiteral("p.prj_code, p.prj_desc")
                                     : QStringLiteral("p.clt_code, p.prj_code, p.prj_desc");
    WriteTransaction tx(db);
    db.exec(QStringLiteral("INSERT INTO temp.tmp_proj (%1) SELECT DISTINCT %2 FROM %3 p WHERE %4 ORDER BY p.prj_code, "
                           "p.clt_code")
                .arg(cols, pcols, db.qualified(QStringLiteral("project")), where),
            params);
    tx.commit();
}

// Under the access rule only activities of the line's own client and project that pass it are
// listed. Without the rule, global activities join them, everything is limited to the kinds for
// the source, and act_global is kept as a column.
void buildActivities(Session& s, const LineContext& line) {
    Database& db = s.db();
    const bool rule = accessRuleInForce(s, line.source);
    QList<QPair<QString, QString>> fields{{"activity", "act_code"}, {"activity", "act_desc"}};
    if (!rule) fields << qMakePair(QStringLiteral("activity"), QStringLiteral("act_global"));
    fields << qMakePair(QStringLiteral("activity"), QStringLiteral("act_ref"));
    makeWorkTable(db, QStringLiteral("tmp_act"), fields);
    QVariantList params;
    QString where;
    QString cols;
    if (rule) {
        cols = QStringLiteral("act_code, act_desc, act_ref");
        const Predicate open = activityOpenByRule(db, line, QStringLiteral("a"));
        where = QStringLiteral("a.clt_code = ? AND a.prj_code = ? AND ") + open.sql;
        params << line.client.trimmed() << line.project.trimmed();
        params += open.params;
    } else {
        cols = QStringLiteral("act_code, act_desc, act_global, act_ref");
        where = QStringLiteral("((a.clt_code = ? AND a.prj_code = ?) OR a.act_global = 1) AND a.act_expcod IN (%1)");
        // Client and project go in first, since inList() appends the kinds and their marks stand
        // last in the text.
        params << line.client.trimmed() << line.project.trimmed();
        where = where.arg(inList(activityKinds(line.source), params));
    }
    QString acols = cols;
    // Derives the SELECT list from the INSERT list, so the two keep the same order: "act_code,
    // act_desc" becomes "a.act_code, a.act_desc".
    acols.replace(QStringLiteral("act_"), QStringLiteral("a.act_"));
    WriteTransaction tx(db);
    db.exec(QStringLiteral("INSERT INTO temp.tmp_act (%1) SELECT DISTINCT %2 FROM %3 a WHERE %4 ORDER BY a.act_code")
                .arg(cols, acols, db.qualified(QStringLiteral("activity")), where),
            params);
    tx.commit();
}

// Takes the employees without an in-use or access test, so this list does not depend on the line.
void buildLineManagers(Session& s) {
    Database& db = s.db();
    makeWorkTable(db, QStringLiteral("line_mgr"), {{"employee", "emp_code"}, {"employee", "emp_lname"}});
    WriteTransaction tx(db);
    db.exec(QStringLiteral("INSERT INTO temp.line_mgr (emp_code, emp_lname) SELECT DISTINCT emp_code, emp_lname FROM "
                           "%1 ORDER BY emp_code")
                .arg(db.qualified(QStringLiteral("employee"))));
    tx.commit();
}

} // namespace

// A line given in the request wins outright. Otherwise client and project come from the current
// row of the source alias, and employee and date from the same row when it is a time or expense
// line.
LineContext finderLine(Session& s, const FinderRequest& r) {
    if (r.line) return *r.line;
    LineContext line;
    line.source = r.source;
    const QString src = lc(r.source);
    if (!src.isEmpty() && s.hasAlias(src)) {
        Alias& a = s.alias(src);
        // A source without such a field leaves the client blank instead of failing; the project
        // below is treated alike.
        if (a.def().field(r.cltField)) line.client = a.text(r.cltField);
        if (a.def().field(r.prjField)) line.project = a.text(r.prjField);
        if (src == QLatin1String("time_sec")) {
            line.emp = a.text(QStringLiteral("emp_code"));
            line.period = a.value(QStringLiteral("tim_wedate")).toDate();
            return line;
        }
        if (src == QLatin1String("expn_sec")) {
            line.emp = a.text(QStringLiteral("emp_code"));
            line.period = a.value(QStringLiteral("exp_medate")).toDate();
            return line;
        }
    }
    // Reached for a source that is neither kind of sheet line, or has no open alias: the employee
    // is then the current row of the employee alias and the date is today.
    if (s.hasAlias(QStringLiteral("employee"))) line.emp = s.alias(QStringLiteral("employee")).text(QStringLiteral("emp_code"));
    line.period = s.today();
    return line;
}

// Shared keys return before the line is looked at. The other lists rebuild their work table at
// each call, so they follow the line as it stands now.
FinderList buildFinderList(Session& s, const FinderRequest& r) {
    const QString key = lc(r.key);
    for (const auto& k : sharedKeys)
        if (key == QLatin1String(k.key)) return {QLatin1String(k.alias), QLatin1String(k.code), QLatin1String(k.desc)};
    const LineContext line = finderLine(s, r);
    if (key == QLatin1String("client")) {
        buildClients(s, line);
        // load() reads this order to decide whether search() may use a binary search on the codes.
        s.openAlias(QStringLiteral("tmp_clt")).setOrderFields({QStringLiteral("clt_code")});
        return {QStringLiteral("tmp_clt"), QStringLiteral("clt_code"), QStringLiteral("clt_name")};
    }
    if (key == QLatin1String("project")) {
        buildProjects(s, line);
        s.openAlias(QStringLiteral("tmp_proj")).setOrderFields({QStringLiteral("prj_code")});
        return {QStringLiteral("tmp_proj"), QStringLiteral("prj_code"), QStringLiteral("prj_desc")};
    }
    if (key == QLatin1String("activity")) {
        buildActivities(s, line);
        s.openAlias(QStringLiteral("tmp_act")).setOrderFields({QStringLiteral("act_code")});
        return {QStringLiteral("tmp_act"), QStringLiteral("act_code"), QStringLiteral("act_desc")};
    }
    if (key == QLatin1String("line_mgr")) {
        buildLineManagers(s);
        s.openAlias(QStringLiteral("line_mgr"));
        return {QStringLiteral("line_mgr"), QStringLiteral("emp_code"), QStringLiteral("emp_lname")};
    }
    // An unknown key throws, which also ends the Finder constructor before any form is shown.
    throw StoreError(err::TagNotFound, QStringLiteral("The look-up has no list \"%1\"").arg(r.key));
}

QString finderTitle(const FinderRequest& r) {
    if (lc(r.key) == QLatin1String("line_mgr")) return QStringLiteral("Search for Line Managers");
    return QStringLiteral("Search for ") + r.caption;
}

Finder::Finder(Session& s, const FinderRequest& r, QWidget* parent) : Dialog(parent), s_(s), req_(r) {
    setObjectName(QStringLiteral("finder"));
    setWindowTitle(finderTitle(r));
    // no close box: the form is left through Select only
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // Fills list_ before the widgets are made; load() and setCurrent() depend on it.
    list_ = buildFinderList(s_, r);

    txtSearch_ = new QLineEdit(this);
    txtSearch_->setObjectName(QStringLiteral("txtSearch"));
    txtSearch_->setStatusTip(QStringLiteral("Enter a partial search string"));
    grdList_ = new QTableWidget(0, 2, this);
    grdList_->setObjectName(QStringLiteral("grdList"));
    grdList_->setHorizontalHeaderLabels({QStringLiteral("Code"), QStringLiteral("Description")});
    grdList_->horizontalHeaderItem(0)->setStatusTip(QStringLiteral("List of available codes"));
    grdList_->horizontalHeaderItem(1)->setStatusTip(QStringLiteral("Descriptions of available codes"));
    grdList_->setStatusTip(QStringLiteral("List of available codes"));
    grdList_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdList_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdList_->setSelectionMode(QAbstractItemView::SingleSelection);
    grdList_->verticalHeader()->hide();
    grdList_->horizontalHeader()->setStretchLastSection(true);
    txtCode_ = new QLineEdit(this);
    txtCode_->setObjectName(QStringLiteral("txtCode"));
    txtCode_->setReadOnly(true);
    txtCode_->setStatusTip(QStringLiteral("Code for the current record"));
    txtDesc_ = new QLineEdit(this);
    txtDesc_->setObjectName(QStringLiteral("txtDesc"));
    txtDesc_->setReadOnly(true);
    txtDesc_->setStatusTip(QStringLiteral("Description of the current record"));
    const QString pics = s_.programFolder;
    auto nav = [&](const char* name, const char* tip, const char* pic, const char* fallback) {
        QPushButton* b = pictureButton(QLatin1String(name), QString(), QDir(pics).filePath(QLatin1String(pic)), this);
        // Without its picture the button would be blank, so it falls back to a text sign.
        if (b->icon().isNull()) b->setText(QLatin1String(fallback));
        b->setStatusTip(QLatin1String(tip));
        b->setAutoDefault(false);
        return b;
    };
    QPushButton* cmdFirst = nav("cmdFirst", "Go to first record in look-up table", "frsrec_s.bmp", "|<");
    QPushButton* cmdPrev = nav("cmdPrev", "Go to previous record in look-up table", "prvrec_s.bmp", "<");
    QPushButton* cmdNext = nav("cmdNext", "Go to next record in look-up table", "nxtrec_s.bmp", ">");
    QPushButton* cmdLast = nav("cmdLast", "Go to last record in look-up table", "lstrec_s.bmp", ">|");
    cmdSelect_ = button(QStringLiteral("cmdSelect"), QStringLiteral("&Select"), this);
    setDefaultButton(cmdSelect_);
    setCancelButton(cmdSelect_);   // Esc chooses as Select does

    auto* lay = new QVBoxLayout(this);
    FormRows top;
    top.row(QStringLiteral("Search for ..."), txtSearch_);
    lay->addLayout(top.layout());
    lay->addWidget(grdList_);
    auto* cur = new QHBoxLayout;
    cur->addWidget(label(QStringLiteral("lblCurrent"), QStringLiteral("Current Record"), this));
    cur->addWidget(txtCode_);
    cur->addWidget(txtDesc_, 1);
    lay->addLayout(cur);
    lay->addLayout(buttonRow({cmdFirst, cmdPrev, cmdNext, cmdLast, cmdSelect_}));

    load();
    // setText() does not emit textEdited, so the starting value is shown without a search and the
    // form opens on the first row.
    txtSearch_->setText(req_.value.typeId() == QMetaType::QDate ? formatDate(req_.value.toDate(), s_.dates)
                                                                 : req_.value.toString().trimmed().toUpper());
    setCurrent(rows_.isEmpty() ? -1 : 0);

    connect(txtSearch_, &QLineEdit::textEdited, this, [this](const QString& t) {
        // Replacing the text sends the cursor to the end, so its place is saved and restored;
        // otherwise typing in the middle of a word would jump.
        const int pos = txtSearch_->cursorPosition();
        if (t != t.toUpper()) {
            txtSearch_->setText(t.toUpper());
            txtSearch_->setCursorPosition(pos);
        }
        search(txtSearch_->text());
    });
    connect(txtSearch_, &QLineEdit::returnPressed, this, [this] { select(); });
    connect(grdList_, &QTableWidget::currentCellChanged, this, [this](int row, int, int, int) {
        // A row of -1 means that the grid has no current cell, and the current row needs no second
        // pass.
        if (row != current_ && row >= 0) setCurrent(row);
    });
    connect(grdList_, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        setCurrent(row);
        select();
    });
    connect(cmdFirst, &QPushButton::clicked, this, [this] { first(); });
    connect(cmdPrev, &QPushButton::clicked, this, [this] { previous(); });
    connect(cmdNext, &QPushButton::clicked, this, [this] { next(); });
    connect(cmdLast, &QPushButton::clicked, this, [this] { last(); });
    connect(cmdSelect_, &QPushButton::clicked, this, [this] { select(); });
    txtSearch_->setFocus();
}

// Copies the alias row by row into rows_ and then into the grid. A missing code field is an error,
// while a missing description field only leaves that column empty.
void Finder::load() {
    Alias& a = s_.alias(list_.alias);
    const FieldDef* code = a.def().field(list_.codeField);
    const FieldDef* desc = a.def().field(list_.descField);
    if (!code) throw StoreError(err::FieldNotFound, QStringLiteral("Field \"%1\" is not found").arg(list_.codeField));
    const QStringList order = a.orderFields();
    // True only if the keys rise in text order, which the binary search in search() needs. Dates
    // are sorted below, and character codes qualify when the alias is ordered by the code first.
    // Numbers do not, since as text "10" comes before "9".
    sortedByCode_ = code->type == 'D' || (code->type == 'C' && !order.isEmpty() &&
                                          order.first().compare(list_.codeField, Qt::CaseInsensitive) == 0);
    rows_.clear();
    for (a.goTop(); !a.eof(); a.skip()) {
        const QVariant v = a.value(list_.codeField);
        Item it;
        // The record number leads back to the alias's row even where rows_ has another order than
        // the alias.
        it.recno = a.recno();
        if (code->type == 'D') {
            // The shown text follows the session's date format, while sorting and searching
            // compare the key from dtos().
            it.code = formatDate(v.toDate(), s_.dates);
            it.key = dtos(v.toDate());
        } else if (code->type == 'N') {
            // With two decimals 17.5 is listed as "17.50", and that text is also what a search
            // compares.
            it.code = code->decimals > 0 ? QString::number(v.toDouble(), 'f', code->decimals) : v.toString();
            it.key = it.code.toUpper();
        } else {
            it.code = v.toString();
            it.key = it.code.toUpper();
        }
        it.desc = desc ? a.text(list_.descField) : QString();
        rows_.push_back(it);
    }
    // a date list is ordered by its date; the others keep the alias's order
    if (code->type == 'D')
        std::stable_sort(rows_.begin(), rows_.end(), [](const Item& x, const Item& y) { return x.key < y.key; });
    // Filled after the sort, so grid row i is rows_[i]; setCurrent() and the grid's signals rely
    // on this.
    grdList_->setRowCount(int(rows_.size()));
    for (int i = 0; i < rows_.size(); ++i) {
        grdList_->setItem(i, 0, new QTableWidgetItem(rows_[i].code));
        grdList_->setItem(i, 1, new QTableWidgetItem(rows_[i].desc));
    }
}

void Finder::search(const QString& text) {
    QString key = text.trimmed().toUpper();
    if (lc(req_.key) == QLatin1String("months") || lc(req_.key) == QLatin1String("datelist")) {
        const QDate d = parseDate(text, s_.dates);
        // Only a complete, valid date is turned into the form of the keys; until then the typed
        // text itself is compared.
        if (d.isValid()) key = dtos(d);
    }
    if (key.isEmpty()) {
        setCurrent(rows_.isEmpty() ? -1 : 0);
        return;
    }
    int found = -1;
    if (sortedByCode_) {
        // Finds the first key not below the text: among AB, AC and BA, "AC1" leads to BA, and "C"
        // runs past the end and finds nothing.
        auto it = std::lower_bound(rows_.begin(), rows_.end(), key,
                                   [](const Item& x, const QString& k) { return x.key < k; });
        if (it != rows_.end()) found = int(it - rows_.begin());
    } else {
        // a list ordered on another column: a key that begins with the text, else one after it
        for (int i = 0; i < rows_.size() && found < 0; ++i)
            if (rows_[i].key.startsWith(key)) found = i;
        // Takes the first greater key in list order, not the nearest one: with C5, A2, B1 the text
        // "AZ" begins no key and leads to C5.
        for (int i = 0; i < rows_.size() && found < 0; ++i)
            if (rows_[i].key > key) found = i;
    }
    // With nothing found this is -1, which clears the current row, so choosing now gives no
    // result.
    setCurrent(found);
}

void Finder::first() {
    if (!rows_.isEmpty()) setCurrent(0);
}

void Finder::previous() {
    if (rows_.isEmpty()) return;
    // After a search that ran past the end no row is current, and a step back lands on the last
    // one.
    if (current_ < 0)
        setCurrent(int(rows_.size()) - 1);
    else if (current_ > 0)
        setCurrent(current_ - 1);
}

void Finder::next() {
    // With no current row this does nothing, as on the last row.
    if (current_ >= 0 && current_ + 1 < rows_.size()) setCurrent(current_ + 1);
}

void Finder::last() {
    if (!rows_.isEmpty()) setCurrent(int(rows_.size()) - 1);
}

// Expects -1 or a valid index into rows_. Use it instead of setting current_ directly, or the
// alias and the boxes would still show the old row.
void Finder::setCurrent(int row) {
    current_ = row;
    Alias& a = s_.alias(list_.alias);
    if (row < 0) {
        // no row current: the caller reads empty fields
        a.goBottom();
        // Steps from the last row to the end of the alias; an empty alias is there already and
        // must not be moved.
        if (!a.eof()) a.skip();
        grdList_->clearSelection();
        txtCode_->clear();
        txtDesc_->clear();
        return;
    }
    a.go(rows_[row].recno);
    // Without the blocker, setCurrentCell() would emit currentCellChanged in the middle of this
    // update.
    QSignalBlocker block(grdList_);
    grdList_->setCurrentCell(row, 0);
    grdList_->selectRow(row);
    txtCode_->setText(rows_[row].code);
    txtDesc_->setText(rows_[row].desc);
}

void Finder::select() {
    // leaves the chosen row current in the list's table
    if (current_ >= 0) s_.alias(list_.alias).go(rows_[current_].recno);
    // Closes the form even with no current row; result() then reports nothing found.
    accept();
}

FinderResult Finder::result() const {
    FinderResult r;
    // The caller should test found first, since without a current row no code, description or
    // record number is filled in.
    if (current_ < 0) return r;
    r.found = true;
    r.code = rows_[current_].code;
    r.desc = rows_[current_].desc;
    r.recno = rows_[current_].recno;
    return r;
}

FinderResult finder(Session& s, const FinderRequest& r, QWidget* parent) {
    Finder f(s, r, parent);
    // beside the box or cell it was asked from
    if (QWidget* from = QApplication::focusWidget(); from && from->window() != &f) setAnchor(&f, from);
    // The return value is not used, because the answer is read from the form's current row, which
    // outlasts the closing as f lives until this function returns.
    s.ui().execDialog(f);
    // whatever closed the form, the current row is the choice
    if (f.currentRow() >= 0) s.alias(f.list().alias).go(f.result().recno);
    return f.result();
}

} // namespace qv
