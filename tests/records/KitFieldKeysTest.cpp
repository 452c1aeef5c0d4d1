#include "KitRegisterFixture.h"

#include "core/OnScreenKeys.h"

namespace K = OnScreenKeys;

class KitFieldKeysTest : public KitRegisterFixture {
protected:
    void SetUp() override {
        KitRegisterFixture::SetUp();
        AddKit(1, "MAA", 10);
        Open();
        reg.Run(Command::KitSelect);
        reg.Run(Command::KitStartOrNew); // a new kit: empty fields, keyboard shown
    }
    // Puts text into a field with the keys themselves.
    void Fill(int field, const QString& text) {
        while (!reg.field(field).isEmpty())
            reg.KitFieldKeyPress(field, K::Back);
        state.keyboard.CzechLayout = 0;
        state.keyboard.CapsOn = -1;
        for (QChar c : text)
            reg.KitFieldKeyPress(field, c == u' ' ? K::Space : c.toUpper().unicode());
    }
};

TEST_F(KitFieldKeysTest, KeyTable) {
    const QString fifty(50, u'N');
    const struct {
        int field;
        QString before;
        int active;
        int key;
        int caps, czech; // -1 on, 0 off
        QString after;
        int activeAfter;
    } cases[] = {
        {0, "AB", 0, 'C', -1, 0, "ABC", 0},
        {0, "AB", 0, 'C', 0, 0, "ABc", 0},
        {0, "", 0, '5', -1, -1, "Ř", 0},
        {0, "", 0, '5', 0, -1, "ř", 0},
        {0, "", 0, '5', -1, 0, "5", 0},
        {0, "", 0, '1', -1, -1, "1", 0},
        {0, "", 0, '0', 0, -1, "é", 0},
        {0, "AB", 0, ',', -1, 0, "AB,", 0},
        {0, "AB", 0, K::Back, -1, 0, "A", 0},
        {0, "", 0, K::Back, -1, 0, "", 0},
        {0, "AB", 0, K::Space, -1, 0, "AB ", 0},
        {0, fifty, 0, 'X', -1, 0, fifty, 0},
        {0, fifty, 0, K::Space, -1, 0, fifty, 0},
        {0, "AB", 0, K::Tab, -1, 0, "AB", 1},
        {0, "AB", 3, K::Enter, -1, 0, "AB", 0},
        {0, "AB", 0, K::Esc, -1, 0, "AB", 3},
        {0, "AB", 2, K::Esc, -1, 0, "AB", 1},
        {0, "AB", 0, K::Caps, -1, 0, "AB", 0},
        {0, "AB", 0, K::Lang, -1, 0, "AB", 0},
        {2, "9", 2, 'A', -1, 0, "9", 2},
        {2, "9", 2, ',', -1, 0, "9,", 2},
        {1, "7", 1, ',', -1, 0, "7", 1},
        {2, "9", 2, K::Space, -1, 0, "9", 2},
        {2, "9", 2, K::Esc, -1, 0, "9", 2},
        {2, "9", 2, '.', -1, 0, "9.", 2},
        {2, "9", 2, '5', -1, -1, "95", 2}, // a number field takes the digit in either layout
        {3, "9", 3, K::Tab, -1, 0, "9", 0},
        {4, "9", 4, 'A', -1, 0, "9A", 4},
        {4, "9", 4, ',', -1, 0, "9,", 4},
        {4, "9", 4, K::Space, -1, 0, "9 ", 4},
        {4, "9", 4, K::Esc, -1, 0, "9", 3},
        {5, "9", 5, K::Tab, -1, 0, "9", 0},
        {1, "7", 1, '3', -1, 0, "3", 1},
        {1, "7", 1, '3', -1, -1, "3", 1},
        {1, "7", 1, '.', -1, 0, ".", 1},
        {1, "7", 1, K::Back, -1, 0, "", 1},
        {1, "7", 1, 'A', -1, 0, "7", 1},
        {1, "7", 1, K::Tab, -1, 0, "7", 2},
        {1, "7", 1, K::Esc, -1, 0, "7", 1},
    };
    for (const auto& c : cases) {
        Fill(c.field, c.before);
        state.kits.ActiveKitField = int16_t(c.active);
        state.keyboard.CapsOn = int16_t(c.caps);
        state.keyboard.CzechLayout = int16_t(c.czech);
        reg.KitFieldKeyPress(c.field, c.key);
        EXPECT_EQ(reg.field(c.field), c.after)
            << "field " << c.field << " \"" << c.before.toStdString() << "\" key " << c.key;
        EXPECT_EQ(state.kits.ActiveKitField, c.activeAfter)
            << "field " << c.field << " key " << c.key;
    }
}

