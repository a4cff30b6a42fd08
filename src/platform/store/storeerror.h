#pragma once
#include <QString>
#include <stdexcept>

namespace qv {

// The store's failures, numbered as the system numbers its errors.
namespace err {
constexpr int FileDoesNotExist = 1;      // a table or file is not there
constexpr int RecordOutOfRange = 5;      // the pointer is past the end
constexpr int FileExists = 7;            // a table that is to be made exists already
constexpr int FieldNotFound = 12;        // a field name the table does not have
constexpr int ValueTooWide = 1411;       // a value does not fit its field
constexpr int DataTypeMismatch = 9;      // a value of the wrong type for its field
constexpr int RecordInUse = 109;         // a record lock held by another session
constexpr int FileInUse = 1705;          // file access denied: a table is still open in another session
constexpr int TagNotFound = 1683;        // an order names a tag the index does not have
constexpr int IndexMissing = 1707;       // a table's index tags are missing
constexpr int SqlError = 1526;           // any other failure of the database engine
constexpr int TableCorrupted = 2091;     // the engine found a file's pages damaged
}

class StoreError : public std::runtime_error {
public:
    StoreError(int number, const QString& text)
        : std::runtime_error(text.toStdString()), number_(number), text_(text) {}
    int number() const { return number_; }
    const QString& text() const { return text_; }

private:
    int number_;
    QString text_;
};

// A write that needs a record lock found it no longer held by this session:
// nothing was written.
class LockLost : public StoreError {
public:
    explicit LockLost(const QString& resource)
        : StoreError(err::RecordInUse, QStringLiteral("The record lock %1 is no longer held by this session").arg(resource)),
          resource_(resource) {}
    const QString& resource() const { return resource_; }

private:
    QString resource_;
};

} // namespace qv
