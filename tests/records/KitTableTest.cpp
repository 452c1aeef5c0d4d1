/*
 * Tests the kit table straight on its SQLite file: inserting, finding, counting, updating and
 * removing rows, swapping kit numbers and choosing a new kit's number. Each test gets a database
 * that DatabaseFiles opens. AddKits and Listing turn the table into a short "id:name" text in the
 * order LoadAll returns it. The last tests compare LoadAll, value by value, with what a plain
 * QSqlQuery read and KitTable::FromValues make of every SQLite storage class. Exactly prints
 * values with their type, null state and bits, so the comparison doesn't blur near-equal values.
 */
#include "RecordsFixture.h"

#include "records/DatabaseFiles.h"
#include "records/KitTable.h"

#include <QSqlRecord>

#include <bit>
#include <vector>

class KitTableTest : public RecordsFixture {
protected:
    void SetUp() override {
        // StartUp opens data1 and data2; every test needs data1, so the test stops here if it
        // isn't open.
        DatabaseFiles(services).StartUp(data1, data2);
        ASSERT_TRUE(data1.isOpen());
    }
    // Only ID and name are set and the other fields keep KitRecord's defaults; Insert keeps the
    // given ID, which lets tests make gaps and duplicate numbers.
    void AddKits(const std::vector<std::pair<int, QString>>& kits) {
        for (const auto& [id, name] : kits) {
            KitRecord kit;
            kit.ID = id;
            kit.Nazev_Kitu = name;
            ASSERT_TRUE(table.Insert(kit));
        }
    }
    // LoadAll lists by ID and then by insertion row, as "1:C 2:A 7:B" and "2:changed 2:second"
    // show.
    QString Listing() const {
        QStringList out;
        for (const KitRecord& kit : table.LoadAll().kits)
            out << QString::number(kit.ID) + ':' + kit.Nazev_Kitu;
        return out.join(' ');
    }

    Database data1, data2;
    KitTable table{data1};
};

TEST_F(KitTableTest, RecordRoundTripKeepsEveryFieldAndCutsTheNameAt50) {
    // A 60-character name comes back as its first 50 characters; every other field, floats
    // included, comes back equal.
    KitRecord kit{3, QString(60, u'Ř'), 13, 95.5f, 2.25f, 4, 1.5f, 0.75f};
    ASSERT_TRUE(table.Insert(kit));

    const auto row = table.Find(3);
    ASSERT_TRUE(row);
    kit.Nazev_Kitu.truncate(50);
    EXPECT_EQ(row->kit, kit);
    EXPECT_FALSE(table.Find(4));
    EXPECT_EQ(table.Count(), 1);
}

TEST_F(KitTableTest, NextIdFollowsTheHighestNumber) {
    EXPECT_EQ(table.NextId(), 1);
    AddKits({{2, "A"}, {7, "B"}, {1, "C"}});
    // The next number is the highest plus one, 7 + 1 = 8, not the count plus one.
    EXPECT_EQ(table.NextId(), 8);
    EXPECT_EQ(Listing(), "1:C 2:A 7:B");
}

// A new kit's number comes from the usable numbers only: a text, a fraction or a number beyond
// the column's range is passed over (and never given again), 0 and negative numbers count as
// none, and past the largest number the kit is refused in so many words.
TEST_F(KitTableTest, NewNumbersComeFromTheUsableNumbersOnly) {
    const struct {
        const char* rows;
        int32_t next;
    } cases[] = {
        {"(0), (-4), (-2147483648)", 1},
        {"(3), ('x12'), (7.5)", 4},
        {"(3), (1e10), (2147483648), (X'0102')", 4},
        {"(3), ('4')", 5}, // a number stored as text is a number to SQLite
        {"(2147483646)", 2147483647},
    };
    // For "(3), ('x12'), (7.5)" only 3 is usable, so the next is 4; 2147483646 gives the largest
    // int32, 2147483647.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rows);
        ASSERT_TRUE(data1.exec(QStringLiteral("DELETE FROM Kit")));
        ASSERT_TRUE(data1.exec(QStringLiteral("INSERT INTO Kit (ID) VALUES ") + c.rows));
        QString error;
        // When a number can be given, the error text stays empty.
        EXPECT_EQ(table.NextId(&error), c.next);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        KitRecord kit{0, QStringLiteral("MAA"), 1, 0, 90, 5, 0, 0};
        // InsertNew writes the number it picked into kit.ID.
        ASSERT_TRUE(table.InsertNew(kit, &error)) << error.toStdString();
        EXPECT_EQ(kit.ID, c.next);
        EXPECT_EQ(table.Find(c.next)->kit.Nazev_Kitu, QStringLiteral("MAA"));
    }

    ASSERT_TRUE(data1.exec(QStringLiteral("DELETE FROM Kit")));
    // With 2147483647 present no higher number exists, so NextId reports the message and InsertNew
    // refuses the kit, leaving both rows in place.
    ASSERT_TRUE(data1.exec(QStringLiteral("INSERT INTO Kit (ID) VALUES (2147483647), (5)")));
    const QString exhausted = QStringLiteral(
        "Nový kit nelze založit: nové ID by překročilo největší povolené 2147483647.");
    QString error;
    table.NextId(&error);
    EXPECT_EQ(error, exhausted);
    KitRecord kit{0, QStringLiteral("MAA"), 1, 0, 90, 5, 0, 0};
    EXPECT_FALSE(table.InsertNew(kit, &error));
    EXPECT_EQ(error, exhausted);
    EXPECT_EQ(table.Count(), 2);
}

