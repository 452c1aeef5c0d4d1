/*
 * Tests the program's own file dialog, its yes/no question and the Czech translation of Qt's
 * texts. The fixture fills a temporary O_DATA folder with a subfolder and three empty files. The
 * tests either build FileDialog directly or go through WidgetDialogs, whose calls block while the
 * dialog runs. WhenShown queues a zero-delay timer that acts on the active modal dialog from
 * inside that loop. The checks cover finger-sized buttons, Czech captions, filtering of the list,
 * typing with the on-screen KeyPad, moving between folders and the path returned.
 */
#include "TouchSize.h"

#include "core/AppState.h"
#include "core/OnScreenKeys.h"
#include "shell/ui/FileDialog.h"
#include "shell/ui/KeyPad.h"
#include "shell/ui/MessageDialog.h"
#include "shell/ui/WidgetDialogs.h"
#include "ui/QtTranslation.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Runs the check on the modal dialog once it is shown.
void WhenShown(std::function<void(QWidget*)> check) {
    // The zero-delay timer fires once the event loop runs, which here is the modal loop of the
    // call that follows. A failed assertion returns only from this lambda.
    QTimer::singleShot(0, [check = std::move(check)] {
        QWidget* dialog = QApplication::activeModalWidget();
        // The check runs against whatever modal widget is active at that moment.
        ASSERT_NE(dialog, nullptr);
        check(dialog);
    });
}

class FileDialogTest : public ::testing::Test {
protected:
    FileDialogTest() {
        QDir(folder.path()).mkdir(QStringLiteral("O_DATA"));
        QDir(data()).mkdir(QStringLiteral("starsi"));
        // Three empty files. poznamky.txt should not pass the CSV filter.
        for (const char* name : {"D_Tc-99m_0503241407.CSV", "b.csv", "poznamky.txt"}) {
            QFile file(QDir(data()).filePath(QString::fromLatin1(name)));
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        }
        request.title = QStringLiteral("Uložení dat do souboru");
        request.folder = data();
        request.filter = QStringLiteral("CSV Files (*.CSV *.csv)");
        // The proposed name carries no extension.
        request.proposedName = QStringLiteral("D_Tc-99m_1312261000");
    }
    QString data() const { return folder.filePath(QStringLiteral("O_DATA")); }
    static QStringList Entries(QListWidget* list) {
        QStringList names;
        for (int i = 0; i < list->count(); ++i)
            names << list->item(i)->text();
        return names;
    }

    // The folder and everything in it are removed when the fixture is destroyed.
    QTemporaryDir folder;
    FileRequest request;
};

// Saving: the title strip, the folder, its folders and the files the filter lets through, the
// proposed name typed on with the dialog's own keys; every button a finger's size, every word
// Czech.
TEST_F(FileDialogTest, SavingProposesTheNameInOData) {
    FileDialog dialog(FileDialog::Mode::Save, request);
    // Sizes are checked after layout, so the dialog must fit within 800 by 600.
    dialog.adjustSize();
    EXPECT_LE(dialog.height(), 600);
    EXPECT_LE(dialog.width(), 800);
    EXPECT_EQ(dialog.title()->objectName(), QStringLiteral("Label6"));
    EXPECT_EQ(dialog.title()->text(), QStringLiteral("Uložení dat do souboru"));
    EXPECT_TRUE(dialog.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(dialog.folder(), QDir(data()).absolutePath());
    // poznamky.txt is filtered out. The folder comes first, then the files without regard to case,
    // so "b.csv" comes before "D_...".
    EXPECT_EQ(Entries(dialog.list()), QStringList({"starsi", "b.csv", "D_Tc-99m_0503241407.CSV"}));
    EXPECT_EQ(dialog.nameField()->text(), QStringLiteral("D_Tc-99m_1312261000"));
    EXPECT_TRUE(dialog.findChild<QLabel*>(QStringLiteral("LabelFilter"))->text() == request.filter);
    ExpectTouchScrolling(dialog.list());
    for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
        SCOPED_TRACE(button->objectName().toStdString());
        EXPECT_GE(button->height(), 40);
        EXPECT_GE(button->width(), 40);
    }
    EXPECT_EQ(dialog.acceptButton()->text(), QStringLiteral("Uložit"));
    EXPECT_EQ(dialog.cancelButton()->text(), QStringLiteral("Storno"));
    // None of the listed English words may appear in any label.
    for (QLabel* label : dialog.findChildren<QLabel*>())
        for (const char* english : {"Look in", "File name", "Cancel", "Save", "Open"})
            EXPECT_FALSE(label->text().contains(QString::fromLatin1(english)));

    // Back twice, then "A" and the Czech "č" of the key 4: the name follows the keys.
    KeyPad* keys = dialog.keyPad();
    ASSERT_TRUE(keys);
    // The keys take no focus, so the name field keeps it while they are used.
    EXPECT_EQ(keys->key(OnScreenKeys::Back)->focusPolicy(), Qt::NoFocus);
    // The keys act on a mouse press. Two Backs drop the trailing "00" of the proposed name.
    for (int i = 0; i < 2; ++i)
        QTest::mousePress(keys->key(OnScreenKeys::Back), Qt::LeftButton);
    QTest::mousePress(keys->key('A'), Qt::LeftButton);
    QTest::mouseClick(keys->key(OnScreenKeys::Lang), Qt::LeftButton);
    QTest::mousePress(keys->key('4'), Qt::LeftButton);
    // Traced through the presses: "…1000" loses "00" to the two Backs, key A adds "a", and after
    // Lang key 4 adds "č".
    EXPECT_EQ(dialog.nameField()->text(), QStringLiteral("D_Tc-99m_13122610ač"));

    // A file of the list takes its name; a folder opens, "Nahoru" comes back.
    dialog.list()->setCurrentRow(1);
    emit dialog.list()->itemClicked(dialog.list()->item(1));
    EXPECT_EQ(dialog.nameField()->text(), QStringLiteral("b.csv"));
    // Row 0 is the folder "starsi", and clicking it opens that folder.
    emit dialog.list()->itemClicked(dialog.list()->item(0));
    EXPECT_EQ(dialog.folder(), QDir(data()).absoluteFilePath(QStringLiteral("starsi")));
    QTest::mouseClick(dialog.upButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.folder(), QDir(data()).absolutePath());

    dialog.nameField()->setText(QStringLiteral("novy"));
    // The returned path is the current folder plus the name exactly as typed, with no extension
    // added.
    QTest::mouseClick(dialog.acceptButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.selectedPath(), QDir(data()).filePath(QStringLiteral("novy")));
}

