/*
 * Shows the rows of an alias in an editable table view and keeps the view's current row and the
 * alias's current record together. The model answers paint requests from a small cache of row
 * pages and writes a cell by moving the alias onto its row first. The delegate builds the cell
 * editors and turns keys and focus changes into a check, then a commit, then a close. The view
 * moves the alias when the current row changes, unless the alias holds buffered changes. Callbacks
 * given by a screen run through runGuarded, and flags shared by view and delegate stop one leave
 * from being checked twice.
 */
#include "platform/ui/grid.h"

#include "platform/session.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPixmap>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimer>

namespace qv {

namespace {
// With PageSize 100 this caps the cache at 1000 rows, so scrolling through a long table does not
// grow memory.
constexpr int MaxPages = 10;   // rows kept at most: MaxPages * PageSize
}

// A field name the table lacks, or a row holding fewer values than the definition has fields,
// gives an invalid QVariant instead of an out-of-range read.
QVariant GridRow::value(const QString& field) const {
    const int i = def_.indexOf(field);
    return i < 0 || i >= row_.values.size() ? QVariant() : row_.values.at(i);
}

// ---- the model ---------------------------------------------------------------------------

AliasModel::AliasModel(Session& session, Alias& alias, QObject* parent)
    : QAbstractTableModel(parent), session_(session), alias_(alias) {
    // The count is taken here and changed again only in refresh(), because a view must be told
    // when the number of rows changes. A closed alias shows as an empty grid.
    count_ = alias_.isOpen() ? alias_.count() : 0;
}

// Qt wants the insertion announced with the index the new column will get, which is the present
// size, before the vector grows.
void AliasModel::addColumn(GridColumn c) {
    const int n = int(columns_.size());
    beginInsertColumns({}, n, n);
    columns_.push_back(std::move(c));
    endInsertColumns();
}

int AliasModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(count_); }

int AliasModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(columns_.size()); }

// Null has two meanings for callers: no such column, or a column without a field behind it, that
// is, an expression or an unknown field name. Either way the cell cannot be edited.
const FieldDef* AliasModel::fieldOf(int column) const {
    if (column < 0 || column >= int(columns_.size())) return nullptr;
    const GridColumn& c = columns_.at(std::size_t(column));
    return c.expression ? nullptr : alias_.def().field(c.field);
}

// Finds the row in the page cache, reading its page on a miss. Row 250 lies on page 2, which is
// read from position 200, and is entry 50 there. The pointer returned points into the cache, so it
// holds only until that page is evicted or the cache is cleared; use it at once and do not store
// it.
const Alias::ViewRow* AliasModel::rowAt(int row) const {
    if (row < 0 || row >= count_) return nullptr;
    const int page = row / PageSize;
    auto it = pages_.find(page);
    if (it == pages_.end()) {
        // The first entry of pageOrder_ is the page unused for longest. It leaves both containers
        // before the new page enters, so the two keep naming the same pages.
        if (pages_.size() >= MaxPages) pages_.remove(pageOrder_.takeFirst());
        it = pages_.insert(page, alias_.peekRows(qint64(page) * PageSize, PageSize));
        ++pagesRead_;
    } else {
        // A hit takes the page out of its old place so that the push below makes it the most
        // recent; without this the list would hold duplicates.
        pageOrder_.removeOne(page);
    }
    pageOrder_.push_back(page);
    const int at = row % PageSize;
    // A page can come back shorter than count_ promises, for instance when rows were deleted since
    // the count was taken. Such a row is reported as missing.
    return at < it->size() ? &it->at(at) : nullptr;
}

// Zero stands for "no such row", and moveTo() relies on it.
qint64 AliasModel::recnoAt(int row) const {
    const Alias::ViewRow* r = rowAt(row);
    return r ? r->recno : 0;
}

// Turns the alias's record into a row number. A cached hit on page 3 at entry 7 gives 3 * 100 + 7
// = 307.
int AliasModel::currentRow() const {
    if (alias_.eof()) return -1;
    const qint64 recno = alias_.recno();
    // the pages read already are searched before the store is asked
    for (auto it = pages_.begin(); it != pages_.end(); ++it)
        for (int i = 0; i < it->size(); ++i)
            if (it->at(i).recno == recno) return it.key() * PageSize + i;
    // The position is checked against count_ because the alias may hold rows the model has not yet
    // announced to the view.
    const qint64 pos = alias_.position();
    return pos < 0 || pos >= count_ ? -1 : int(pos);
}

