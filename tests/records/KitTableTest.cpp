#include "RecordsFixture.h"

#include "records/DatabaseFiles.h"
#include "records/KitTable.h"

#include <vector>

class KitTableTest : public RecordsFixture {
protected:
    void SetUp() override {
        DatabaseFiles(services).StartUp(data1, data2);
        ASSERT_TRUE(data1.isOpen());
    }
    void AddKits(const std::vector<std::pair<int, QString>>& kits) {
        for (const auto& [id, name] : kits) {
            KitRecord kit;
            kit.ID = id;
            kit.Nazev_Kitu = name;
            ASSERT_TRUE(table.Insert(kit));
        }
    }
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
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rows);
        ASSERT_TRUE(data1.exec(QStringLiteral("DELETE FROM Kit")));
        ASSERT_TRUE(data1.exec(QStringLiteral("INSERT INTO Kit (ID) VALUES ") + c.rows));
        QString error;
        EXPECT_EQ(table.NextId(&error), c.next);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        KitRecord kit{0, QStringLiteral("MAA"), 1, 0, 90, 5, 0, 0};
        ASSERT_TRUE(table.InsertNew(kit, &error)) << error.toStdString();
        EXPECT_EQ(kit.ID, c.next);
        EXPECT_EQ(table.Find(c.next)->kit.Nazev_Kitu, QStringLiteral("MAA"));
    }

    ASSERT_TRUE(data1.exec(QStringLiteral("DELETE FROM Kit")));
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
        EXPECT_TRUE(table.SwapIds(c.first, c.second));
        EXPECT_EQ(Listing(), c.after) << c.first << " <-> " << c.second;
    }
}

TEST_F(KitTableTest, RowsSharingANumberAreChangedOneAtATime) {
    AddKits({{2, "first"}, {2, "second"}});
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
    EXPECT_EQ(Listing(), "1:x'); DROP TABLE Kit; --");
}

TEST_F(KitTableTest, AClosedDatabaseFailsWithAReason) {
    data1.close();
    QString error;
    EXPECT_FALSE(table.Insert(KitRecord{}, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(table.LoadAll().ok);
}
