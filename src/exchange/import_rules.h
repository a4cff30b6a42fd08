#pragma once
// Import definitions without a window: the definitions window's opening and closing,
// its list, New and Delete; the wizard's stages and its table grid; the fields
// dialog's two lists and the rewrite of a table's rows. The forms call these.
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

namespace qv {

class Alias;
class Session;

inline constexpr const char* ImportLock = "imp_hdr";   // one session at a time edits definitions
inline constexpr const char* ImportHelpTopic = "importing data";
inline constexpr const char* ImportDefTitle = "Quorvella Import Definition";
inline constexpr int DatapathWidth = 50;

// The seven entries of the format list, in their order (the stored texts).
QStringList importFormatTexts();
// The file dialog's filter for a format: one extension, in both cases.
QString importFileFilter(const QString& format);

class ImportDefinitions {
public:
    explicit ImportDefinitions(Session& s);
    ImportDefinitions(const ImportDefinitions&) = delete;
    ImportDefinitions& operator=(const ImportDefinitions&) = delete;

    // The window's opening: the lock, every table closed, the two tables made when
    // missing and opened, imp_list built. Any failure goes to the handler in force,
    // the database is opened again and false returned: the window does not open.
    bool open();
    // The window's closing: cImpDesc released, the lock given back, the database reopened.
    void close();
    bool isOpen() const { return open_; }
    // After the database was reopened under the window (the import's rebuild): the
    // lock, the two tables and imp_list again, the definition titled cImpDesc current.
    void reopen();

    Alias& hdr();
    // Titles in stored order, trimmed.
    QStringList titles();
    bool hasDefinitions();
    // Makes the definition of that title current (trimmed); false when none has it.
    bool select(const QString& title);
    QString currentTitle();
    qint64 current();

    // New: the row noted before is returned; a blank row with the first format and
    // rule 1 becomes current.
    qint64 beginNew();
    // After the wizard: rows without a title go, the noted row is current again.
    void endNew(qint64 noted);
    // Delete (after the question): the definition's rows go in one write; the first
    // remaining definition becomes current.
    void removeCurrent();

    // Rebuilt from the dictionary: one row per importable table, nothing ticked.
    void buildList();

private:
    void makeTables();
    Session& s_;
    bool open_ = false;
};

// The fields dialog's lists for one table of the current definition.
class FieldChooser {
public:
    FieldChooser(Session& s, const QString& title, const QString& table, const QString& datapath);
    // fields_wanted (the definition's fields in sequence order, ticked) and fields_avl
    // (the dictionary's other fields in its order, unticked).
    void build();
    QString table() const { return table_; }
    QString caption() const;
    Alias& available();
    Alias& allocated();
    void tagAll(Alias& list, bool on);
    // Ticked available fields move, ticked, to the end of the selected list; the
    // selected list is renumbered in its order.
    void assignTagged();
    // Ticked selected fields move back to the end of the available list.
    void releaseTagged();
    // The table's rows of the definition replaced by the selected list, in one write.
    void rewrite();

private:
    void moveTagged(const QString& from, const QString& to, bool ticked);
    Session& s_;
    QString title_, table_, datapath_;
};

struct ImportListRow {
    bool use = false;
    QString table;
    QString datapath;
};

class ImportWizard {
public:
    ImportWizard(Session& s, ImportDefinitions& defs, const QString& action);

    int stage() const;
    bool isNew() const;
    QString caption();
    static QString heading(int stage);
    static QString description(int stage);
    static QString nextCaption(int stage);

    // Next: true when the wizard is to close. Stays with a message at stage 1 when
    // the title is empty or another definition has it.
    bool next();
    void back();

    QString title();
    void setTitle(const QString& t);
    QString format();
    void setFormat(const QString& f);
    bool isMpx();
    int overwrite();
    void setOverwrite(int rule);

    QList<ImportListRow> tables();
    void setUse(const QString& table, bool use);
    // The path as stored: relative inside the program folder, cut at the width.
    QString storedPath(const QString& path) const;
    void setSourcePath(const QString& table, const QString& path);
    // The file dialog for the table's source; cancelled, the path is emptied.
    void chooseFile(const QString& table);
    // Builds the two lists and runs the fields dialog (showFields) on them.
    void chooseFields(const QString& table);
    // The checks on leaving the grid; false when one stopped (its dialog shown).
    bool leaveGrid();

    // The form shows the fields dialog; without one the lists are rewritten at once.
    std::function<void(FieldChooser&)> showFields;
    // Opens the MPX locations screen with "Edit"; without one stage 5 follows at once.
    std::function<void()> showMpx;
    // Puts the focus back into the title box after the stage-1 message.
    std::function<void()> focusTitle;

private:
    void setStage(int n);
    void fillList();
    QString datapathOf(const QString& table);
    Session& s_;
    ImportDefinitions& defs_;
};

} // namespace qv
