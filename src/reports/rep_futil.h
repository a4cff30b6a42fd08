#pragma once
// rep_futil, the Report Utility: places the report-definition screen Reportsscrn
// over the catalogue alias reports, with the layout name rep_file as its code.
#include "screens/codeentry.h"
#include "screens/harnwick.h"

class QWidget;

namespace qv {

class Session;

class ReportCodeRules : public CodeRules {
public:
    QString kind() const override { return QStringLiteral("report"); }
    QString codeField() const override { return QStringLiteral("rep_file"); }
    // Unique over the whole catalogue, whatever the alias shows.
    Predicate uniqueScope(const Alias&) const override { return {}; }
    QStringList confirmLines(const Alias& a) const override;
    QString errorTitle() const override { return QStringLiteral("Quorvella Error Message"); }
    QString confirmTitle() const override { return QStringLiteral("Quorvella"); }
};

class ReportsScrn : public ReportDefs {
    Q_OBJECT
public:
    ReportsScrn(Session& s, QWidget* parent = nullptr);
    static constexpr const char* HelpTopic = "Client Details";
    QLineEdit* nameBox() const { return txtName_; }

protected:
    QWidget* firstDataBox() const override;

private:
    ReportCodeRules rules_;
    QLineEdit* txtName_ = nullptr;
};

// Utilities > Edit Report File: the utility over the open catalogue, modal.
void rep_futil(Session& s, QWidget* parent);

} // namespace qv
