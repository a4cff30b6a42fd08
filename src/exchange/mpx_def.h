#pragma once
// The modal form mpx_def "MPX Table Locations": the MPX files of the current import
// definition, one row of imp_det each, with the client and project that receive it
// and how its tasks are read. "Import" mode starts the MPX import; "Edit" mode, from
// the import wizard, only edits.
#include "platform/ui/forms.h"

class QPushButton;

namespace qv {

class Grid;
class Session;

class frmMpxDef : public Dialog {
    Q_OBJECT
public:
    frmMpxDef(Session& s, const QString& mode, const QString& title, QWidget* parent = nullptr);

    Grid* grid() const { return grdFiles_; }
    void addFile();
    void findFile();
    void removeFile();
    void tagAll(bool on);

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void refresh();
    void followClient();
    Session& s_;
    bool import_;
    QString title_;
    Grid* grdFiles_ = nullptr;
};

// Opens the form modally; mode "Import" (the default) or "Edit".
void mpx_def(Session& s, const QString& mode, const QString& title, QWidget* parent = nullptr);

} // namespace qv
