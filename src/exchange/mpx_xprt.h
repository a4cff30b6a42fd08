#pragma once
// The form frmSelectClient ("MPX Format Export"): the client and project whose booked
// hours go into the chosen MPX file as actual work.
#include "platform/ui/forms.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace qv {
class Session;
}

namespace qv::exchange {

class frmSelectClient : public Dialog {
    Q_OBJECT
public:
    frmSelectClient(Session& s, const QString& file, QWidget* parent = nullptr);

    // Choosing a client offers its projects and clears the project chosen.
    void chooseClient(const QString& code);
    // Export: both codes are needed; then the run, and the form closes.
    void exportData();

    QString mpx_file, mpx_client, mpx_project;

private:
    Session& s_;
    QLabel* lblClient = nullptr;
    QLabel* lblProject = nullptr;
    QComboBox* cboClient = nullptr;
    QComboBox* cboProject = nullptr;
    QPushButton* cmdExport = nullptr;
    QPushButton* cmdCancel = nullptr;
};

// mpx_xprt: asks for the file, then runs the form modally. A file not chosen or not
// found is said and the form does not open.
void mpx_xprt(Session& s, QWidget* parent = nullptr);

} // namespace qv::exchange
