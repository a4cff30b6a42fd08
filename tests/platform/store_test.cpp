// The table store on real SQLite files: value rules, orders and seeks, aliases,
// relations, buffering, and two sessions on one data folder.
#include "platform/store/alias.h"
#include "platform/store/database.h"
#include "support/tempfolder.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace qv;

namespace {

// Shared column set for the line table. Text and numbers appear twice: tim_mon keeps two decimals,
// tim_actref reads back as a whole number. EveryTypeRoundTrips fills all of them but prj_code, so
// a change to the list has to be followed there.
TableDef lines() {
    return {"time_sec",
            {{"emp_code", 'C', 10, 0},
             {"tim_wedate", 'D', 8, 0},
             {"prj_code", 'C', 10, 0},
             {"tim_mon", 'N', 8, 2},
             {"tim_actref", 'N', 10, 0},
             {"tim_done", 'L', 1, 0},
             {"tim_stamp", 'T', 19, 0},
             {"tim_notes", 'M', 0, 0},
             {"tim_pic", 'G', 0, 0}}};
}

// The one tag has an empty name, so tests pick it by number with setOrder(1). The key is not
// unique: several tests append many rows with the same emp_code and no date.
TableIndex linesIndex() {
    TableIndex idx;
    idx.table = "time_sec";
    idx.singleKey = true;
    idx.tags = {IndexTag::of({}, {"emp_code", "tim_wedate"})};
    return idx;
}

// The order of the members matters: db is declared after dir, so it is destroyed first, while the
// folder object still exists.
struct StoreFixture : ::testing::Test {
    test::TempFolder dir;
    Database db;
    // The index is registered before the table is made. No buildIndex call follows, yet
    // IndexMissingIsNoticedAndRebuilt expects to find the index present straight after this.
    void SetUp() override {
        db.openProgram(dir.sub("prog"), true);
        db.attachData(dir.sub("data"), true);
        db.registerIndex(linesIndex());
        db.createTable(Role::Data, lines());
    }
    Alias open() { return Alias(db, "time_sec"); }
};

QDate d(int y, int m, int dd) { return QDate(y, m, dd); }

} // namespace

// Writes through one alias and reads through a second one, so the values compared come from the
// table and not from the row the writer still holds.
TEST_F(StoreFixture, EveryTypeRoundTrips) {
    Alias a(db, "time_sec");
    const QDateTime stamp(d(2026, 3, 1), QTime(10, 30, 5), Qt::UTC);
    a.append({{"emp_code", "JOHN  "},
              {"tim_wedate", d(2026, 3, 6)},
              {"tim_mon", 7.5},
              {"tim_actref", 42},
              {"tim_done", true},
              {"tim_stamp", stamp},
              {"tim_notes", QString(5000, 'x')},
              {"tim_pic", QByteArray("\x00\x01\x02", 3)}});
    Alias b(db, "time_sec");
    ASSERT_FALSE(b.eof());
    EXPECT_EQ(b.value("emp_code").toString(), "JOHN");   // stored without trailing blanks
    EXPECT_EQ(b.padded("emp_code"), "JOHN      ");
    EXPECT_EQ(b.value("tim_wedate").toDate(), d(2026, 3, 6));
    EXPECT_DOUBLE_EQ(b.value("tim_mon").toDouble(), 7.5);
    EXPECT_EQ(b.value("tim_actref").toLongLong(), 42);
    EXPECT_TRUE(b.value("tim_done").toBool());
    EXPECT_EQ(b.value("tim_stamp").toDateTime(), stamp);
    EXPECT_EQ(b.value("tim_notes").toString().size(), 5000);
    // The length is given because the data starts with a zero byte, which would end a plain C
    // string at once.
    EXPECT_EQ(b.value("tim_pic").toByteArray(), QByteArray("\x00\x01\x02", 3));
    // prj_code was left out of the append. A field not named there reads as empty text.
    EXPECT_TRUE(b.value("prj_code").toString().isEmpty());
}

