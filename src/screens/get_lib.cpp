/*
 * Runs a modal pick list over a table that is already open, lets the form write the chosen code,
 * then resets the table's order and, for an activity, copies its reference to the caller.
 */
#include "screens/get_lib.h"

#include "platform/session.h"
#include "screens/harnwick.h"
#include "screens/lib_form.h"

namespace qv {

void get_lib(Session& s, const QString& caption, const QString& table, const QString& codeExpr,
             const QString& descExpr, const QString& field, const QString& callerAlias, QWidget* parent) {
    Alias& listed = s.alias(table);
    const bool activity = table.compare(QLatin1String("activity"), Qt::CaseInsensitive) == 0;
    bool chosen = false;
    {
        std::unique_ptr<LibForm> list = createLibForm(s, QStringLiteral("val_list"), parent);
        list->setWindowTitle(caption);
        list->curr_val = field;
        list->last_file = callerAlias;
        listed.goTop();
        list->setSource(listed, codeExpr, descExpr);
        s.ui().execDialog(*list);
        chosen = list->chosen();
    }
    // Read while the table still stands on the chosen row. It stays invalid after Cancel or at
    // eof, and the write of tim_actref is then skipped.
    const QVariant actRef = activity && chosen && !listed.eof() ? listed.value(QStringLiteral("act_ref")) : QVariant();
    // The activity table's usual order is the activity code alone.
    listed.setOrder(activity ? 3 : 1);
    if (actRef.isValid()) s.alias(callerAlias).replace(QStringLiteral("tim_actref"), actRef);
}

} // namespace qv