// Goes by record number and not by position, so the alias lands on the record the user sees even
// if rows before it have come or gone since the page was read.
bool AliasModel::moveTo(int row) {
    const qint64 recno = recnoAt(row);
    if (recno == 0) return false;
    // Already being on the record counts as success without another go(). End of file is tested
    // first, as no record is current there.
    if (!alias_.eof() && alias_.recno() == recno) return true;
    return alias_.go(recno);
}

// Works in three stages: roles the column does not show are turned away, the row is fetched from
// the cache, then the value is shaped for the role. A tick column answers only the check state and
// a picture column only the decoration, apart from the colours.
QVariant AliasModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const GridColumn& c = columns_.at(std::size_t(index.column()));
    const bool colour = role == Qt::BackgroundRole || role == Qt::ForegroundRole;
    // The view asks for many roles per cell: only those shown read the row or run an expression.
    if (colour ? !colours_
               : c.picture ? role != Qt::DecorationRole
               : c.tick    ? role != Qt::CheckStateRole
                           : role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::TextAlignmentRole)
        return {};
    const Alias::ViewRow* r = rowAt(index.row());
    if (!r) return {};
    const GridRow row(alias_.def(), *r);
    if (colour) {
        const RowColours rc = colours_(row);
        const QColor& col = role == Qt::BackgroundRole ? rc.background : rc.foreground;
        // An invalid colour must become an empty QVariant, so that the view falls back on its own
        // palette.
        return col.isValid() ? QVariant(col) : QVariant();
    }
    // one look-up of the column's field serves its definition and its value
    const int fi = c.expression ? -1 : alias_.fieldIndex(c.field);
    const FieldDef* f = fi < 0 ? nullptr : &alias_.def().fields.at(fi);
    const QVariant v = c.expression ? c.expression(row) : fi < 0 || fi >= r->values.size() ? QVariant() : r->values.at(fi);
    if (c.tick) return v.toBool() ? Qt::Checked : Qt::Unchecked;
    if (c.picture) {
        QPixmap p;
        // A field of type G holds the picture's bytes; for other columns the value is taken as a
        // file name. A picture that cannot be loaded leaves the cell empty.
        if (f && f->type == 'G') p.loadFromData(v.toByteArray());
        else if (!v.toString().trimmed().isEmpty()) p.load(v.toString().trimmed());
        return p.isNull() ? QVariant() : QVariant(p);
    }
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        if (f) return fieldText(v, *f, session_.dates);
        if (v.typeId() == QMetaType::QDate) return formatDate(v.toDate(), session_.dates);
        return v.toString();
    case Qt::TextAlignmentRole:
        if ((f && f->type == 'N') || (!f && (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong)))
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    default: return {};
    }
}

QVariant AliasModel::headerData(int section, Qt::Orientation o, int role) const {
    if (role != Qt::DisplayRole) return {};
    // Row headings count from 1.
    if (o == Qt::Vertical) return section + 1;
    if (section < 0 || section >= int(columns_.size())) return {};
    const GridColumn& c = columns_.at(std::size_t(section));
    return c.header.isEmpty() ? c.field : c.header;
}

// Decides what may be edited, and setData() and stepChoice() ask it again before writing. A column
// needs a field that is neither a picture nor type G, and readOnlyWhen may still lock single rows.
// A tick column is made checkable instead of editable, so no editor opens on it.
Qt::ItemFlags AliasModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags fl = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const GridColumn& c = columns_.at(std::size_t(index.column()));
    const FieldDef* f = fieldOf(index.column());
    if (f && !c.readOnly && !c.picture && f->type != 'G') {
        // The row is fetched only when a rule needs it, which spares a page read for columns
        // without one.
        const Alias::ViewRow* r = c.readOnlyWhen ? rowAt(index.row()) : nullptr;
        if (!r || !c.readOnlyWhen(GridRow(alias_.def(), *r))) fl |= c.tick ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
    }
    return fl;
}