// A refused replace must throw a StoreError with a text and leave the row as it was.
TEST_F(StoreFixture, ValuesThatDoNotFitAreRefused) {
    Alias a(db, "time_sec");
    a.append({{"emp_code", "A"}});
    struct Case {
        const char* field;
        QVariant value;
    } cases[] = {
        {"emp_code", "ELEVENCHARS"},  // C(10)
        {"tim_mon", 123456.0},        // N(8,2): 123456.00 needs 9
        {"tim_mon", "abc"},
        {"tim_wedate", "31/31/2026"},
    };
    for (const auto& c : cases) {
        // EXPECT_THROW could not look at the error's text, hence the try block. ADD_FAILURE lets
        // the remaining cases run after one value is wrongly accepted.
        try {
            a.replace(c.field, c.value);
            ADD_FAILURE() << c.field << " accepted " << c.value.toString().toStdString();
        } catch (const StoreError& e) {
            EXPECT_FALSE(e.text().isEmpty());
        }
    }
    EXPECT_EQ(a.value("emp_code").toString(), "A");
    // The width counts the decimal point: 99999.99 is eight characters, the whole of N(8,2).
    a.replace("tim_mon", 99999.99);   // exactly fits
    EXPECT_DOUBLE_EQ(a.value("tim_mon").toDouble(), 99999.99);
}

// 2.675 and 1.005 are held in binary slightly below their written value, so rounding that exact
// value would give 2.67 and 1.00. toStored must round the decimal as written, to 2.68 and 1.01.
TEST(StoreValues, HalvesRoundAwayFromZero) {
    const FieldDef money{"amt", 'N', 12, 2};
    const std::pair<double, double> cases[] = {{2.675, 2.68}, {2.665, 2.67}, {-2.675, -2.68},
                                               {1.005, 1.01}, {0.125, 0.13}, {7.0, 7.0}};
    for (auto [in, out] : cases) EXPECT_DOUBLE_EQ(money.toStored(in).toDouble(), out) << in;
    const FieldDef whole{"n", 'N', 5, 0};
    // The pair rules out both usual alternatives: rounding halves to even would give 2 and -2, and
    // rounding halves upward would give 3 and -2.
    EXPECT_EQ(whole.toStored(2.5).toLongLong(), 3);
    EXPECT_EQ(whole.toStored(-2.5).toLongLong(), -3);
}

// The dated row is appended first and the undated one second, so finding the undated row at the
// top proves the key order and not the order of entry.
TEST_F(StoreFixture, EmptyDatesAreEmptyTextAndSortFirst) {
    Alias a(db, "time_sec");
    a.setOrder(1);
    a.append({{"emp_code", "A"}, {"tim_wedate", d(2026, 1, 2)}});
    a.append({{"emp_code", "A"}});
    EXPECT_FALSE(a.value("tim_wedate").toDate().isValid());
    // Reads the column by SQL, past the conversion to QDate that Alias makes. After an append the
    // alias stands on the new row, so recno() is the undated one.
    EXPECT_EQ(db.scalar("SELECT tim_wedate FROM data.time_sec WHERE _recno=?", {a.recno()}).toString(), "");
    a.goTop();
    EXPECT_FALSE(a.value("tim_wedate").toDate().isValid());
    // An invalid QDate is a usable key part: it finds the row with the empty date, and one skip
    // then reaches 2 January.
    ASSERT_TRUE(a.seek({"A", QDate()}));
    a.skip();
    EXPECT_EQ(a.value("tim_wedate").toDate(), d(2026, 1, 2));
}

// Key parts must compare as if padded to their field width. Joined without padding, "AB"+"X" gives
// "ABX", which sorts after "ABC"; padded, the blank in third place puts both AB rows before ABC.
TEST_F(StoreFixture, CompositeKeyOrdersLikeThePaddedKey) {
    TableDef t{"project", {{"clt_code", 'C', 10, 0}, {"prj_code", 'C', 10, 0}, {"seq", 'N', 10, 0}}};
    TableIndex idx;
    idx.table = "project";
    idx.tags = {IndexTag::of("prj_code", {"clt_code", "prj_code"}), IndexTag::of("seq", {"seq"})};
    db.registerIndex(idx);
    db.createTable(Role::Data, t);
    Alias p(db, "project");
    // The rows go in against both orders tested below, so entry order cannot pass for either of
    // them.
    p.append({{"clt_code", "ABC"}, {"prj_code", ""}, {"seq", 10}});
    p.append({{"clt_code", "AB"}, {"prj_code", "X"}, {"seq", 9}});
    p.append({{"clt_code", "AB"}, {"prj_code", "A"}, {"seq", 100}});
    p.setOrder("prj_code");
    QStringList seen;
    for (p.goTop(); !p.eof(); p.skip()) seen << p.padded("clt_code") + p.padded("prj_code");
    QStringList padded = seen;
    // Sorting the padded strings gives the expected order independently of the index.
    std::sort(padded.begin(), padded.end());
    EXPECT_EQ(seen, padded);
    // Eight blanks fill AB up to its ten places before the second part starts; trimmed() takes off
    // the padding of the second part.
    EXPECT_EQ(seen.first().trimmed(), "AB        A");

    // Tags are numbered from 1 in the order they were registered. Compared as text the values
    // would come out as 10, 100, 9.
    p.setOrder(2);   // numeric tag orders numerically
    QList<qint64> seqs;
    for (p.goTop(); !p.eof(); p.skip()) seqs << p.value("seq").toLongLong();
    EXPECT_EQ(seqs, (QList<qint64>{9, 10, 100}));
    EXPECT_EQ(p.orderTag(), "seq");
    EXPECT_THROW(p.setOrder("nosuch"), StoreError);
}

