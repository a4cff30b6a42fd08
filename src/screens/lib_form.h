#pragma once
// lib_form, the pick list of the class library (created as val_list): a modal,
// centred list that stays on top, with the columns "Code" and "Description" over
// a table. Select (also Enter or a double-click) writes the current row's code
// into the field curr_val of the current row of the alias last_file; Cancel
// writes nothing.
#include "platform/expr/expression.h"
#include "platform/ui/forms.h"

#include <QPointer>
#include <QString>
#include <memory>

class QPushButton;
class QVBoxLayout;

namespace qv {

class Alias;
class Grid;
class Session;

inline constexpr const char* PickListStatus = "Higlight required value, then double click or choose Select to return";

class LibForm : public Dialog {
    Q_OBJECT
public:
    LibForm(Session& s, QWidget* parent = nullptr);
    ~LibForm() override;

    // The alias of the caller's table and the name of its field that receives the choice.
    QString last_file;
    QString curr_val;

    // The listed table and the expressions of its two columns. Throws ExprError
    // when an expression is not of the language.
    void setSource(Alias& table, const QString& codeExpr, const QString& descExpr);

    // The code column's value on the table's current row.
    QVariant currentCode() const;
    // Writes the code into the caller's field and closes.
    void select();
    // True once Select closed the list.
    bool chosen() const { return chosen_; }

    // A header click: index order 1 (Code) or 2 (Description), then the first row.
    void sortBy(int order);

    Grid* grid() const { return grid_; }
    QPushButton* selectButton() const { return cmdSelect_; }
    QPushButton* cancelButton() const { return cmdCancel_; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    Session& s_;
    Alias* table_ = nullptr;
    std::unique_ptr<AliasScope> scope_;
    Expression code_, desc_;
    QVBoxLayout* layout_ = nullptr;
    Grid* grid_ = nullptr;
    QPushButton* cmdSelect_ = nullptr;
    QPushButton* cmdCancel_ = nullptr;
    bool chosen_ = false;
};

} // namespace qv