// Converts the value, moves the alias to the row and replaces the field. It returns true only when
// something was written: text that does not convert, a row that has gone and an unchanged value
// all give false.
bool AliasModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    const bool tick = role == Qt::CheckStateRole && (flags(index) & Qt::ItemIsUserCheckable);
    if (!tick && (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))) return false;
    const FieldDef* f = fieldOf(index.column());
    bool ok = true;
    // Only strings go through fieldValue(); a spin box's number or a tick's boolean is passed on
    // as it is.
    const QVariant v = tick ? QVariant(value.toInt() == Qt::Checked)
                     : value.typeId() == QMetaType::QString ? fieldValue(value.toString(), *f, session_.dates, &ok)
                                                             : value;
    if (!ok) return false;
    bool written = false;
    runGuarded(session_.errors(), [&] {
        if (!moveTo(index.row())) return;
        // An unchanged value ends here, so merely passing through a cell neither replaces the
        // field nor calls left.
        if (sameValue(alias_.value(f->name), v, *f, session_.dates)) return;
        alias_.replace(f->name, v);
        // Set before left runs, so that an error raised there still leads to the cache being
        // dropped and the row repainted: the field has been replaced by then.
        written = true;
        const GridColumn& c = columns_.at(std::size_t(index.column()));
        if (c.left) c.left(alias_.value(f->name));
        // A change to an order field may move the row. The record number is kept for
        // Grid::closeEditor(), which puts the cursor back on the record.
        if (alias_.orderFields().contains(f->name, Qt::CaseInsensitive)) resorted_ = alias_.recno();
    }, f->name);
    if (!written) return false;
    // The cached pages still hold the old value, and the order may have changed too, so they are
    // dropped before the view is told to paint.
    pages_.clear();
    pageOrder_.clear();
    // The whole row is announced, since expression columns and row colours may depend on the field
    // written.
    Q_EMIT dataChanged(this->index(index.row(), 0), this->index(index.row(), columnCount() - 1));
    return true;
}

// With allowReset false, count_ keeps its old value even when the number of rows differs, because
// a reset would close an open editor. The difference is then picked up by a later call that allows
// it.
bool AliasModel::refresh(bool allowReset) {
    const qint64 n = alias_.isOpen() ? alias_.count() : 0;
    // rows the alias has just read in this snapshot are the first page as it stands:
    // kept now rather than read again when the view paints
    auto keepFirstPage = [this] {
        if (count_ > 0 && alias_.isOpen() && alias_.holdsRows(0, PageSize)) {
            pages_.insert(0, alias_.peekRows(0, PageSize));
            pageOrder_.push_back(0);
        }
    };
    if (n != count_ && allowReset) {
        beginResetModel();
        pages_.clear();
        pageOrder_.clear();
        count_ = n;
        // Must follow the new count and the clearing: keepFirstPage() tests count_ and assumes an
        // empty cache, otherwise page 0 could be entered in pageOrder_ twice.
        keepFirstPage();
        endResetModel();
        return true;
    }
    pages_.clear();
    pageOrder_.clear();
    keepFirstPage();
    if (count_ > 0 && !columns_.empty())
        Q_EMIT dataChanged(index(0, 0), index(int(count_) - 1, columnCount() - 1));
    return false;
}

// ---- the delegate -------------------------------------------------------------------------

namespace {
const char* const FreshEditor = "qvFreshEditor";
}

