#include "QtPrint.h"
#include "TestServices.h"

#include "archivesync/ArchiveConfig.h"
#include "archivesync/ArchiveSync.h"

#include <gtest/gtest.h>

namespace {

struct ConfigCase {
    const char* name;
    QStringList lines;
    const char* problem; // empty: valid
};

TEST(ArchiveConfigTest, ReadsTheServerAndTheStationAndNamesWhatIsWrong) {
    const QString server = QStringLiteral("host=archiv dbname=tavorin user=stanice1");
    const std::vector<ConfigCase> cases = {
        {"valid with comments and blank lines",
         {"; archiv", "", " server = " + server, "pracoviste=Radiofarmacie 1"},
         ""},
        {"a URI", {"server=postgresql://stanice1@archiv/tavorin", "pracoviste=A"}, ""},
        {"keys in any case", {"SERVER=" + server, "Pracoviste=A"}, ""},
        {"no server", {"pracoviste=A"}, "chybí řádek server="},
        {"empty server", {"server=", "pracoviste=A"}, "chybí řádek server="},
        {"no station", {"server=" + server}, "chybí řádek pracoviste="},
        {"a line without =", {"server=" + server, "pracoviste=A", "heslo"}, "řádek 3 nemá tvar"},
        {"an unknown key", {"server=" + server, "pracovste=A"}, "neznámý klíč „pracovste“"},
        {"a key twice", {"server=" + server, "pracoviste=A", "pracoviste=B"}, "dvakrát"},
        {"a password", {"server=" + server + " password=tajne", "pracoviste=A"}, "heslo"},
        {"a password in the URI",
         {"server=postgresql://stanice1:tajne@archiv/tavorin", "pracoviste=A"},
         "heslo"},
        {"a broken connection string", {"server=host='archiv", "pracoviste=A"}, "nelze přečíst"},
        {"an unknown libpq key", {"server=hots=archiv", "pracoviste=A"}, "nelze přečíst"},
        {"a long station name",
         {"server=" + server, "pracoviste=" + QString(65, u'x')},
         "delší než 64"},
        {"a control character", {"server=" + server, "pracoviste=A\tB"}, "netisknutelný"},
    };
    for (const ConfigCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ArchiveConfig config = ArchiveConfig::Parse(c.lines);
        if (*c.problem == 0) {
            EXPECT_EQ(config.state, ArchiveConfig::State::Valid) << config.problem.toStdString();
            EXPECT_FALSE(config.server.isEmpty());
            EXPECT_FALSE(config.station.isEmpty());
        } else {
            EXPECT_EQ(config.state, ArchiveConfig::State::Damaged);
            EXPECT_TRUE(config.problem.contains(QString::fromUtf8(c.problem)))
                << config.problem.toStdString();
        }
    }
}

TEST(ArchiveConfigTest, FileIsWindows1250AndItsAbsenceMeansNoArchive) {
    TestFolder folder;
    EXPECT_EQ(ArchiveConfig::Read(folder.folder.path()).state, ArchiveConfig::State::Absent);

    folder.writeFile(QStringLiteral("ARCHIV.CFG"),
                     {QStringLiteral("server=host=archiv dbname=tavorin"),
                      QStringLiteral("pracoviste=Oddělení nukleární medicíny")});
    const ArchiveConfig config = ArchiveConfig::Read(folder.folder.path());
    ASSERT_EQ(config.state, ArchiveConfig::State::Valid) << config.problem.toStdString();
    EXPECT_EQ(config.station, QStringLiteral("Oddělení nukleární medicíny"));

    // A folder of that name is no configuration: damaged, and said so naming the file.
    TestFolder other;
    ASSERT_TRUE(QDir(other.folder.path()).mkdir(QStringLiteral("ARCHIV.CFG")));
    const ArchiveConfig folderConfig = ArchiveConfig::Read(other.folder.path());
    EXPECT_EQ(folderConfig.state, ArchiveConfig::State::Damaged);
    EXPECT_TRUE(folderConfig.Message(other.folder.path()).contains(QStringLiteral("ARCHIV.CFG")));
    EXPECT_TRUE(folderConfig.Message(other.folder.path())
                    .contains(QStringLiteral("Program pracuje bez archivu")));
}

TEST(ArchiveConfigTest, StatusLineCountsEntriesInCzech) {
    EXPECT_EQ(ArchiveSync::Entries(0), QStringLiteral("0 záznamů"));
    EXPECT_EQ(ArchiveSync::Entries(1), QStringLiteral("1 záznam"));
    EXPECT_EQ(ArchiveSync::Entries(2), QStringLiteral("2 záznamy"));
    EXPECT_EQ(ArchiveSync::Entries(4), QStringLiteral("4 záznamy"));
    EXPECT_EQ(ArchiveSync::Entries(5), QStringLiteral("5 záznamů"));
    EXPECT_EQ(ArchiveSync::StateText(ArchiveSync::State::Unreachable, 3,
                                     QStringLiteral("server neodpověděl včas")),
              QStringLiteral("Archiv výsledků nedostupný (server neodpověděl včas), čeká 3 "
                             "záznamy."));
    EXPECT_EQ(ArchiveSync::StateText(ArchiveSync::State::Unreachable, 1,
                                     QStringLiteral("connection to server at \"x\" failed: "
                                                    "Connection refused")),
              QStringLiteral("Archiv výsledků nedostupný (server nelze zastihnout), čeká 1 "
                             "záznam."));
}

} // namespace