// Through the program's dialogs: "Storno" gives no path; opening needs a file that exists; a
// name with a folder in it is refused with a message of the program's own.
TEST_F(FileDialogTest, OpeningAndCancellingThroughTheProgramsDialogs) {
    WidgetDialogs dialogs;
    // Storno makes SaveFileName return an empty string.
    WhenShown([](QWidget* d) {
        auto* dialog = qobject_cast<FileDialog*>(d);
        ASSERT_TRUE(dialog);
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    });
    EXPECT_EQ(dialogs.SaveFileName(request), QString());

    request.title = QStringLiteral("Načtení naměřených dat");
    request.proposedName.clear();
    WhenShown([this](QWidget* d) {
        auto* dialog = qobject_cast<FileDialog*>(d);
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->acceptButton()->text(), QStringLiteral("Otevřít"));
        // The open dialog shows no KeyPad.
        EXPECT_EQ(dialog->keyPad(), nullptr);
        dialog->nameField()->setText(QStringLiteral("../x"));
        // Queued before the accept click, so it runs inside the message box's own modal loop.
        WhenShown([](QWidget* message) {
            EXPECT_EQ(message->objectName(), QStringLiteral("MessageBox"));
            EXPECT_TRUE(message->findChild<QLabel*>(QStringLiteral("Label1"))
                            ->text()
                            .contains(QStringLiteral("nesmí obsahovat")));
            QTest::mouseClick(message->findChild<QPushButton*>(QStringLiteral("tla1")),
                              Qt::LeftButton);
        });
        QTest::mouseClick(dialog->acceptButton(), Qt::LeftButton);
        // The refused name leaves the dialog open.
        EXPECT_TRUE(dialog->isVisible());
        // Row 2 is the CSV file, and a double-click accepts it as the opened path.
        emit dialog->list()->itemDoubleClicked(dialog->list()->item(2));
    });
    EXPECT_EQ(dialogs.OpenFileName(request),
              QDir(data()).filePath(QStringLiteral("D_Tc-99m_0503241407.CSV")));
}

// Every question is the program's own dialog with its title strip and two buttons of a finger's
// size: "Ano" answers yes, "Ne" no.
TEST(QuestionDialog, AskYesNoIsTheProgramsOwnDialogWithItsTitleStrip) {
    WidgetDialogs dialogs;
    // tla1 is "Ano" and tla2 is "Ne". The loop answers once with each button.
    for (const char* answer : {"tla1", "tla2"}) {
        WhenShown([answer](QWidget* d) {
            EXPECT_EQ(d->objectName(), QStringLiteral("MessageBox"));
            EXPECT_TRUE(d->windowFlags() & Qt::FramelessWindowHint);
            EXPECT_EQ(d->findChild<QLabel*>(QStringLiteral("Label6"))->text(),
                      QStringLiteral("Pozor ..."));
            EXPECT_EQ(d->findChild<QLabel*>(QStringLiteral("Label1"))->text(),
                      QStringLiteral("Tabulka obsahuje data. Chcete je vymazat ?"));
            auto* yes = d->findChild<QPushButton*>(QStringLiteral("tla1"));
            auto* no = d->findChild<QPushButton*>(QStringLiteral("tla2"));
            ASSERT_TRUE(yes && no);
            EXPECT_EQ(yes->text(), QStringLiteral("Ano"));
            EXPECT_EQ(no->text(), QStringLiteral("Ne"));
            EXPECT_GE(no->height(), 40);
            EXPECT_GE(no->width(), 120);
            QTest::mouseClick(d->findChild<QPushButton*>(QString::fromLatin1(answer)),
                              Qt::LeftButton);
        });
        // AskYesNo returns true only when tla1 was clicked.
        EXPECT_EQ(dialogs.AskYesNo(QStringLiteral("Pozor ..."),
                                   QStringLiteral("Tabulka obsahuje data. Chcete je vymazat ?")),
                  QByteArray(answer) == "tla1");
    }
}

// Qt's own texts that remain (a text field's context menu, stock buttons) come in Czech.
TEST(QtTranslation, QtsOwnTextsAreCzech) {
    // InstallCzech returns false when Qt's Czech translation file is not found.
    ASSERT_TRUE(QtTranslation::InstallCzech(*QCoreApplication::instance()))
        << "qtbase_cs.qm of qt6-translations-l10n is needed (scripts/deps.sh)";
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Zrušit"));
    EXPECT_EQ(QCoreApplication::translate("QLineEdit", "Select All"), QStringLiteral("Vybrat vše"));
}

} // namespace