// Picks the editor from the column: a drop-down, a spin box or a text box. It also records the
// editor in the grid, setting one of editor_ and otherEditor_ and clearing the other, so that
// cellEditor() and leaveCell() find the right one.
QWidget* GridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const {
    const FieldDef* f = grid_.gridModel().fieldOf(index.column());
    if (!f) return nullptr;
    const GridColumn& col = grid_.gridModel().column(index.column());
    if (!col.steps.isEmpty()) return nullptr;   // stepped by Space or a click, never typed
    if (!col.choices.isEmpty() || col.listRows) {
        auto* box = new QComboBox(parent);
        box->setObjectName(QStringLiteral("Combo1"));
        box->setEditable(false);
        QList<std::pair<QString, QString>> entries = col.choices;
        // If listRows fails, the assignment does not happen and the list keeps the column's fixed
        // choices, which may be none.
        if (col.listRows) runGuarded(grid_.session_.errors(), [&] { entries = col.listRows(); }, f->name);
        for (const auto& [code, shown] : entries) box->addItem(shown, code);
        grid_.otherEditor_ = box;
        grid_.editor_ = nullptr;
        return box;
    }
    if (col.spin) {
        auto* box = new QSpinBox(parent);
        box->setObjectName(QStringLiteral("Spinner1"));
        box->setFrame(false);
        box->setRange(col.spinMin, col.spinMax);
        box->setSingleStep(col.spinStep);
        grid_.otherEditor_ = box;
        grid_.editor_ = nullptr;
        return box;
    }
    auto* e = new QLineEdit(parent);
    e->setObjectName(QStringLiteral("Text1"));
    e->setFrame(false);
    applyFormat(*e, *f, grid_.gridModel().column(index.column()).format, grid_.session_.dates);
    if (f->type == 'N') e->setAlignment(Qt::AlignRight);
    // Tells setEditorData() that this is the first fill, when the text is to be selected.
    e->setProperty(FreshEditor, true);
    grid_.editor_ = e;
    grid_.otherEditor_ = nullptr;
    return e;
}

// Qt calls this when the editor opens and again when dataChanged covers the cell, so each kind of
// editor has to tell a first fill from a refresh.
void GridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    // rows read again (another session wrote) leave what is being typed alone
    const QString code = index.data(Qt::EditRole).toString().trimmed();
    if (auto* box = qobject_cast<QComboBox*>(editor)) {
        // set when the cell opens; a refresh leaves the entry being chosen alone
        if (box->property(FreshEditor).isValid()) return;
        // Codes are compared without surrounding blanks, and the first of several equal codes
        // wins. No match leaves -1, and setModelData() then writes nothing.
        int at = -1;
        for (int i = 0; i < box->count() && at < 0; ++i)
            if (box->itemData(i).toString().trimmed() == code) at = i;
        box->setCurrentIndex(at);
        box->setProperty(FreshEditor, false);
        return;
    }
    if (auto* box = qobject_cast<QSpinBox*>(editor)) {
        box->setValue(code.toInt());
        return;
    }
    auto* e = qobject_cast<QLineEdit*>(editor);
    if (!e || e->isModified()) return;
    const bool fresh = e->property(FreshEditor).toBool();
    // setText() drops the selection, so it is noted beforehand: text that was wholly selected is
    // selected again after a refresh.
    const bool selected = fresh || (e->hasSelectedText() && e->selectedText() == e->text());
    e->setText(index.data(Qt::EditRole).toString());
    // a cell entered shows its value selected, so that typing replaces it
    if (selected) e->selectAll();
    e->setProperty(FreshEditor, false);
}

// Hands the editor's value to setData(), which does the conversion and the write.
void GridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
    if (auto* e = qobject_cast<QLineEdit*>(editor)) model->setData(index, e->text(), Qt::EditRole);
    if (auto* box = qobject_cast<QSpinBox*>(editor)) model->setData(index, box->value(), Qt::EditRole);
    // a drop-down writes its entry's code, and nothing while no entry is chosen
    if (auto* box = qobject_cast<QComboBox*>(editor)) {
        const int entry = box->currentIndex();
        if (entry < 0) return;
        // The result is ignored on purpose: choosing another entry with the same code writes
        // nothing, yet chosen must still learn which entry it was.
        model->setData(index, box->itemData(entry).toString(), Qt::EditRole);
        const GridColumn& col = grid_.gridModel().column(index.column());
        if (!col.chosen) return;
        runGuarded(grid_.session_.errors(), [&] {
            if (grid_.gridModel().moveTo(index.row())) col.chosen(entry);
        }, col.field);
        // chosen may have altered other fields of the row. The rows are read again without a
        // reset, since the editor is still being committed.
        grid_.gridModel().refresh(false);
    }
}