// Follows the return value and the landing place separately, since a soft seek can return false
// and still stand on a row.
TEST_F(StoreFixture, SeekExactPrefixAndSoft) {
    Alias a(db, "time_sec");
    for (const char* e : {"ANN", "BOB", "BOBBY", "CAT"}) a.append({{"emp_code", e}, {"tim_wedate", d(2026, 1, 9)}});
    a.setOrder(1);
    // Giving fewer parts than the key has is allowed: the date is left out, and emp_code still has
    // to match as a whole.
    EXPECT_TRUE(a.seek({"BOB"}));
    EXPECT_EQ(a.value("emp_code").toString(), "BOB");
    EXPECT_FALSE(a.seek({"BO"}));   // exact: no prefix match
    EXPECT_TRUE(a.eof());
    // BOB and BOBBY both start with BO; the pointer goes to the first in key order.
    EXPECT_TRUE(a.seek({"BO"}, SeekMode::Prefix));
    EXPECT_EQ(a.value("emp_code").toString(), "BOB");
    // False means the key was not found, although the pointer is on a usable row. Callers of a
    // soft seek must test eof() to learn whether there is one.
    EXPECT_FALSE(a.seek({"BZ"}, SeekMode::Soft));   // lands on the next key
    EXPECT_EQ(a.value("emp_code").toString(), "CAT");
    // No key follows ZZZ, so here the soft seek ends at eof.
    EXPECT_FALSE(a.seek({"ZZZ"}, SeekMode::Soft));
    EXPECT_TRUE(a.eof());
    EXPECT_TRUE(a.seek({"CAT", d(2026, 1, 9)}));
    EXPECT_FALSE(a.seek({"CAT", d(2026, 1, 16)}));
}

// Uses enough rows that stepping has to go on past a single batch read ahead, both with a filter
// and without.
TEST_F(StoreFixture, NavigationAcrossWindowsWithFilter) {
    {
        // The thousand appends share one transaction, and the block ends it and its alias before
        // reading starts.
        WriteTransaction tx(db);
        Alias a(db, "time_sec");
        for (int i = 0; i < 1000; ++i) a.append({{"emp_code", QString("E%1").arg(i % 10)}, {"tim_actref", i}});
        tx.commit();
    }
    Alias a(db, "time_sec");
    a.setOrder(1);
    a.setFilter(Predicate::equals("emp_code", "E3"));
    // i % 10 is 3 for one row in ten, so 100 of the 1000 rows match.
    EXPECT_EQ(a.count(), 100);
    int n = 0;
    for (a.goTop(); !a.eof(); a.skip()) {
        EXPECT_EQ(a.value("emp_code").toString(), "E3");
        ++n;
    }
    EXPECT_EQ(n, 100);
    a.clearFilter();
    a.goTop();
    // From the first row this reaches the 601st. With 399 rows after it, skip(1000) runs off the
    // end, returns false and leaves the alias at eof.
    EXPECT_TRUE(a.skip(600));
    EXPECT_FALSE(a.skip(1000));
    EXPECT_TRUE(a.eof());
    a.goBottom();
    EXPECT_EQ(a.value("emp_code").toString(), "E9");
    // 999 steps back from row 1000 end exactly on the first row and still succeed; one more step
    // is what sets bof.
    EXPECT_TRUE(a.skip(-999));
    EXPECT_FALSE(a.skip(-1));
    EXPECT_TRUE(a.bof());
    EXPECT_EQ(a.value("emp_code").toString(), "E0");   // bof stands on the first row
}

