/*
 * Rebuilds the screen vocabulary table from a fixed list of headings and default terms. Crea_Voc
 * takes the table's layout from the stored dictionary, creates the table, inserts the rows of
 * vocabDefaults in list order and then copies the current terms into the default column. All
 * writes share one transaction, so an error on the way leaves nothing committed.
 */
#include "data/crea_voc.h"

#include "data/dictionary.h"
#include "platform/session.h"

namespace qv {

// The list is built on the first call and shared by later ones, so the returned reference stays
// valid. A heading has an empty voc_def; the two leading spaces of a term are part of its stored
// title.
const QList<VocabRow>& vocabDefaults() {
    static const QList<VocabRow> rows = {
        {QStringLiteral("TIMESHEET"), {}},
        {QStringLiteral("  Department Code"), QStringLiteral("Dept")},
        {QStringLiteral("  Client Code"), QStringLiteral("Client")},
        {QStringLiteral("  Project Code"), QStringLiteral("Project")},
        {QStringLiteral("  Activity Code"), QStringLiteral("Activity")},
        {QStringLiteral("  Sub-Activity Code"), QStringLiteral("Sub-Activity")},
        {QStringLiteral("EXPENSE SHEET"), {}},
        {QStringLiteral("  Department Code"), QStringLiteral("Dept")},
        {QStringLiteral("  Client Code"), QStringLiteral("Client")},
        {QStringLiteral("  Project Code"), QStringLiteral("Project")},
        {QStringLiteral("  Activity Code"), QStringLiteral("Activity")},
        {QStringLiteral("  Sub-Activity Code"), QStringLiteral("Sub-Activity")},
        {QStringLiteral("  Description of Expense"), QStringLiteral("Description")},
        {QStringLiteral("AUTHORISATIONS"), {}},
        {QStringLiteral("  Authorise a Timesheet"), QStringLiteral("Authorise")},
        {QStringLiteral("  Re-open a Timesheet"), QStringLiteral("Re-open")},
        {QStringLiteral("  Overtime Multipliers"), QStringLiteral("Uplifts")},
        {QStringLiteral("USER DEFINED FIELDS - TIMESHEET HEADER"), {}},
        {QStringLiteral("  User Defined Text Field 1"), QStringLiteral("UDT1")},
        {QStringLiteral("  User Defined Text Field 2"), QStringLiteral("UDT2")},
        {QStringLiteral("  User Defined Numeric Field 1"), QStringLiteral("UDN1")},
        {QStringLiteral("  User Defined Numeric Field 2"), QStringLiteral("UDN2")},
        {QStringLiteral("  User Defined Numeric Field 3"), QStringLiteral("UDN3")},
        {QStringLiteral("USER DEFINED FIELDS - TIMESHEET DETAILS"), {}},
        {QStringLiteral("  User Defined Text Field 3"), QStringLiteral("UDT3")},
        {QStringLiteral("  User Defined Text Field 4"), QStringLiteral("UDT4")},
        {QStringLiteral("  User Defined Numeric Field 4"), QStringLiteral("UDN4")},
        {QStringLiteral("  User Defined Numeric Field 5"), QStringLiteral("UDN5")},
    };
    return rows;
}

void Crea_Voc(Session& s) {
    Database& db = s.db();
    const TableDef def = Dictionary::fromTable(db).tableDef(QStringLiteral("vocab"));
    WriteTransaction tx(db);
    db.createTable(Role::Data, def, true);
    const QString table = db.qualified(QStringLiteral("vocab"));
    const FieldDef* title = def.field(QStringLiteral("voc_title"));
    const FieldDef* term = def.field(QStringLiteral("voc_curr"));
    // Throwing here comes before the commit, so the table just created over the old one is not
    // kept.
    if (!title || !term)
        throw StoreError(err::FieldNotFound, QStringLiteral("The dictionary's VOCAB lacks voc_title or voc_curr"));
    // The default goes into voc_curr first: "  Client Code" starts with the current term "Client".
    for (const VocabRow& r : vocabDefaults())
        db.exec(QStringLiteral("INSERT INTO %1 (voc_title, voc_curr) VALUES (?, ?)").arg(table),
                {title->toStored(r.voc_title), term->toStored(r.voc_def)});
    // Fills voc_def from the stored voc_curr, so that both columns begin equal, headings included.
    db.exec(QStringLiteral("UPDATE %1 SET voc_def = voc_curr").arg(table));
    tx.commit();
}

} // namespace qv
