#pragma once
// The export wizard frmExport ("Export Wizard"): a group of tables, the sheets' range,
// status and removal, a format and a folder, in four stages; then the export.
#include "platform/store/alias.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;

namespace qv {

class Bindings;
class MainWindow;
class Session;

namespace exchange {

// The data groups of the wizard (1 to 6) and their tables, in copying order.
QStringList groupCaptions();
QStringList groupTables(int group);
// Groups 1 to 3 hold sheets and show stage 2.
bool groupHasSheets(int group);

// The stage Next and Back lead to from a stage, for a data group.
int nextStage(int group, int stage);
int backStage(int group, int stage);

// The folder test: the trimmed text (a relative folder taken from the program folder)
// names an existing folder. The absolute folder, or nothing when it does not. The
// process's current folder is never changed.
std::optional<QString> exportFolder(const Session& s, const QString& text);

struct ExportChoices {
    int group = 1;
    int status = 1;          // 2: authorised sheets only
    bool deletion = false;
    QDate first, last;
    QString format;          // the text of the format box
    QString folder;          // the text of the folder box
};

// Runs the export (the steps after the last stage's Export). mpx opens the MPX export
// form and waits for it to close; false when the form is not there. Returns true when
// the export ran and the wizard closes, false when it stays at stage 4.
bool runExport(Session& s, const ExportChoices& c, const std::function<bool()>& mpx);

class frmExport : public QWidget {
    Q_OBJECT
public:
    frmExport(Session& s, std::function<bool()> mpx, QWidget* parent = nullptr);
    ~frmExport() override;

    static constexpr const char* HelpTopic = "exporting data";

    // Shows the stage in nStage (the method stage1 of the system).
    void stage1();
    void next();
    void back();
    void choosePath();
    ExportChoices choices() const;

Q_SIGNALS:
    void helpRequested(const QString& topic);

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    Session& s_;
    std::function<bool()> mpx_;
    std::unique_ptr<Alias> state_;
    Bindings* bind_ = nullptr;
    QLabel* lblHeading = nullptr;
    QTextEdit* edtDescription = nullptr;
    QGroupBox* opgExportNeeds = nullptr;
    QGroupBox* opgTimesheetType = nullptr;
    QCheckBox* chkDeleteData = nullptr;
    QLabel* lblBetween = nullptr;
    QLabel* lblAnd = nullptr;
    QLineEdit* txtFromDate = nullptr;
    QLineEdit* txtToDate = nullptr;
    QLabel* lblFormat = nullptr;
    QComboBox* cmbFormat = nullptr;
    QLabel* lblDataPath = nullptr;
    QLineEdit* txtDataPath = nullptr;
    QPushButton* cmdPath = nullptr;
    QPushButton* cmdBack = nullptr;
    QPushButton* cmdNext = nullptr;
    QPushButton* cmdCancel = nullptr;
    QPushButton* cmdHelp = nullptr;
};

// Utilities > Export ...: opens the wizard in the workspace (or brings the open one
// forward). mpx opens the MPX export.
frmExport* openExport(Session& s, MainWindow& w, std::function<bool()> mpx);

} // namespace exchange
} // namespace qv