// The filter keeps the rows with i % 4 == 2, whose tim_actref values are 2, 6, 10, 14 and 18 in
// that order. The steps below are checked against this list.
TEST_F(StoreFixture, GoWithinTheReadWindowThenSkipKeepsTheOrder) {
    {
        WriteTransaction tx(db);
        Alias a(db, "time_sec");
        for (int i = 0; i < 20; ++i) a.append({{"emp_code", QString("E%1").arg(i % 4)}, {"tim_actref", i}});
        tx.commit();
    }
    Alias a(db, "time_sec");
    a.setOrder(1);
    a.setFilter(Predicate::equals("emp_code", "E2"));
    a.goTop();
    a.skip(3);
    // Three steps from 2 lead to 14. After going back two, to 6, go() must also restore the place
    // within the window, so that the next skip gives 18 and not 10.
    const qint64 fourth = a.recno();
    a.skip(-2);
    a.go(fourth);   // a row of the window
    ASSERT_TRUE(a.skip());
    EXPECT_EQ(a.value("tim_actref").toLongLong(), 18);
    a.goTop();
    a.skip();
    const qint64 second = a.recno();
    a.replace("prj_code", "P");   // written: what was read ahead is stale
    // The same jump, now with the window out of date after the write: from 6, two steps must still
    // give 14.
    a.go(second);
    ASSERT_TRUE(a.skip(2));
    EXPECT_EQ(a.value("tim_actref").toLongLong(), 14);
    a.goBottom();
    const qint64 last = a.recno();
    a.goTop();
    // Jumping from the first row to the last must leave nothing after it, so the skip reports the
    // end.
    a.go(last);
    EXPECT_FALSE(a.skip());
    EXPECT_TRUE(a.eof());
}

TEST_F(StoreFixture, TwoAliasesKeepTheirOwnPointers) {
    Alias a(db, "time_sec");
    a.append({{"emp_code", "A"}});
    a.append({{"emp_code", "B"}});
    Alias b(db, "time_sec");
    a.goTop();
    b.goBottom();
    EXPECT_EQ(a.value("emp_code").toString(), "A");
    EXPECT_EQ(b.value("emp_code").toString(), "B");
    b.replace("prj_code", "P1");   // write through, seen by the other alias at once
    // go() moves this alias to the row the other one wrote, and the value has to be the new one.
    a.go(b.recno());
    EXPECT_EQ(a.value("prj_code").toString(), "P1");
}

// The alias keeps the values it has read and its place in the order. The lost row can still be
// shown and stepped away from, but no longer written.
TEST_F(StoreFixture, RowDeletedUnderThePointerIsHarmless) {
    Alias a(db, "time_sec");
    a.setOrder(1);
    for (const char* e : {"A", "B", "C"}) a.append({{"emp_code", e}});
    a.goTop();
    a.skip();   // on B
    // The row is removed by direct SQL and not through an alias, so the test calls noteWrite
    // itself.
    db.exec("DELETE FROM data.time_sec WHERE emp_code='B'");
    db.noteWrite();
    EXPECT_EQ(a.value("emp_code").toString(), "B");
    EXPECT_THROW(a.replace("prj_code", "X"), StoreError);
    // The step is taken from where B stood in the key order, which leads to C.
    EXPECT_TRUE(a.skip());
    EXPECT_EQ(a.value("emp_code").toString(), "C");
}

