#pragma once
// The screen vocabulary table vocab: 28 terms, made afresh with their defaults.
#include <QList>
#include <QString>

namespace qv {

class Session;

struct VocabRow {
    QString voc_title;
    QString voc_def;   // the default term, empty for a heading
};

// The rows as the table is created, in their order.
const QList<VocabRow>& vocabDefaults();

// Makes vocab in the data folder afresh, over any table of that name, with the
// default rows, in one transaction. The layout comes from the dictionary.
void Crea_Voc(Session& s);

} // namespace qv
