#pragma once
// material "Materials": the materials Vandry plans for an activity, read from
// vdy_mats.dbf in the data folder at every refresh, with the actual quantity written
// into the file in place. The four codes live in the one-row TEMP table mat_head,
// which the code boxes are bound to and the look-up reads as its source.
#include "platform/ui/forms.h"

#include <QVariant>
#include <memory>

class QLineEdit;

namespace qv {

class Alias;
class Bindings;
class Grid;
class Session;

// mat_head made anew with one row of empty codes, open as the session's alias mat_head.
void makeMatHead(Session& s);

enum class MaterialsOpen { NoVandry, VandryMissing, MaterialsMissing, Ready };
// Vandry's company table (company.dbf, .dbt, .mdx in the folder vandry names) and
// vdy_mats.dbf in the data folder, found once per session and remembered; a session
// that found them skips the search.
MaterialsOpen openMaterials(Session& s);

// The materials whose four codes equal mat_head's (trailing blanks aside; empty matches
// only empty) read from the file into the TEMP table mat_list, in the file's order.
void loadMaterials(Session& s);

enum class ActualWrite { Written, Changed, Refused };
// Writes qty_actual of the mat_list row the alias stands on into its record of the
// file, after checking the record still holds the row as read; Changed when Vandry
// rewrote it meanwhile, Refused when the value does not fit the field.
ActualWrite writeActual(Session& s, Alias& list, const QVariant& value);

class MaterialsForm : public Dialog {
    Q_OBJECT
public:
    // fromLine: the current time_sec line's client, project and activity, their boxes disabled.
    MaterialsForm(Session& s, bool fromLine, QWidget* parent = nullptr);
    ~MaterialsForm() override;
    QLineEdit* codeBox(int n) const { return boxes_[n]; }   // 0 client .. 3 sub-activity
    Grid* grid() const { return grdMaterials_; }
    void refreshList();

private:
    void lookup(int n);

    Session& s_;
    Bindings* bindings_ = nullptr;
    std::unique_ptr<Alias> list_;
    QLineEdit* boxes_[4] = {nullptr, nullptr, nullptr, nullptr};
    Grid* grdMaterials_ = nullptr;
};

// The demonstration folder's Vandry company table and planned materials, the
// configuration naming their folder.
void makeVandryDemo(const QString& programFolder);

// Opens the form: arg "Form" takes the timesheet line's codes, anything else is "Menu".
void material(Session& s, const QString& arg = QStringLiteral("Menu"), QWidget* parent = nullptr);

} // namespace qv
