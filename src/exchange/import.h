#pragma once
// The modeless window import "Quorvella Import": the list of import definitions with
// New, Edit, Delete and Import. While it is open the session's tables are closed and
// the definition tables are this session's alone; closing reopens the database.
#include "exchange/import_rules.h"

#include <QWidget>

class QListWidget;
class QPushButton;

namespace qv {

class MainWindow;

class frmImport : public QWidget {
    Q_OBJECT
public:
    // Takes the opened definitions (ImportDefinitions::open succeeded).
    frmImport(Session& s, std::unique_ptr<ImportDefinitions> defs, QWidget* parent = nullptr);
    ~frmImport() override;

    ImportDefinitions& definitions() { return *defs_; }
    QListWidget* list() const { return lstImport_; }
    QPushButton* editButton() const { return cmdEdit_; }
    QPushButton* deleteButton() const { return cmdDelete_; }
    QPushButton* importButton() const { return cmdImport_; }

    void newDefinition();
    void editDefinition();
    void deleteDefinition();
    // The list and the buttons from the tables.
    void refresh();

    // Runs the import of the current definition; unset, Import stays disabled.
    std::function<void()> runImport;

protected:
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool event(QEvent* e) override;

private:
    void enableButtons();
    Session& s_;
    std::unique_ptr<ImportDefinitions> defs_;
    QListWidget* lstImport_ = nullptr;
    QPushButton* cmdEdit_ = nullptr;
    QPushButton* cmdDelete_ = nullptr;
    QPushButton* cmdImport_ = nullptr;
    QPushButton* cmdExit_ = nullptr;
    bool closed_ = false;
};

// Opens the window in the workspace (brings it forward when open); null when the
// opening failed. Without a window (tests) it is shown on its own.
frmImport* openImport(Session& s, MainWindow* w);

} // namespace qv