// Moving the header must bring the line alias to that header's lines without any call on the line
// alias.
TEST_F(StoreFixture, OneToManyRelationScopesTheLines) {
    TableDef hdr{"time_pri", {{"emp_code", 'C', 10, 0}, {"tim_wedate", 'D', 8, 0}}};
    TableIndex hidx;
    hidx.table = "time_pri";
    hidx.singleKey = true;
    hidx.tags = {IndexTag::of({}, {"emp_code", "tim_wedate"})};
    db.registerIndex(hidx);
    db.createTable(Role::Data, hdr);
    Alias h(db, "time_pri");
    Alias l(db, "time_sec");
    h.setOrder(1);
    l.setOrder(1);
    // Gives ANN two lines, BOB two headers, one with three lines and one with none. The empty one
    // shows whether lines of BOB's other week leak in.
    for (auto [e, w, n] : {std::tuple{"ANN", 9, 2}, std::tuple{"BOB", 9, 3}, std::tuple{"BOB", 16, 0}}) {
        h.append({{"emp_code", e}, {"tim_wedate", d(2026, 1, w)}});
        for (int i = 0; i < n; ++i) l.append({{"emp_code", e}, {"tim_wedate", d(2026, 1, w)}, {"tim_actref", i}});
    }
    // The listed header fields supply the key, matched against the order set on l, so l needs its
    // order set first.
    h.setRelation(l, {"emp_code", "tim_wedate"}, true);
    QList<int> perHeader;
    for (h.goTop(); !h.eof(); h.skip()) {
        int n = 0;
        // There is no goTop here: each move of h has already placed l on its first line, or at eof
        // when there is none.
        for (; !l.eof(); l.skip()) {
            EXPECT_EQ(l.value("emp_code"), h.value("emp_code"));
            ++n;
        }
        perHeader << n;
    }
    EXPECT_EQ(perHeader, (QList<int>{2, 3, 0}));
}

// With buffering on, changes stay with the alias that made them until tableUpdate stores them or
// tableRevert drops them.
TEST_F(StoreFixture, BufferedRowWaitsForUpdate) {
    Alias a(db, "time_sec");
    a.append({{"emp_code", "A"}, {"prj_code", "OLD"}});
    a.setBuffering(true);
    a.replace("prj_code", "NEW");
    EXPECT_EQ(a.value("prj_code").toString(), "NEW");
    Alias other(db, "time_sec");
    EXPECT_EQ(other.value("prj_code").toString(), "OLD");
    a.tableRevert();
    EXPECT_EQ(a.value("prj_code").toString(), "OLD");
    a.replace("prj_code", "NEW");
    a.tableUpdate();
    // The second alias still holds the row as it read it, so it is refreshed before the stored
    // value is compared.
    other.refresh();
    EXPECT_EQ(other.value("prj_code").toString(), "NEW");

    a.append({{"emp_code", "Z"}});   // a new row stays in the buffer
    EXPECT_EQ(other.count(), 1);
    // Reverting a new row drops it altogether, so the count stays at 1.
    a.tableRevert();
    EXPECT_EQ(other.count(), 1);
    a.append({{"emp_code", "Z"}});
    a.tableUpdate();
    EXPECT_EQ(other.count(), 2);
    // Once stored, the new row has a real record number for the alias to stand on.
    EXPECT_GT(a.recno(), 0);
}

TEST_F(StoreFixture, FilterValuesAreBoundNotSpliced) {
    Alias a(db, "time_sec");
    a.append({{"emp_code", "A"}});
    // Pasted into the SQL text, this value would close the quote and make the condition true for
    // the row, giving a count of 1. Bound, it is merely a code that no row has.
    a.setFilter(Predicate::equals("emp_code", "x' OR '1'='1"));
    EXPECT_EQ(a.count(), 0);
    // SQL can bind values but not column names, so a name that is not a plain field name is
    // refused when the predicate is built.
    EXPECT_THROW(Predicate::equals("emp_code; DROP TABLE x", 1), StoreError);
}

TEST_F(StoreFixture, IndexMissingIsNoticedAndRebuilt) {
    EXPECT_FALSE(db.indexMissing(Role::Data, linesIndex()));
    // The index on disk is called time_sec_key although its tag has no name.
    db.exec("DROP INDEX data.time_sec_key");
    EXPECT_TRUE(db.indexMissing(Role::Data, linesIndex()));
    db.buildIndex(Role::Data, linesIndex());
    EXPECT_FALSE(db.indexMissing(Role::Data, linesIndex()));
    EXPECT_THROW(db.createTable(Role::Data, lines()), StoreError);   // exists
    // With the last argument true, the call that was just refused goes through.
    db.createTable(Role::Data, lines(), true);
}

