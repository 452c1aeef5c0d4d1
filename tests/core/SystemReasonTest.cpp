/*
 * Tests that system error reasons come out in Czech, whether given as an errno number to
 * SystemReasonText, as the system's own message text to CzechReason, or as a Qt file error string.
 */
#include "core/SystemReason.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>

TEST(SystemReason, CommonReasonsAreCzechWhetherGivenAsNumberOrAsTheSystemsText) {
    const struct {
        int errnoValue;
        const char* czech;
    } cases[] = {
        {ENOSPC, "na disku není volné místo"}, {EACCES, "chybí oprávnění"},
        {EROFS, "disk je jen pro čtení"},      {ENOENT, "soubor nebo složka neexistuje"},
        {EISDIR, "je to složka, ne soubor"},   {ENOTTY, "operace není pro toto zařízení vhodná"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.czech);
        EXPECT_EQ(SystemReasonText(c.errnoValue), QString::fromUtf8(c.czech));
        // std::strerror gives the system's text in the process locale. CzechReason must map that
        // text back to the same Czech wording the number gives.
        EXPECT_EQ(CzechReason(QString::fromLocal8Bit(std::strerror(c.errnoValue))),
                  QString::fromUtf8(c.czech));
    }
}

TEST(SystemReason, UnknownReasonsNeverReachTheWorkerInEnglish) {
    EXPECT_EQ(CzechReason(QStringLiteral("Unknown error")), QStringLiteral("neznámá chyba"));
    EXPECT_EQ(CzechReason(QString()), QStringLiteral("neznámá chyba"));
    EXPECT_EQ(SystemReasonText(0), QStringLiteral("neznámá chyba"));
    // ENOLINK has no Czech wording, so it falls back to a text carrying the number. Its strerror
    // text reaches that same fallback through CzechReason.
    EXPECT_EQ(SystemReasonText(ENOLINK), QStringLiteral("systémová chyba č. %1").arg(ENOLINK));
    EXPECT_EQ(CzechReason(QString::fromLocal8Bit(std::strerror(ENOLINK))),
              QStringLiteral("systémová chyba č. %1").arg(ENOLINK));
    // A text that is not one of the system's reasons is kept: it may already be Czech.
    EXPECT_EQ(CzechReason(QStringLiteral("soubor není otevřen")),
              QStringLiteral("soubor není otevřen"));
}

TEST(SystemReason, QtsOwnFileErrorsComeOutCzech) {
    QTemporaryDir folder;
    QFile missing(folder.filePath(QStringLiteral("chybi/soubor.txt")));
    ASSERT_FALSE(missing.open(QIODevice::ReadOnly));
    EXPECT_EQ(CzechReason(missing.errorString()), QStringLiteral("soubor nebo složka neexistuje"));
    // Opening a folder for writing fails, and Qt's errorString for it must map to the folder
    // reason.
    QFile folderAsFile(folder.path());
    ASSERT_FALSE(folderAsFile.open(QIODevice::WriteOnly));
    EXPECT_EQ(CzechReason(folderAsFile.errorString()), QStringLiteral("je to složka, ne soubor"));
}
