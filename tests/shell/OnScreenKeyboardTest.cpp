/*
 * Checks the on-screen keyboard with no main window: KeyboardPanel's key captions in each mix of
 * Caps and layout, where its keys lie inside the klav frame, OnScreenKeyboard's routing of a press
 * to the service or the kit field, and SystemKeyboard::Find's choice among the keyboard programs
 * in a folder. KeyboardFixture gives each panel test a shown frame, an AppState whose keyboard
 * flags the panel reads and switches, and a list that takes every beep the panel sounds.
 */
#include "shell/OnScreenKeyboard.h"
#include "core/AppState.h"
#include "core/OnScreenKeys.h"
#include "shell/SystemKeyboard.h"
#include "shell/ui/KeyboardPanel.h"
#include "ui/Screen.h"

#include <QFile>
#include <QFrame>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace K = OnScreenKeys;

namespace {

// state, klav and beeps are declared before panel, so they are built before the panel's
// constructor gets them; the lambda fills beeps through this.
struct KeyboardFixture {
    KeyboardFixture() : panel(&klav, state, [this](int hz, int ms) { beeps.push_back({hz, ms}); }) {
        // The frame is sized in twips, the same 10200 by 3855 that the layout test compares the
        // keys against.
        klav.setGeometry(Screen::TwipsRect(360, 4560, 10200, 3855));
        // The flags use -1 for on and 0 for off. These two are the start-up state, Caps down and
        // EN up, and Refresh puts the matching captions on the keys before the frame is shown.
        state.keyboard.CapsOn = -1;
        state.keyboard.CzechLayout = 0;
        panel.Refresh();
        klav.show();
    }
    // The mouse on a key: down (the key acts), then up (a toggle switches).
    void click(int code) {
        // A null key fails the test before the click; the message names the code.
        QPushButton* key = panel.key(code);
        ASSERT_NE(key, nullptr) << code;
        QTest::mouseClick(key, Qt::LeftButton);
    }

    AppState state;
    QFrame klav;
    std::vector<std::pair<int, int>> beeps;
    KeyboardPanel panel;
};

} // namespace