// Handles the text box only; drop-downs and spin boxes keep Qt's own behaviour. Returning true
// swallows the event, which is how a refused cell stays open.
bool GridDelegate::eventFilter(QObject* o, QEvent* e) {
    auto* editor = qobject_cast<QLineEdit*>(o);
    if (!editor) return QStyledItemDelegate::eventFilter(o, e);
    const QModelIndex index = grid_.currentIndex();
    switch (e->type()) {
    case QEvent::KeyPress: {
        auto* k = static_cast<QKeyEvent*>(e);
        const bool plain = k->modifiers() == Qt::NoModifier || k->modifiers() == Qt::KeypadModifier ||
                           k->modifiers() == Qt::ShiftModifier;
        switch (k->key()) {
        case Qt::Key_F2:
            grid_.runLookup(index);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Tab:
        case Qt::Key_Backtab: {
            // With Ctrl or Alt held the key goes to the base class; Shift is let through because
            // it reverses the direction.
            if (!plain) break;
            if (!grid_.checkCell()) {
                editor->selectAll();   // refused: typing replaces what was refused
                return true;
            }
            // Enter confirms the cell and moves on, as Tab does
            grid_.leaving_ = true;
            // The commit comes before the close, since Grid::closeEditor() looks at whether this
            // write changed the row's order key.
            Q_EMIT commitData(editor);
            Q_EMIT closeEditor(editor, k->key() == Qt::Key_Backtab || (k->modifiers() & Qt::ShiftModifier)
                                           ? QAbstractItemDelegate::EditPreviousItem
                                           : QAbstractItemDelegate::EditNextItem);
            grid_.leaving_ = false;
            return true;
        }
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown: {
            if (!grid_.checkCell()) {
                editor->selectAll();
                return true;
            }
            grid_.leaving_ = true;
            // The view gets its own copy of the key and moves the cursor; the base
            // currentChanged() then commits and closes this editor.
            QKeyEvent copy(QEvent::KeyPress, k->key(), k->modifiers());
            grid_.keyPressEvent(&copy);
            grid_.leaving_ = false;
            return true;
        }
        default: break;
        }
        break;
    }
    case QEvent::ContextMenu:
        grid_.showContextMenu(index, static_cast<QContextMenuEvent*>(e)->globalPos());
        return true;
    case QEvent::MouseButtonDblClick:
        if (grid_.runDoubleClick(index)) return true;
        break;
    case QEvent::FocusOut: {
        // Another path has already checked the cell, so the base class may commit and close.
        if (grid_.leaving_) break;
        QWidget* now = QApplication::focusWidget();
        // A message box, a look-up form or a pop-up is another window: the cell is not left.
        if (!now || now->window() != editor->window()) return true;
        // Focus moving within the editor is no departure from the cell.
        if (now == editor || editor->isAncestorOf(now)) break;
        if (!grid_.checkCell()) {
            // While this is set, mousePressEvent() drops clicks, so the click that took the focus
            // cannot also move the cursor off the refused cell.
            grid_.refusing_ = true;
            QPointer<QLineEdit> ed(editor);
            // The focus cannot be taken back while it is still changing hands, so this waits for
            // the event loop. The guarded pointer covers an editor destroyed in the meantime.
            QTimer::singleShot(0, &grid_, [this, ed] {
                grid_.refusing_ = false;
                if (!ed) return;
                ed->setFocus(Qt::OtherFocusReason);
                ed->selectAll();
            });
            return true;
        }
        grid_.leaving_ = true;
        // The base class commits and closes the editor on a focus loss; the flag covers focus
        // changes this sets off in turn.
        const bool r = QStyledItemDelegate::eventFilter(o, e);
        grid_.leaving_ = false;
        return r;
    }
    default: break;
    }
    return QStyledItemDelegate::eventFilter(o, e);
}

// ---- the view ------------------------------------------------------------------------------

