#pragma once
// The grid: a table view over an alias (a table or a cursor) whose rows are read in
// pages as they are shown, never the whole table. The grid's current row is the
// alias's current record; a cell is written when it is left, and a column's check
// may refuse to leave the cell.
#include "platform/store/alias.h"
#include "platform/ui/editfunctions.h"
#include "platform/ui/fieldformat.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QComboBox>
#include <QHash>
#include <QLineEdit>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>
#include <functional>
#include <vector>

namespace qv {

class Session;

// One row as the grid read it, for expression columns and row colours.
class GridRow {
public:
    GridRow(const TableDef& def, const Alias::ViewRow& row) : def_(def), row_(row) {}
    QVariant value(const QString& field) const;
    qint64 recno() const { return row_.recno; }

private:
    const TableDef& def_;
    const Alias::ViewRow& row_;
};

struct GridColumn {
    QString field;                                         // control source
    std::function<QVariant(const GridRow&)> expression = {};   // instead of a field: read-only
    QString header = {};
    int width = 0;                                         // pixels; 0 from the field's width
    bool readOnly = false;
    TextFormat format = {};                                // input mask, upper case
    bool picture = false;                                  // shows a picture field or the file named
    // Refuses leaving the cell when false; the alias stands on the cell's row.
    std::function<bool(const QVariant& value)> check = {};
    // F2 or a double-click: the look-up, with the alias on the cell's row.
    std::function<void()> lookup = {};
    // A double-click on a cell without a look-up (a pop-up), with the alias on its row.
    std::function<void()> doubleClick = {};
    // Read-only on the rows for which it holds (a locked line's codes).
    std::function<bool(const GridRow&)> readOnlyWhen = {};
    // A logical field shown as a tick box in every row, ticked by a click or Space.
    bool tick = false;
    // The status-bar text while the cursor is in the column.
    QString status = {};
    // A drop-down cell: only these entries (the code written, the text shown in the
    // list), or the entries read as the cell opens (listRows). After the write, chosen
    // gets the entry's place in the list (also when the code was the same: two rows
    // may share a code).
    QList<std::pair<QString, QString>> choices = {};
    std::function<QList<std::pair<QString, QString>>()> listRows = {};
    std::function<void(int entry)> chosen = {};
    // A spin cell over whole numbers: a typed value outside the range is refused.
    bool spin = false;
    int spinMin = 0, spinMax = 0, spinStep = 1;
    // A stepped cell: Space or a click on the current cell steps to the next value.
    QStringList steps = {};
    // After the cell's value was written, with the alias on its row.
    std::function<void(const QVariant& written)> left = {};
};

struct RowColours {
    QColor foreground, background;   // invalid: the grid's own
};

class AliasModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int PageSize = 100;

    AliasModel(Session& session, Alias& alias, QObject* parent = nullptr);

    void addColumn(GridColumn c);
    const GridColumn& column(int c) const { return columns_.at(std::size_t(c)); }
    // A header that follows the rows shown (a quantity column's "Days" or "Hours").
    void setColumnHeader(int c, const QString& header) {
        columns_.at(std::size_t(c)).header = header;
        Q_EMIT headerDataChanged(Qt::Horizontal, c, c);
    }
    int columnCountOf() const { return int(columns_.size()); }
    void setRowColours(std::function<RowColours(const GridRow&)> fn) { colours_ = std::move(fn); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Writes the typed text (or a value) into the row's field through the alias.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    Alias& alias() const { return alias_; }
    const FieldDef* fieldOf(int column) const;
    qint64 recnoAt(int row) const;
    // The alias's current record's row; -1 when it is not in the grid.
    int currentRow() const;
    // Moves the alias onto the row; false when the row is gone.
    bool moveTo(int row);

    // Re-reads the rows: a reset when their number changed, else the shown rows afresh.
    // Returns true when it reset.
    bool refresh(bool allowReset = true);
    // The record whose order key the last write changed (0 when none); cleared by reading.
    qint64 takeResorted() {
        const qint64 r = resorted_;
        resorted_ = 0;
        return r;
    }
    // Pages read from the store since the last call, for tests of the windowing.
    int takePagesRead() {
        const int n = pagesRead_;
        pagesRead_ = 0;
        return n;
    }

private:
    const Alias::ViewRow* rowAt(int row) const;

    Session& session_;
    Alias& alias_;
    std::vector<GridColumn> columns_;
    std::function<RowColours(const GridRow&)> colours_;
    qint64 count_ = 0;
    mutable QHash<int, QList<Alias::ViewRow>> pages_;
    mutable QList<int> pageOrder_;   // least recently read first
    mutable int pagesRead_ = 0;
    qint64 resorted_ = 0;
};

class Grid : public QTableView, public EditTarget {
    Q_OBJECT
public:
    Grid(Session& session, Alias& alias, QWidget* parent = nullptr);

