#pragma once
// A layout is kept as two files in the program folder, named after the layout:
// NAME.qrl (the bands and items) and NAME.qrt, its companion file of long texts
// (every text, expression and condition, in stored order). Both are JSON; names
// are found without regard to case; writes are atomic.
#include "platform/report/layout.h"
#include "platform/store/storeerror.h"

#include <QString>
#include <QStringList>

namespace qv {

namespace err {
constexpr int FileNotValid = 15;   // a layout file that cannot be read as one
}

struct LayoutPaths {
    QString layout;   // empty when absent
    QString texts;    // empty when absent
    bool complete() const { return !layout.isEmpty() && !texts.isEmpty(); }
};

class LayoutFile {
public:
    static constexpr const char* LayoutSuffix = ".qrl";
    static constexpr const char* TextsSuffix = ".qrt";

    // A layout name is a plain file name: letters, digits, '_', '-' and blanks.
    static bool validName(const QString& name);

    // The layout's files in the folder, matched without regard to case.
    static LayoutPaths find(const QString& folder, const QString& name);
    // Both files are present.
    static bool exists(const QString& folder, const QString& name);

    // Throws StoreError 1 when either file is missing, 15 when a file is not a layout.
    static ReportLayout load(const QString& folder, const QString& name);
    // Writes both files (an existing pair keeps the case of its names). Throws StoreError.
    static void save(const QString& folder, const ReportLayout& layout);
    // Copies a layout's two files under a new name (replacing any of that name).
    static void copy(const QString& folder, const QString& from, const QString& to);
    // Deletes both files; absent files are no error.
    static void remove(const QString& folder, const QString& name);

    // The layout's stored texts in stored order, read from its companion file.
    static QStringList storedExpressions(const QString& folder, const QString& name);

    // The two documents, for the files and for tests of the format.
    static QByteArray layoutJson(const ReportLayout& layout);
    static QByteArray textsJson(const ReportLayout& layout);
    static ReportLayout fromJson(const QByteArray& layoutJson, const QByteArray& textsJson,
                                 const QString& nameForErrors = {});
};

// The program a layout names: in the first of the expressions that holds
// "EXTERNAL_PROGRAM" (in any case), the text between its first "(" and its first
// ")", trimmed. Empty when none names one.
QString externalProgram(const QStringList& expressions);

} // namespace qv