Grid::Grid(Session& session, Alias& alias, QWidget* parent)
    : QTableView(parent), session_(session), model_(new AliasModel(session, alias, this)) {
    setModel(model_);
    setItemDelegate(new GridDelegate(*this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    // The current cell is a live text box; F2 is the look-up, not "edit".
    setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::AnyKeyPressed |
                    QAbstractItemView::SelectedClicked);
    setTabKeyNavigation(true);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    // A write reported by the database reaches the grid through refresh(), which holds back a
    // reset while a cell is being typed in.
    connect(&alias.database(), &Database::externalChange, this, &Grid::refresh);
}

// Returns the new column's index. The width is worked out first, because the column is moved into
// the model, and applied last, because the view must know the column by then.
int Grid::addColumn(GridColumn c) {
    const FieldDef* f = alias().def().field(c.field);
    int width = c.width;
    if (width <= 0) {
        // as wide as the field's values and the heading, whichever is wider
        const int content = textWidthOf(fontMetrics(), f, c.format, 40);
        const QFontMetrics hf(horizontalHeader()->font());
        const int heading = hf.horizontalAdvance(c.header) + 2 * hf.averageCharWidth() + 8;
        width = std::max(content + 12, heading);
    }
    const int n = model_->columnCount();
    model_->addColumn(std::move(c));
    setColumnWidth(n, width);
    return n;
}

QSize Grid::sizeHint() const {
    int width = 2 * frameWidth() + verticalScrollBar()->sizeHint().width();
    if (verticalHeader()->isVisible()) width += verticalHeader()->sizeHint().width();
    for (int c = 0; c < model_->columnCount(); ++c)
        if (!isColumnHidden(c)) width += columnWidth(c);
    const int rows = 12;
    int height = 2 * frameWidth() + horizontalScrollBar()->sizeHint().height() +
                 verticalHeader()->defaultSectionSize() * rows;
    if (horizontalHeader()->isVisible()) height += horizontalHeader()->sizeHint().height();
    return {width, height};
}

// Keeps the cursor's column and changes only its row. Nothing happens when the record is not in
// the grid.
void Grid::syncToAlias() {
    const int row = model_->currentRow();
    if (row < 0) return;
    const int col = currentIndex().isValid() ? currentIndex().column() : 0;
    const QModelIndex target = model_->index(row, col);
    if (target != currentIndex()) setCurrentIndex(target);
    scrollTo(target);
}

// Reads the rows again without disturbing typed text. If a cell holds unsaved typing, the reset is
// put off and closeEditor() calls back here once editing ends.
void Grid::refresh() {
    if (state() == QAbstractItemView::EditingState && editor_ && editor_->isModified()) {
        // the rows are read again without a reset, so the cell being typed stays
        model_->refresh(false);
        pendingRefresh_ = true;
        return;
    }
    pendingRefresh_ = false;
    const int col = currentIndex().isValid() ? currentIndex().column() : 0;
    // Noted before the reset, which can change the current cell and so move the alias through
    // currentChanged().
    const qint64 recno = alias().eof() ? 0 : alias().recno();
    if (model_->refresh()) {
        // the reset may have moved the cursor, and with it the alias: back to the record
        runGuarded(session_.errors(), [&] {
            if (!holdsChanges() && recno && (alias().eof() || alias().recno() != recno)) alias().go(recno);
        });
        const int row = model_->currentRow();
        if (row >= 0) setCurrentIndex(model_->index(row, col));
    }
}

bool Grid::holdsChanges() const { return alias().isOpen() && alias().buffering() && alias().modified(); }

// Besides closing, this settles two things left open during editing: a row whose order key
// changed, and a refresh that was put off.
void Grid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    if (const qint64 recno = model_->takeResorted()) {
        // The row's order key changed: it takes its new place and the cursor goes with it.
        const int col = currentIndex().isValid() ? currentIndex().column() : 0;
        // Closed without the hint, because Qt would step to the neighbour of the old row. The step
        // is made by hand below, once the record's new row is known.
        QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
        runGuarded(session_.errors(), [&] {
            if (alias().eof() || alias().recno() != recno) alias().go(recno);
        });
        model_->refresh();
        const int row = model_->currentRow();
        if (row < 0) return;
        int to = col;
        // The step stays within the row: in a grid of 5 columns, Next from column 4 gives min(5,
        // 4) = 4, and Previous from column 0 stays at 0.
        if (hint == QAbstractItemDelegate::EditNextItem) to = std::min(col + 1, model_->columnCount() - 1);
        else if (hint == QAbstractItemDelegate::EditPreviousItem) to = std::max(col - 1, 0);
        setCurrentIndex(model_->index(row, to));
        scrollTo(currentIndex());
        return;
    }
    QTableView::closeEditor(editor, hint);
    // Deferred so that the model is not reset while Qt is still closing the editor. If the hint
    // has opened another cell, the flag stays set for the next close.
    if (pendingRefresh_ && state() != QAbstractItemView::EditingState)
        QTimer::singleShot(0, this, &Grid::refresh);
}