// Each row gives a key's caption in the four states, in the order the states are visited below:
// Caps with EN, lower case with EN, lower case with CZ, Caps with CZ.
TEST(OnScreenKeyboard, EveryKeyShowsItsCaptionInTheFourStatesOfCaseAndLayout) {
    const struct {
        int code;
        const char* capsEn;
        const char* lowerEn;
        const char* lowerCz;
        const char* capsCz;
    } table[] = {
        {'1', "1", "1", "1", "1"},
        {'2', "2", "2", "ě", "Ě"},
        {'3', "3", "3", "š", "Š"},
        {'4', "4", "4", "č", "Č"},
        {'5', "5", "5", "ř", "Ř"},
        {'6', "6", "6", "ž", "Ž"},
        {'7', "7", "7", "ý", "Ý"},
        {'8', "8", "8", "á", "Á"},
        {'9', "9", "9", "í", "Í"},
        {'0', "0", "0", "é", "É"},
        {'-', "-", "-", "-", "-"},
        {K::Back, "Back", "Back", "Back", "Back"},
        {K::Esc, "Esc", "Esc", "Esc", "Esc"},
        {'Q', "Q", "q", "q", "Q"},
        {'W', "W", "w", "w", "W"},
        {'E', "E", "e", "e", "E"},
        {'R', "R", "r", "r", "R"},
        {'T', "T", "t", "t", "T"},
        {'Y', "Y", "y", "y", "Y"},
        {'U', "U", "u", "u", "U"},
        {'I', "I", "i", "i", "I"},
        {'O', "O", "o", "o", "O"},
        {'P', "P", "p", "p", "P"},
        {'(', "(", "(", "(", "("},
        {K::Tab, "Tab", "Tab", "Tab", "Tab"},
        {'A', "A", "a", "a", "A"},
        {'S', "S", "s", "s", "S"},
        {'D', "D", "d", "d", "D"},
        {'F', "F", "f", "f", "F"},
        {'G', "G", "g", "g", "G"},
        {'H', "H", "h", "h", "H"},
        {'J', "J", "j", "j", "J"},
        {'K', "K", "k", "k", "K"},
        {'L', "L", "l", "l", "L"},
        {')', ")", ")", ")", ")"},
        {K::Enter, "Enter", "Enter", "Enter", "Enter"},
        {'\\', "\\", "\\", "\\", "\\"},
        {'Z', "Z", "z", "z", "Z"},
        {'X', "X", "x", "x", "X"},
        {'C', "C", "c", "c", "C"},
        {'V', "V", "v", "v", "V"},
        {'B', "B", "b", "b", "B"},
        {'N', "N", "n", "n", "N"},
        {'M', "M", "m", "m", "M"},
        {',', ",", ",", ",", ","},
        {'.', ".", ".", ".", "."},
        {'/', "/", "/", "/", "/"},
        {K::Caps, "Caps", "Caps", "Caps", "Caps"},
        {K::Space, "Space", "Space", "Space", "Space"},
        {K::Lang, "EN", "EN", "CZ", "CZ"},
    };
    // The table has one row per key, 50 in all, so this equality means every key in Keys() has its
    // captions checked.
    ASSERT_EQ(std::size(table), OnScreenKeyboard::Keys().size()); // every key is in the table

    KeyboardFixture f;
    // Start-up: "Caps" down, "EN" up. Then Caps up, EN down (the digit keys get the lower-case
    // letters at once), Caps down again, and EN up again.
    const struct {
        // A Caps click only flips CapsOn and a Lang click only flips CzechLayout. So the fifth
        // state, after four clicks, is again column 0, the start-up captions.
        int clicked; // -1: none
        int16_t capsOn, czechLayout;
        int column;
    } states[] = {{-1, -1, 0, 0},
                  {K::Caps, 0, 0, 1},
                  {K::Lang, 0, -1, 2},
                  {K::Caps, -1, -1, 3},
                  {K::Lang, -1, 0, 0}};
    for (const auto& s : states) {
        if (s.clicked >= 0)
            f.click(s.clicked);
        EXPECT_EQ(f.state.keyboard.CapsOn, s.capsOn);
        EXPECT_EQ(f.state.keyboard.CzechLayout, s.czechLayout);
        // A toggle key shows as checked whenever its flag is nonzero, so -1 means pressed down.
        EXPECT_EQ(f.panel.key(K::Caps)->isChecked(), s.capsOn != 0);
        EXPECT_EQ(f.panel.key(K::Lang)->isChecked(), s.czechLayout != 0);
        for (const auto& row : table) {
            const char* expected[] = {row.capsEn, row.lowerEn, row.lowerCz, row.capsCz};
            EXPECT_EQ(f.panel.key(row.code)->text(), QString::fromUtf8(expected[s.column]))
                << "key " << row.code << " state " << s.column;
        }
    }
    // Each toggle click is a key press: one beep each, nothing else.
    EXPECT_EQ(f.beeps, (std::vector<std::pair<int, int>>(4, {200, 70})));
}

TEST(OnScreenKeyboard, KeysLieInTheirRowsInOrderInsideThePanel) {
    // Rows 1 to 3 hold 12 keys each, row 4 holds 11 and row 5 holds 3. That is 50, so the final
    // count also shows that no key was missed or laid out twice.
    const std::vector<std::vector<int>> rows = {
        {'1', '2', '3', '4', '5', '6', '7', '8', '9', '0', '-', K::Back},
        {K::Esc, 'Q', 'W', 'E', 'R', 'T', 'Y', 'U', 'I', 'O', 'P', '('},
        {K::Tab, 'A', 'S', 'D', 'F', 'G', 'H', 'J', 'K', 'L', ')', K::Enter},
        {'\\', 'Z', 'X', 'C', 'V', 'B', 'N', 'M', ',', '.', '/'},
        {K::Caps, K::Space, K::Lang},
    };
    KeyboardFixture f;
    // In pixels the frame's own area starts at 0,0, and key geometry is relative to the frame, so
    // every key must fit inside this rectangle.
    const QRect inside(0, 0, Screen::Twips(10200), Screen::Twips(3855));
    EXPECT_EQ(f.klav.size(), inside.size());
    std::vector<QRect> all;
    int previousBottom = 0;
    for (const auto& row : rows) {
        int previousRight = 0;
        const int top = f.panel.key(row.front())->geometry().top();
        // Rows may not overlap: each row's top is at or below the bottom of the row above.
        EXPECT_GE(top, previousBottom);
        for (int code : row) {
            const QPushButton* key = f.panel.key(code);
            ASSERT_NE(key, nullptr) << code;
            EXPECT_EQ(key->objectName(), QStringLiteral("lvButtons_H2_%1").arg(code));
            EXPECT_EQ(key->focusPolicy(), Qt::NoFocus) << code; // the edited field keeps it
            const QRect g = key->geometry();
            EXPECT_TRUE(inside.contains(g)) << code;
            EXPECT_EQ(g.top(), top) << code;
            // The keys of a row go left to right without touching, because left must exceed the
            // previous key's right edge.
            EXPECT_GT(g.left(), previousRight) << code;
            EXPECT_EQ(g.height(), Screen::Twips(615)) << code;
            // Only these six keys are wider than the standard 615 twips; every other key is a 615
            // by 615 square.
            const bool wide = code == K::Back || code == K::Tab || code == K::Enter ||
                              code == K::Caps || code == K::Space || code == K::Lang;
            if (wide)
                EXPECT_GT(g.width(), Screen::Twips(615)) << code;
            else
                EXPECT_EQ(g.width(), Screen::Twips(615)) << code;
            previousRight = g.right();
            all.push_back(g);
        }
        previousBottom = f.panel.key(row.front())->geometry().bottom();
    }
    // "Back" and "Enter" end their rows at the same right edge.
    EXPECT_EQ(f.panel.key(K::Back)->geometry().right(), f.panel.key(K::Enter)->geometry().right());
    EXPECT_EQ(all.size(), OnScreenKeyboard::Keys().size());
}