TEST_F(KitTableTest, SwapIdsExchangesTwoNumbers) {
    const struct {
        int first, second;
        const char* after;
    } cases[] = {
        {2, 5, "1:K1 2:K5 3:K3 4:K4 5:K2"}, {5, 2, "1:K1 2:K5 3:K3 4:K4 5:K2"},
        {3, 9, "1:K1 2:K2 4:K4 5:K5 9:K3"}, // no kit 9: kit 3 moves to 9
        {9, 3, "1:K1 2:K2 4:K4 5:K5 9:K3"}, {4, 4, "1:K1 2:K2 3:K3 4:K4 5:K5"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(data1.exec("DELETE FROM Kit"));
        AddKits({{1, "K1"}, {2, "K2"}, {3, "K3"}, {4, "K4"}, {5, "K5"}});
        // SwapIds succeeds in all five cases; 2 with 5 and 5 with 2 give the same table, and 4
        // with 4 leaves it as it was.
        EXPECT_TRUE(table.SwapIds(c.first, c.second));
        EXPECT_EQ(Listing(), c.after) << c.first << " <-> " << c.second;
    }
}

TEST_F(KitTableTest, RowsSharingANumberAreChangedOneAtATime) {
    AddKits({{2, "first"}, {2, "second"}});
    // Find on a shared number returns the row inserted first; Update and Remove, given its rowId,
    // change only that row.
    const auto row = table.Find(2);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->kit.Nazev_Kitu, "first");

    KitRecord changed = row->kit;
    changed.Nazev_Kitu = "changed";
    ASSERT_TRUE(table.Update(row->rowId, changed));
    EXPECT_EQ(Listing(), "2:changed 2:second");
    ASSERT_TRUE(table.Remove(row->rowId));
    EXPECT_EQ(Listing(), "2:second");
}

TEST_F(KitTableTest, ValuesAreBoundNotPastedIntoTheStatement) {
    AddKits({{1, "x'); DROP TABLE Kit; --"}});
    // The name with a quote and statement text comes back exactly, and the table is still there.
    EXPECT_EQ(Listing(), "1:x'); DROP TABLE Kit; --");
}