// Tests the typed text without writing it: first that it converts to the field's type, then the
// column's own check. Without a visible text box there is nothing to refuse.
bool Grid::checkCell() {
    if (!editor_ || !editor_->isVisible()) return true;
    const QModelIndex index = currentIndex();
    const FieldDef* f = model_->fieldOf(index.column());
    if (!f) return true;
    bool ok = true;
    const QVariant v = fieldValue(editor_->text(), *f, session_.dates, &ok);
    if (!ok) {
        reportInvalid(session_.ui(), *f);
        return false;
    }
    const auto& check = model_->column(index.column()).check;
    if (!check) return true;
    // Starts as false, so a check that ends in an error counts as a refusal.
    bool pass = false;
    runGuarded(session_.errors(), [&] {
        model_->moveTo(index.row());
        pass = check(v);
    }, f->name);
    return pass;
}

bool Grid::leaveCell() {
    // A drop-down or spin box is committed without checkCell(), as its editor limits what can be
    // entered.
    if (otherEditor_ && otherEditor_->isVisible()) {
        commitData(otherEditor_);
        return true;
    }
    if (!editor_ || !editor_->isVisible()) return true;
    if (!checkCell()) return false;
    commitData(editor_);
    return true;
}

// Stops at a refusal, with the editor still open. Otherwise the commit in leaveCell() comes first,
// so closing loses nothing.
bool Grid::finishCell() {
    if (!leaveCell()) return false;
    QWidget* open = cellEditor();
    if (open && open->isVisible()) closeEditor(open, QAbstractItemDelegate::NoHint);
    return true;
}

void Grid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    // The base class goes first: it commits and closes the editor of the cell being left before
    // the alias moves on to the new row.
    QTableView::currentChanged(current, previous);
    if (!current.isValid()) return;
    if (current.row() != previous.row()) {
        // Moving a row that holds changes would store them: only the screen's Save does.
        if (holdsChanges()) return;
        bool moved = false;
        runGuarded(session_.errors(), [&] { moved = model_->moveTo(current.row()); });
        if (!moved) {
            // the row has gone (another session deleted it): show the rows as they are
            QTimer::singleShot(0, this, &Grid::refresh);
            return;
        }
        Q_EMIT rowChanged(current.row());
    }
    const QString status = statusOf(current.column());
    if (!status.isEmpty()) setStatusTip(status);
    if (redirect_) {
        // The jump waits for the event loop so that this change can finish first. A persistent
        // index is held because a refresh in between may invalidate it. cellEntered is left to the
        // cell finally reached.
        const QModelIndex to = redirect_(current);
        if (to.isValid() && to != current) {
            QPersistentModelIndex target(to);
            QTimer::singleShot(0, this, [this, target] {
                if (target.isValid()) setCurrentIndex(target);
            });
            return;
        }
    }
    Q_EMIT cellEntered(current);
}

QString Grid::statusOf(int column) const {
    if (column < 0 || column >= model_->columnCount()) return {};
    return model_->column(column).status;
}

void Grid::runLookup(const QModelIndex& index) {
    if (!index.isValid()) return;
    const auto& lookup = model_->column(index.column()).lookup;
    if (!lookup) return;
    runGuarded(session_.errors(), [&] {
        model_->moveTo(index.row());
        lookup();
    });
    // The look-up may have written fields or added rows. A reset is allowed only when no cell is
    // being edited, since it would close the editor whose text is replaced next.
    model_->refresh(state() != QAbstractItemView::EditingState);
    if (editor_ && editor_->isVisible()) editor_->setText(model_->index(index.row(), index.column()).data().toString());
}

void Grid::showContextMenu(const QModelIndex& index, const QPoint& globalPos) {
    if (!contextMenu_) return;
    runGuarded(session_.errors(), [&] {
        if (index.isValid()) model_->moveTo(index.row());
        contextMenu_(index, globalPos);
    });
}

// Takes the value after the present one and wraps round. With three steps, place 2 goes to (2 + 1)
// % 3 = 0; a value not in the list gives -1 and so also starts at 0.
bool Grid::stepChoice(const QModelIndex& index) {
    if (!index.isValid()) return false;
    const QStringList& steps = model_->column(index.column()).steps;
    if (steps.isEmpty() || !(model_->flags(index) & Qt::ItemIsEditable)) return false;
    const int at = int(steps.indexOf(index.data(Qt::EditRole).toString().trimmed()));
    model_->setData(index, steps.at((at + 1) % int(steps.size())), Qt::EditRole);
    return true;
}