TEST_F(StoreFixture, StatementsOfOneTextEachKeepTheirOwnAndOutliveATableMadeMeanwhile) {
    // two of the same text alive at once: each its own values
    Statement a(db, "SELECT ?", {1});
    Statement b(db, "SELECT ?", {2});
    // Both are stepped before either is read. If they shared one prepared statement, the second
    // set of values would show in both.
    ASSERT_TRUE(a.next());
    ASSERT_TRUE(b.next());
    EXPECT_EQ(a.int64(0), 1);
    EXPECT_EQ(b.int64(0), 2);
    // a statement being read while a table is made and another dropped reads on to its
    // end, and its text is prepared afresh afterwards
    TableDef extra = lines();
    extra.name = QStringLiteral("extra");
    {
        Statement rows(db, "SELECT value FROM (SELECT 1 AS value UNION ALL SELECT 2) ORDER BY value");
        ASSERT_TRUE(rows.next());
        // The table is made and dropped between two steps of the same reading, which must still
        // deliver its second row and then end.
        db.createTable(Role::Data, extra);
        db.dropTable(Role::Data, QStringLiteral("extra"));
        ASSERT_TRUE(rows.next());
        EXPECT_EQ(rows.int64(0), 2);
        EXPECT_FALSE(rows.next());
    }
    Statement again(db, "SELECT value FROM (SELECT 1 AS value UNION ALL SELECT 2) ORDER BY value");
    ASSERT_TRUE(again.next());
    EXPECT_EQ(again.int64(0), 1);
    // one still alive when the connection ends is left to it
    auto late = std::make_unique<Statement>(db, "SELECT 3");
    // late is held by pointer so that its destructor can be run here, after the connection has
    // been closed.
    db.close();
    late.reset();
}

// Attaching another folder replaces the current one, and the tables seen afterwards are those of
// the new folder.
TEST_F(StoreFixture, DataFolderCanBeExchanged) {
    Alias a(db, "time_sec");
    a.append({{"emp_code", "A"}});
    test::TempFolder other;
    db.attachData(other.path(), true);
    EXPECT_FALSE(db.tableExists(Role::Data, "time_sec"));
    EXPECT_THROW(Alias(db, "time_sec"), StoreError);
    // The folder already exists, so the create argument is left out, and the row appended before
    // the exchange is there again.
    db.attachData(dir.sub("data"));
    Alias b(db, "time_sec");
    EXPECT_EQ(b.count(), 1);
    test::TempFolder missing;
    try {
        // Without the create argument a missing folder is an error and is not made on the way.
        db.attachData(missing.file("nowhere"));
        FAIL();
    } catch (const StoreError& e) {
        EXPECT_EQ(e.number(), err::FileDoesNotExist);
    }
}

// ---- two sessions on one data folder ---------------------------------------------------

struct TwoSessions : StoreFixture {
    // A second Database object in the same process counts as a session of its own, with its own id
    // and locks.
    Database other;
    // The base must run first: it creates the folders and the table, and other opens them without
    // the create argument.
    void SetUp() override {
        StoreFixture::SetUp();
        other.openProgram(dir.sub("prog"));
        other.attachData(dir.sub("data"));
    }
};

TEST_F(TwoSessions, RecordLockIsRefusedAfterAboutOneSecond) {
    ASSERT_TRUE(db.tryLock("time_pri:1"));
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(other.tryLock("time_pri:1", 1000));
    // The wait asked for is 1000 ms. The lower bound allows for a coarse timer, the upper one for
    // a slow machine.
    EXPECT_GE(t.elapsed(), 950);
    EXPECT_LT(t.elapsed(), 3000);
    EXPECT_EQ(other.lockHolder("time_pri:1"), db.sessionId());
    EXPECT_TRUE(other.tryLock("time_pri:2", 0));   // several records at once
    EXPECT_TRUE(db.tryLock("time_pri:3", 0));
    // db never unlocks its records here; closing alone has to free them for the other session.
    db.close();   // every lock goes with the session
    EXPECT_TRUE(other.tryLock("time_pri:1", 0));
}

// Whether a holder is alive must not depend on comparing times, since the machines sharing a
// folder may disagree about the time.
TEST_F(TwoSessions, ClocksDecideNothing) {
    ASSERT_TRUE(db.tryLock("time_pri:7"));
    // a reader whose clock runs a day ahead, or behind, still sees a live holder
    for (int offset : {86400, -86400, 300}) {
        const QDateTime skewed = QDateTime::currentDateTimeUtc().addSecs(offset);
        // The time is captured by value, so this session's clock stands still at the skewed
        // moment.
        other.setClock([skewed] { return skewed; });
        EXPECT_FALSE(other.tryLock("time_pri:7", 0)) << offset;
        EXPECT_TRUE(other.isLive(db.sessionId()));
        EXPECT_EQ(other.otherLiveSessions(), 1);
    }
    // and a session joining with its clock far ahead removes nobody
    Database third;
    const QDateTime ahead = QDateTime::currentDateTimeUtc().addSecs(100000);
    third.setClock([ahead] { return ahead; });
    third.openProgram(dir.sub("prog"));
    third.attachData(dir.sub("data"));
    EXPECT_EQ(third.lockHolder("time_pri:7"), db.sessionId());
    // The newcomer counts both db and other, though by its own clock they are more than a day
    // behind.
    EXPECT_EQ(third.otherLiveSessions(), 2);
    EXPECT_TRUE(db.holdsLock("time_pri:7"));
}