TEST_F(KitTableTest, AClosedDatabaseFailsWithAReason) {
    data1.close();
    QString error;
    // After close, Insert fails with a non-empty reason and LoadAll reports not ok.
    EXPECT_FALSE(table.Insert(KitRecord{}, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(table.LoadAll().ok);
}

namespace {

// A value as the test compares it: its type, whether it is null and its exact contents (the
// UTF-16 units of a text, the bits of a number).
QString Exactly(const QVariant& value) {
    // The type name and the /null marker come first, so values of different types or nullness
    // never match.
    QString out = QString::fromLatin1(value.typeName()) + (value.isNull() ? "/null:" : ":");
    switch (value.typeId()) {
    case QMetaType::QString: {
        const QString text = value.toString();
        // A null QString gets "(null)" before its units, so it differs from an empty one.
        out += text.isNull() ? QStringLiteral("(null)") : QString();
        for (const QChar c : text)
            out += QString::number(c.unicode(), 16) + u' ';
        break;
    }
    case QMetaType::QByteArray:
        out += QString::fromLatin1(value.toByteArray().toHex());
        break;
    case QMetaType::Double:
        // Doubles are compared by their 64 bits, which tells -0.0 from 0.0.
        out += QString::number(std::bit_cast<quint64>(value.toDouble()), 16);
        break;
    default:
        out += value.toString();
    }
    return out;
}

QString Exactly(const KitRecord& kit) {
    QString out = QString::number(kit.ID) + u'|' + Exactly(QVariant(kit.Nazev_Kitu)) + u'|' +
                  QString::number(kit.Metoda) + u'|' + QString::number(kit.Nuklid);
    // The four floats are written as their 32 bits, so a tiny rounding difference shows.
    for (const float value : {kit.Cistota, kit.Necistota, kit.Par_1, kit.Par_2})
        out += u'|' + QString::number(std::bit_cast<quint32>(value), 16);
    return out;
}

} // namespace

// The register is read straight through SQLite; whatever a file holds, every value and record
// must come out as the Qt driver and the record's conversions have always made them.
TEST_F(KitTableTest, EveryStoredValueIsReadAsTheQtDriverReadsIt) {
    // Each of the 8 columns gets each of the 37 values in turn, 296 rows, and the same value also
    // goes into the added column.
    const QStringList columns = {"ID",      "Nazev_Kitu", "Metoda", "Nuklid",
                                 "Cistota", "Necistota",  "Par_1",  "Par_2"};
    // Every storage class, with the column's affinity turning what it can into numbers.
    const QStringList values = {"NULL",
                                "0",
                                "-1",
                                "255",
                                "256",
                                "300",
                                "2147483647",
                                "2147483648",
                                "-2147483649",
                                "9223372036854775807",
                                "-9223372036854775808",
                                "2.5",
                                "-2.5",
                                "0.49999999999999994",
                                "-0.0",
                                "1e20",
                                "3.4e38",
                                "1e300",
                                "9e999",
                                "-9e999",
                                "''",
                                "'abc'",
                                "'12abc'",
                                "' 7 '",
                                "'+5'",
                                "'0x10'",
                                "'1,5'",
                                "'1e5'",
                                "'Řež 99m'",
                                "'😀'",
                                "CAST(x'ff41c0' AS TEXT)",
                                "CAST(x'41004200' AS TEXT)",
                                "CAST(x'efbfbe' AS TEXT)",
                                "x''",
                                "x'3132'",
                                "x'ff00'",
                                "x'c5987a'"};
    // An older file's own column, with a quote in its name.
    ASSERT_TRUE(data1.exec(R"(ALTER TABLE Kit ADD COLUMN "Po""známka" TEXT)"));
    // One transaction holds all 296 inserts.
    ASSERT_TRUE(data1.exec("BEGIN"));
    for (const QString& column : columns)
        for (const QString& value : values)
            ASSERT_TRUE(
                data1.exec(QStringLiteral("INSERT INTO Kit (%1, \"Po\"\"známka\") VALUES (%2, %2)")
                               .arg(column, value)));
    ASSERT_TRUE(data1.exec("COMMIT"));

    // The read as it has always been made: through QSqlQuery, converted by FromValues.
    QSqlQuery query(data1.handle());
    query.setForwardOnly(true);
    // The reference read orders by ID and then rowid, the order LoadAll must match row for row.
    ASSERT_TRUE(query.exec("SELECT * FROM Kit ORDER BY ID, rowid"));
    QStringList expectedColumns;
    for (int i = 0; i < query.record().count(); ++i)
        expectedColumns << query.record().fieldName(i);
    // ColumnsOfFields maps the record's fields to positions in the real column list, which here
    // also holds the added quoted column.
    const KitTable::FieldColumns fields = KitTable::ColumnsOfFields(expectedColumns);
    std::vector<QVariantList> expectedRows;
    while (query.next()) {
        QVariantList row;
        for (int i = 0; i < expectedColumns.size(); ++i)
            row << query.value(i);
        expectedRows.push_back(row);
    }
    // Finishing the query ends the statement before LoadAll reads the same database.
    query.finish();

    const KitTable::Listing listing = table.LoadAll();
    ASSERT_TRUE(listing.ok) << listing.error.toStdString();
    EXPECT_EQ(listing.columns, expectedColumns);
    // Nine columns: the eight record columns and the added one.
    ASSERT_EQ(expectedColumns.size(), 9);
    ASSERT_EQ(expectedRows.size(), size_t(columns.size() * values.size()));
    ASSERT_EQ(listing.rows.size(), expectedRows.size());
    ASSERT_EQ(listing.kits.size(), expectedRows.size());
    for (size_t r = 0; r < expectedRows.size(); ++r) {
        ASSERT_EQ(listing.rows[r].size(), expectedRows[r].size());
        for (int c = 0; c < expectedRows[r].size(); ++c)
            EXPECT_EQ(Exactly(listing.rows[r][c]), Exactly(expectedRows[r][c]))
                << "row " << r << ", column " << c;
        // Each kit from LoadAll must equal, bit for bit, what FromValues makes of the driver's
        // row.
        EXPECT_EQ(Exactly(listing.kits[r]), Exactly(KitTable::FromValues(fields, expectedRows[r])))
            << "row " << r;
    }
}

TEST_F(KitTableTest, AListingThatCannotBeReadSaysWhy) {
    // Without the Kit table, LoadAll reports not ok and passes on SQLite's own message.
    ASSERT_TRUE(data1.exec("DROP TABLE Kit"));
    const KitTable::Listing listing = table.LoadAll();
    EXPECT_FALSE(listing.ok);
    EXPECT_TRUE(listing.error.contains("no such table: Kit")) << listing.error.toStdString();
}