// Serves cells without an open text box, whose F2 the delegate catches itself. Space goes on to
// the base class when the cell has no steps or is read-only, so it can still tick a box.
void Grid::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_F2 && e->modifiers() == Qt::NoModifier) {
        runLookup(currentIndex());
        return;
    }
    if (e->key() == Qt::Key_Space && e->modifiers() == Qt::NoModifier && stepChoice(currentIndex())) return;
    QTableView::keyPressEvent(e);
}

void Grid::mousePressEvent(QMouseEvent* e) {
    if (refusing_) {
        e->accept();
        return;
    }
    // a click on the current stepped cell steps it
    const QModelIndex at = indexAt(e->position().toPoint());
    // Compared before the base class runs, which makes the clicked cell current. The first click
    // on a cell therefore only selects it, and the next one steps it.
    if (e->button() == Qt::LeftButton && at.isValid() && at == currentIndex() && stepChoice(at)) {
        e->accept();
        return;
    }
    QTableView::mousePressEvent(e);
}

// True means the double-click is used up, which includes a refusal to leave the cell being edited:
// the base class must not act on it then.
bool Grid::runDoubleClick(const QModelIndex& index) {
    if (!index.isValid()) return false;
    const GridColumn& c = model_->column(index.column());
    if (c.lookup) {
        runLookup(index);
        return true;
    }
    if (!c.doubleClick) return false;
    if (index != currentIndex()) {
        if (!leaveCell()) return true;
        setCurrentIndex(index);
    }
    runGuarded(session_.errors(), [&] {
        model_->moveTo(index.row());
        c.doubleClick();
    });
    return true;
}

void Grid::mouseDoubleClickEvent(QMouseEvent* e) {
    if (runDoubleClick(indexAt(e->position().toPoint()))) return;
    QTableView::mouseDoubleClickEvent(e);
}

void Grid::contextMenuEvent(QContextMenuEvent* e) {
    // The position is mapped to the viewport because indexAt() counts from there, not from the
    // grid's outer edge with its headings.
    const QModelIndex index = indexAt(viewport()->mapFromGlobal(e->globalPos()));
    if (index.isValid() && index != currentIndex()) {
        // The cell under the mouse becomes current before the menu opens, but only if the cell
        // being edited may be left.
        if (!leaveCell()) return;
        setCurrentIndex(index);
    }
    showContextMenu(index, e->globalPos());
}

// Opens the editor first if need be. A cell that opens no text box, such as a read-only one, is
// left as it was.
void Grid::setEditorText(const QString& text) {
    if (!editor_ || !editor_->isVisible()) edit(currentIndex());
    if (editor_ && editor_->isVisible()) {
        editor_->setText(text);
        // setText() clears the modified mark. It is set again so that a refresh treats the text as
        // typing and does not overwrite it.
        editor_->setModified(true);
        editor_->setFocus();
    }
}

// Copy needs only a current cell; the functions that change the cell follow the model's flags,
// including the per-row lock.
bool Grid::canEdit(EditFunction f) const {
    const QModelIndex i = currentIndex();
    if (!i.isValid()) return false;
    const bool editable = model_->flags(i) & Qt::ItemIsEditable;
    switch (f) {
    case EditFunction::Copy: return true;
    case EditFunction::Cut:
    case EditFunction::Clear: return editable;
    case EditFunction::Paste: return editable && !QApplication::clipboard()->text().isEmpty();
    default: return false;
    }
}

void Grid::editFunction(EditFunction f) {
    const QModelIndex i = currentIndex();
    switch (f) {
    case EditFunction::Copy: QApplication::clipboard()->setText(i.data().toString()); break;
    case EditFunction::Cut:
        // The clipboard is filled before the text is cleared. It takes the value the model shows,
        // not text still being typed.
        QApplication::clipboard()->setText(i.data().toString());
        setEditorText({});
        break;
    // the cell takes the text as if typed: its check runs when it is left
    case EditFunction::Clear: setEditorText({}); break;
    case EditFunction::Paste: setEditorText(QApplication::clipboard()->text()); break;
    default: break;
    }
}

} // namespace qv