// With no panel involved, this checks where OnScreenKeyboard sends a press: a handler gets the
// index of the target field and the key code.
TEST(OnScreenKeyboard, AKeyGoesToTheServiceFieldWhileOneIsEditedOtherwiseToTheKitField) {
    AppState state;
    std::vector<std::pair<int, int>> beeps;
    OnScreenKeyboard keyboard(state, [&](int hz, int ms) { beeps.push_back({hz, ms}); });
    std::vector<std::pair<int, int>> service, kit;
    keyboard.setServiceFieldHandler([&](int field, int key) { service.push_back({field, key}); });
    keyboard.setKitFieldHandler([&](int field, int key) { kit.push_back({field, key}); });

    // A service field is edited while the kit field 2 is the yellow one.
    state.service.ServiceEditing = -1;
    // With ServiceEditing at -1, the presses go to service field 3, and kit field 2 gets nothing.
    state.service.ServiceFieldIndex = 3;
    state.kits.ActiveKitField = 2;
    keyboard.KeyPress('5');
    keyboard.KeyPress(K::Enter);
    EXPECT_EQ(service, (std::vector<std::pair<int, int>>{{3, '5'}, {3, K::Enter}}));
    EXPECT_TRUE(kit.empty());

    // When ServiceEditing is 0, a character key goes to ActiveKitField. Caps, Lang and the unknown
    // code 200 reach neither handler.
    state.service.ServiceEditing = 0;
    keyboard.KeyPress('A');
    keyboard.KeyPress(K::Caps); // the toggles send nothing
    keyboard.KeyPress(K::Lang);
    keyboard.KeyPress(200); // no such key
    EXPECT_EQ(kit, (std::vector<std::pair<int, int>>{{2, 'A'}}));
    // The count is still 2, so once editing ended nothing more reached the service handler.
    EXPECT_EQ(service.size(), 2u);
    // Every press beeps, the toggles too.
    EXPECT_EQ(beeps, (std::vector<std::pair<int, int>>(6, {200, 70})));
}

// An empty folder gives an empty string. Then two keyboard programs are made, each with a shell
// header and owner read and execute rights, and Find returns the florence one even though
// matchbox-keyboard is also there.
TEST(SystemKeyboard, TheFirstKnownKeyboardInstalledIsTheOneStarted) {
    QTemporaryDir folder;
    EXPECT_EQ(SystemKeyboard::Find({folder.path()}), QString());
    for (const char* name : {"matchbox-keyboard", "florence"}) {
        QFile program(folder.path() + u'/' + QLatin1String(name));
        ASSERT_TRUE(program.open(QIODevice::WriteOnly));
        program.write("#!/bin/sh\n");
        program.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    }
    EXPECT_EQ(SystemKeyboard::Find({folder.path()}), folder.path() + QStringLiteral("/florence"));
}