TEST_F(KitFieldKeysTest, MethodNumberFieldShowsTheRowsOfTheMethod) {
    reg.MethodChosen(10); // all four rows shown
    reg.KitFieldKeyPress(1, '3');
    EXPECT_EQ(reg.parameterRow(1).caption, "Zadejte radiochem. čistotu :");
    EXPECT_EQ(reg.parameterRow(2).caption, "Technecistan :");
    EXPECT_EQ(reg.popisMetody(), "CHROMATOGRAFIE III");
    EXPECT_TRUE(reg.parameterRow(3).visible); // rows 3 and 4 are left as they are

    reg.KitFieldKeyPress(1, '2');
    EXPECT_FALSE(reg.parameterRow(1).visible);
    EXPECT_EQ(reg.parameterRow(1).caption, "");
    EXPECT_EQ(reg.parameterRow(2).caption, "Zadejte radiochem. nečistotu :");
    EXPECT_EQ(reg.parameterRow(2).unit, "[%]");

    reg.KitFieldKeyPress(1, '0');
    EXPECT_FALSE(reg.parameterRow(1).visible);
    EXPECT_FALSE(reg.parameterRow(2).visible);
    EXPECT_EQ(reg.popisMetody(), "CHROMATOGRAFIE II");
    EXPECT_EQ(reg.methodIndex(), 10); // the stored method is the one of the list
}

TEST_F(KitFieldKeysTest, HardwareKeysTypeWhatTheKeyboardTyped) {
    reg.KitFieldTypedKey(0, 'R', QStringLiteral("ř"));
    reg.KitFieldTypedKey(0, 0x10000, QStringLiteral("+"));
    reg.KitFieldTypedKey(2, 0x10000, QStringLiteral("+"));
    reg.KitFieldTypedKey(2, '4', QStringLiteral("4"));
    EXPECT_EQ(reg.field(0), "ř+");
    EXPECT_EQ(reg.field(2), "4");
}

// A kit name holds at most 50 UTF-16 units; it is cut between characters, never inside the
// surrogate pair of an emoji (a lone half would be stored, shown and printed as garbage).
TEST_F(KitFieldKeysTest, KitNameIsCutOnACharacterBoundary) {
    const QString emoji = QStringLiteral("\U0001F600");
    const QString letters49(49, u'A');
    Fill(0, letters49);
    reg.KitFieldTypedKey(0, 0x10000, emoji); // would make 51 units
    EXPECT_EQ(reg.field(0), letters49);

    Fill(0, letters49.left(48));
    reg.KitFieldTypedKey(0, 0x10000, emoji); // 50 units: fits
    EXPECT_EQ(reg.field(0), letters49.left(48) + emoji);
    reg.KitFieldKeyPress(0, K::Back); // takes the whole emoji
    EXPECT_EQ(reg.field(0), letters49.left(48));

    // Names that reach the table some other way (an older file, an import) are cut too.
    const struct {
        QString name;
        QString stored;
    } cases[] = {
        {letters49 + emoji, letters49},
        {letters49 + QStringLiteral("e\u0301"), letters49}, // a letter and its combining accent
        {QString(50, u'Ž') + emoji, QString(50, u'Ž')},
        {letters49.left(48) + emoji, letters49.left(48) + emoji},
    };
    int id = 100;
    for (const auto& c : cases) {
        KitRecord kit;
        kit.ID = ++id;
        kit.Nazev_Kitu = c.name;
        ASSERT_TRUE(table.Insert(kit));
        const auto row = table.Find(id);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->kit.Nazev_Kitu, c.stored) << c.name.toStdString();
    }
}