    int addColumn(GridColumn c);
    AliasModel& gridModel() const { return *model_; }
    Alias& alias() const { return model_->alias(); }

    void setRowColours(std::function<RowColours(const GridRow&)> fn) { model_->setRowColours(std::move(fn)); }
    // Called as a cell is entered; a valid index returned sends the cursor there instead.
    void setRedirect(std::function<QModelIndex(const QModelIndex& entering)> fn) { redirect_ = std::move(fn); }
    // The right-click pop-up, given the clicked cell (the alias on its row) and the mouse position.
    void setContextMenu(std::function<void(const QModelIndex&, const QPoint& globalPos)> fn) {
        contextMenu_ = std::move(fn);
    }

    // Re-reads the rows (other sessions' changes, or the alias moved or filtered) and
    // puts the cursor on the alias's current record. Waits while a cell is being edited.
    void refresh();
    // Puts the cursor on the alias's current record.
    void syncToAlias();
    // True while the alias holds buffered changes: the cursor then never moves the alias.
    bool holdsChanges() const;

    // Runs the check of the cell being edited and writes it when it passes (what a Save
    // button does first). True when the cell may be left, or none is being edited.
    bool leaveCell();
    // leaveCell, then the editor closed, so that the cell shows what is stored once a
    // write from outside the grid (a dialog of the screen) has changed it.
    bool finishCell();
    // The editor open on the current cell, null when none.
    QWidget* cellEditor() const { return editor_ ? static_cast<QWidget*>(editor_) : otherEditor_.data(); }

    // As wide as its shown columns and as tall as a dozen rows: a screen opens with
    // every column in view where the workspace allows, and the grid grows with it.
    QSize sizeHint() const override;

    bool canEdit(EditFunction f) const override;
    void editFunction(EditFunction f) override;

Q_SIGNALS:
    void rowChanged(int row);
    void cellEntered(const QModelIndex& index);

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    friend class GridDelegate;
    void runLookup(const QModelIndex& index);
    // The column's look-up, else its double-click action; false when it has neither.
    bool runDoubleClick(const QModelIndex& index);
    void showContextMenu(const QModelIndex& index, const QPoint& globalPos);
    bool checkCell();
    void setEditorText(const QString& text);

    Session& session_;
    AliasModel* model_;
    std::function<QModelIndex(const QModelIndex&)> redirect_;
    std::function<void(const QModelIndex&, const QPoint&)> contextMenu_;
    QString statusOf(int column) const;
    bool refusing_ = false;      // a leave was just refused: the click that caused it is dropped
    bool pendingRefresh_ = false;
    bool leaving_ = false;       // a checked leave is under way: its focus change is not checked again
    QPointer<QLineEdit> editor_;
    QPointer<QWidget> otherEditor_;   // the open drop-down or spin box
    // Steps a stepped cell to its next value; false when the column has no steps.
    bool stepChoice(const QModelIndex& index);
};

class GridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit GridDelegate(Grid& grid) : QStyledItemDelegate(&grid), grid_(grid) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    Grid& grid_;
};

} // namespace qv
