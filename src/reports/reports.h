#pragma once
// The reporting form "Reporting": the catalogue's rows to choose from, the scale,
// the date range and the eight filter codes of rep_list; Print and Preview run the
// engine. Opened in the mode "File", "Utility" or (none given) "Menu".
#include "platform/ui/forms.h"

#include "reports/new_rep.h"

#include <QPointer>
#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;

namespace qv {

class Alias;
class Bindings;
class Session;

class Reporting : public Dialog {
    Q_OBJECT
public:
    // The engine run by Print and Preview: report1 unless a test gives its own.
    using Engine = std::function<void(Session&, const QString& device)>;
    static constexpr const char* HelpTopic = "Printing";

    Reporting(Session& s, const QString& mode = {}, QWidget* parent = nullptr);
    ~Reporting() override;

    void setEngine(Engine e) { engine_ = std::move(e); }
    // The layout designer the three layout buttons open (the report writer's unless a test gives its own).
    void setDesigner(Designer d) { designer_ = std::move(d); }
    QString mode() const { return mode_; }

    // The buttons and controls, by what they do.
    void print() { run(QStringLiteral("Print")); }
    void preview() { run(QStringLiteral("Preview")); }
    void clearFilter();
    void deleteForm();
    void createForm();
    void modifyForm();
    // The Standard Timesheet pop-up: its prompts open the sheet layouts in the designer.
    QMenu* standardTimesheetMenu();
    void standardTimesheet();
    // Chooses the n-th row of the list (from 0).
    void choose(int row);
    // F2 or a double-click in the code box bound to the rep_list field.
    void lookup(const QString& field);
    // Reloads the list from the catalogue, keeping the chosen row where it still is.
    void redisplay();

    QListWidget* reportList() const { return lstReports_; }
    QComboBox* scaleBox() const { return cboScale_; }
    QLineEdit* fromBox() const { return txtFrom_; }
    QLineEdit* toBox() const { return txtTo_; }
    QLineEdit* codeBox(const QString& field) const;

Q_SIGNALS:
    void helpRequested(const QString& topic);

protected:
    void done(int result) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void prepare();
    void build();
    void run(const QString& device);
    void leaving(QWidget* old);
    void readDates();
    void showCriteria();
    Alias* catalogue() const;

    Session& s_;
    QString mode_;
    Engine engine_;
    Designer designer_;
    QMenu* mnuStandard_ = nullptr;
    std::unique_ptr<Bindings> bindings_;
    QListWidget* lstReports_ = nullptr;
    QComboBox* cboScale_ = nullptr;
    QLineEdit* txtFrom_ = nullptr;
    QLineEdit* txtTo_ = nullptr;
    QList<QLineEdit*> codes_;
    QList<QLabel*> codeLabels_;
    bool closed_ = false;
    QPointer<QWidget> refocus_;
};

// The opener: the form, modal, in the mode given.
void openReporting(Session& s, const QString& mode, QWidget* parent);

} // namespace qv