TEST_F(TwoSessions, BookkeepingIsNoDataChange) {
    // Takes in whatever setting up the fixture changed, so the last poll answers for the calls in
    // between alone.
    other.pollChanges();
    ASSERT_TRUE(db.tryLock("time_pri:1"));
    db.unlock("time_pri:1");
    db.createMarker("syslock");
    db.dropMarker("syslock");
    db.setSessionUser("JOHN");
    Database third;
    third.openProgram(dir.sub("prog"));
    third.attachData(dir.sub("data"));
    third.close();
    EXPECT_FALSE(other.pollChanges());
}

// A write tied to a lock checks at the time of writing that the session still holds it. The tie
// can be made on a transaction, on an alias or by a LockFence.
TEST_F(TwoSessions, FencedWritesNeedTheLockStillHeld) {
    Alias a(db, "time_sec");
    a.append({{"emp_code", "A"}});
    ASSERT_TRUE(db.tryLock("time_pri:1"));
    {
        WriteTransaction tx(db, "time_pri:1");
        a.replace("emp_code", "B");
        tx.commit();
    }
    // From here on the alias's own single writes are tied to the lock, without an explicit
    // transaction.
    a.setWriteLock("time_pri:1");
    a.replace("emp_code", "C");
    // taken away underneath, as by a session that found it free
    db.exec("DELETE FROM sys._locks WHERE resource = 'time_pri:1'");
    ASSERT_TRUE(other.tryLock("time_pri:1", 0));
    // Nobody has told db that its lock is gone; the write itself has to find out.
    EXPECT_THROW(a.replace("emp_code", "D"), LockLost);
    EXPECT_THROW(a.append({{"emp_code", "E"}}), LockLost);
    EXPECT_THROW(a.remove(), LockLost);
    {
        // free has no write lock set, so the refusal below comes from the fence on its database.
        LockFence fence(db, "time_pri:1");
        Alias free(db, "time_sec");
        EXPECT_THROW(free.append({{"emp_code", "F"}}), LockLost);
    }
    // Lifts the tie so that the alias can be used again. C and a count of 1 show that none of the
    // refused writes left anything behind.
    a.setWriteLock({});
    a.refresh();
    EXPECT_EQ(a.text("emp_code"), "C");
    EXPECT_EQ(a.count(), 1);
}

TEST_F(TwoSessions, ExclusiveUseRefusesEveryOtherWrite) {
    // a holder that got it by whatever route: the byte of the lock file
    LockFile holder;
    // holder belongs to no session. It takes the byte directly, so the refusal must come from the
    // lock file and not from what a session remembers.
    ASSERT_TRUE(holder.open(dir.sub("data") + "/" + Database::LockFileName));
    ASSERT_TRUE(holder.tryLock(Database::ExclusiveByte));
    Alias a(other, "time_sec");
    try {
        a.append({{"emp_code", "A"}});
        FAIL();
    } catch (const StoreError& e) {
        EXPECT_EQ(e.number(), err::FileInUse);
    }
    // Asked through the other session, to show that the refused append stored nothing.
    EXPECT_EQ(Alias(db, "time_sec").count(), 0);
    // TEMP work goes on
    other.createTable(Role::Temp, {"scratch", {{"n", 'N', 5, 0}}});
    holder.unlock(Database::ExclusiveByte);
    // The same alias writes again once the byte is free, without being reopened.
    a.append({{"emp_code", "A"}});
    EXPECT_EQ(Alias(db, "time_sec").count(), 1);
}

