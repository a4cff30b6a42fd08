#pragma once
// A read-only text window shown through the Ui (a log, a report of errors), closed by
// its OK button or Esc.
#include <QString>

namespace qv {

class Ui;

void showTextWindow(Ui& ui, const QString& title, const QString& text);

} // namespace qv
