#pragma once
// The configuration form hw_utils (form object HW_CONFIG, "Configuration"): four
// pages over the one record of config, every control written as it is left;
// Cancel writes back the copy of the record taken at opening (the logo aside).
#include "platform/ui/forms.h"

#include <QDate>
#include <QSet>
#include <QVariantMap>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class QVBoxLayout;

namespace qv {

class Alias;
class Bindings;
class Session;

// The text the date-format list shows for cfg_datt ("dd/mm/yy" for B, empty or any
// other letter), and the letter stored for a text of the list.
QString dateFormatText(const QString& cfg_datt);
QString dateFormatCode(const QString& text);
// The weekday of the first period date is the named weekday (case and trailing
// blanks of the name aside).
bool weekdayAgrees(const QDate& cfg_first, const QString& cfg_start);

class HwConfig : public Dialog {
    Q_OBJECT
public:
    enum Page { Company = 1, Dates, DataPaths, MiscConfig };

    // page: the page shown first, 1 to 4.
    HwConfig(Session& s, int page, QWidget* parent = nullptr);
    ~HwConfig() override;

    // The help topic of a page.
    static QString helpTopic(int page);
    int currentPage() const;

    void ok();
    void cancel();
    void findLogo();
    // "Data Directory", "Archive Directory", "Temporary Folder".
    void chooseFolder(const QString& field);

Q_SIGNALS:
    void helpRequested(const QString& topic);

private:
    QWidget* companyPage(QWidget* page);
    QWidget* datesPage(QWidget* page);
    QWidget* pathsPage(QWidget* page);
    QWidget* miscPage(QWidget* page);
    QComboBox* yesNo(const QString& objectName, const QString& field);
    QLineEdit* folderRow(QVBoxLayout* rows, const QString& boxName, const QString& field, const QString& buttonName,
                         const QString& caption);
    void showLogo();
    // Writes a field the form sets itself (not through a bound control).
    void write(const QString& field, const QVariant& value);
    // The copy's values of the fields this form changed.
    QVariantMap changedHere() const;
    void showActChanged(bool on);

    Session& s_;
    Alias& cfg_;
    Bindings* bind_;
    QVariantMap copy_;   // the record as it was at opening, without the logo
    QSet<QString> written_;
    QTabWidget* pgfConfig_ = nullptr;
    QLabel* imgLogo_ = nullptr;
    QComboBox* cboStart_ = nullptr;
    QCheckBox* chkShowAct_ = nullptr;
    QCheckBox* chkShowSub_ = nullptr;
};

// Configuration > Company, System, Data Paths, Miscellaneous Configuration.
void openConfiguration(Session& s, int page, QWidget* parent = nullptr);

} // namespace qv