// Exclusive use works both ways: it cannot be had while another session is open, and once held it
// keeps new sessions out.
TEST_F(TwoSessions, ExclusiveUseFailsWhileAnotherSessionIsOpen) {
    try {
        db.acquireExclusive();
        FAIL();
    } catch (const StoreError& e) {
        EXPECT_EQ(e.number(), err::FileInUse);
    }
    other.close();
    db.acquireExclusive();
    EXPECT_TRUE(db.isExclusive());
    Database third;
    third.openProgram(dir.sub("prog"));
    EXPECT_THROW(third.attachData(dir.sub("data")), StoreError);
    // the holder's own writes go on
    Alias(db, "time_sec").append({{"emp_code", "X"}});
    db.releaseExclusive();
    // The object whose attach was refused can try again after the release.
    third.attachData(dir.sub("data"));
}

TEST_F(TwoSessions, MarkersAndChangesAreSeenByTheOther) {
    db.createMarker("syslock");
    EXPECT_TRUE(other.markerExists("syslock"));
    db.dropMarker("syslock");
    EXPECT_FALSE(other.markerExists("syslock"));

    // Clears earlier changes, the marker work above included, so that the signal count starts from
    // a known state.
    other.pollChanges();
    int signals = 0;
    QObject::connect(&other, &Database::externalChange, [&] { ++signals; });
    Alias a(db, "time_sec");
    a.append({{"emp_code", "A"}});
    // Several changes may be reported by one poll. It emits the signal once, and the next poll
    // finds nothing new.
    EXPECT_TRUE(other.pollChanges());
    EXPECT_EQ(signals, 1);
    EXPECT_FALSE(other.pollChanges());
}

// Inside a read snapshot, rows read ahead may answer count() and peekRows(). Any write, by this
// session or another, must end the use of those rows.
TEST_F(TwoSessions, ReadSnapshotAnswersFromTheRowsReadAheadUntilItEnds) {
    Alias a(db, "time_sec");
    a.setOrder(1);
    for (int i = 0; i < 3; ++i) a.append({{"emp_code", "A"}, {"tim_actref", i}});
    a.append({{"emp_code", "B"}});
    // peekRows gives values by column position, so the position is looked up from the definition.
    const int actref = a.def().indexOf("tim_actref");
    auto count = [](Database& on) { return on.scalar("SELECT COUNT(*) FROM data.time_sec").toInt(); };
    {
        ReadTransaction snapshot(db);
        a.setScope({"emp_code"}, {"A"});
        a.goTop();
        // Three rows are in scope, so holding all of them covers the whole range asked for,
        // although it runs to 100.
        EXPECT_TRUE(a.holdsRows(0, 100));
        EXPECT_EQ(a.count(), 3);
        // a held change shows on its row, which keeps its stored place
        a.skip();
        a.setBuffering(true);
        // Emptying emp_code would take the row out of the scope, and out of its place in the
        // order, if it were stored. While it is only held, it stays at position 1 and shows the
        // new 9.
        a.replace({{"emp_code", ""}, {"tim_actref", 9}});
        EXPECT_EQ(a.position(), 1);
        EXPECT_EQ(a.peekRows(0, 100).at(1).values.at(actref).toInt(), 9);
        a.tableRevert();
        a.setBuffering(false);

        // a write inside commits at once, and what was read ahead is not served after it
        const quint64 before = db.readSnapshot();
        Alias(db, "time_sec").append({{"emp_code", "A"}});
        // Four rows plus the new one, counted by the other session while the snapshot is still
        // open.
        EXPECT_EQ(count(other), 5);
        EXPECT_NE(db.readSnapshot(), before);
        EXPECT_FALSE(a.holdsRows(0, 100));
        // The scope had three A rows and now has four; an answer from the old rows would still say
        // 3.
        EXPECT_EQ(a.count(), 4);
        EXPECT_EQ(a.peekRows(0, 100).size(), 4);
    }
    // 0 stands for no open snapshot.
    EXPECT_EQ(db.readSnapshot(), 0u);

    // another session's write between two snapshots: the first one's rows are not served in the second
    {
        ReadTransaction snapshot(db);
        a.goTop();
        EXPECT_EQ(a.count(), 4);
    }
    Alias(other, "time_sec").append({{"emp_code", "A"}});
    {
        ReadTransaction snapshot(db);
        // a still has the rows of the snapshot before, which lack the one other has just added.
        // They must be read again, giving five.
        EXPECT_FALSE(a.holdsRows(0, 100));
        EXPECT_EQ(a.count(), 5);
        EXPECT_EQ(a.peekRows(0, 100).size(), 5);
    }
}
