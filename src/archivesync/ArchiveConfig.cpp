/*
 * Reads the archive settings file from the program folder and decides whether it is absent,
 * damaged or valid. Read deals with the file itself and Parse with its lines. Each check in Parse
 * returns a Damaged result at the first problem, so a config reaches Valid only after every check
 * passes. Otherwise its problem text is what Message puts before the user.
 */
#include "archivesync/ArchiveConfig.h"

#include "core/TextFile.h"

#include <QDir>
#include <QFileInfo>

#include <libpq-fe.h>

#include <memory>

namespace {

ArchiveConfig Damaged(const QString& problem) {
    // Only state and problem are set; server and station stay empty, so nothing half-read from a
    // damaged file can be used.
    ArchiveConfig config;
    config.state = ArchiveConfig::State::Damaged;
    config.problem = problem;
    return config;
}

// libpq's reading of the connection string: nothing when it is valid, else what is wrong.
QString ConnectionStringProblem(const QString& server) {
    char* message = nullptr;
    const QByteArray text = server.toUtf8();
    PQconninfoOption* options = PQconninfoParse(text.constData(), &message);
    const std::unique_ptr<PQconninfoOption, decltype(&PQconninfoFree)> owner(options,
                                                                             PQconninfoFree);
    if (!options) {
        const QString reason = message ? QString::fromUtf8(message).trimmed() : QString();
        PQfreemem(message);
        return QStringLiteral("připojovací řetězec server= nelze přečíst (%1)").arg(reason);
    }
    // The options array ends at an entry with a null keyword. A password keyword with an empty
    // value passes.
    for (PQconninfoOption* option = options; option->keyword; ++option) {
        if (qstrcmp(option->keyword, "password") == 0 && option->val && *option->val)
            return QStringLiteral("heslo do ARCHIV.CFG nepatří; uveďte je v souboru hesel "
                                  "(passfile= v řetězci server=)");
    }
    return {};
}

} // namespace

ArchiveConfig ArchiveConfig::Parse(const QStringList& lines) {
    ArchiveConfig config;
    bool haveServer = false;
    bool haveStation = false;
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        const qsizetype eq = line.indexOf(u'=');
        // eq is -1 when the line has no '=' and 0 when it starts with one; both count as damaged.
        // The reported line number is 1-based and counts comment and empty lines too.
        if (eq <= 0)
            return Damaged(QStringLiteral("řádek %1 nemá tvar klíč=hodnota").arg(i + 1));
        const QString key = line.left(eq).trimmed().toLower();
        // Only the first '=' splits the line, so server=host=a dbname=b gives key server and value
        // host=a dbname=b. Keys are compared without case.
        const QString value = line.mid(eq + 1).trimmed();
        bool* seen = nullptr;
        if (key == QLatin1String("server")) {
            seen = &haveServer;
            config.server = value;
        } else if (key == QLatin1String("pracoviste")) {
            seen = &haveStation;
            config.station = value;
        } else {
            return Damaged(QStringLiteral("neznámý klíč „%1“ na řádku %2")
                               .arg(line.left(eq).trimmed())
                               .arg(i + 1));
        }
        // A repeated key is damaged even when both values agree or the first one was empty.
        if (*seen)
            return Damaged(QStringLiteral("klíč %1= je uveden dvakrát").arg(key));
        *seen = true;
    }
    if (!haveServer || config.server.isEmpty())
        return Damaged(QStringLiteral("chybí řádek server= s připojením k archivu"));
    if (!haveStation || config.station.isEmpty())
        return Damaged(QStringLiteral("chybí řádek pracoviste= se jménem pracoviště"));
    // The length is counted in UTF-16 units of the QString.
    if (config.station.size() > MaxStationLength)
        return Damaged(
            QStringLiteral("jméno pracoviště je delší než %1 znaků").arg(MaxStationLength));
    for (const QChar c : config.station) {
        if (!c.isPrint())
            return Damaged(QStringLiteral("jméno pracoviště obsahuje netisknutelný znak"));
    }
    // The connection string is checked last, and its problem text is passed on unchanged.
    const QString problem = ConnectionStringProblem(config.server);
    if (!problem.isEmpty())
        return Damaged(problem);
    config.state = State::Valid;
    return config;
}

ArchiveConfig ArchiveConfig::Read(const QString& programFolder) {
    const QString path = programFolder + u'/' + FileName;
    const QFileInfo info(path);
    // A missing file gives the default Absent config. A dangling symbolic link does not exist for
    // QFileInfo but is still a link, so it goes on to be reported as not a regular file instead of
    // counting as absent.
    if (!info.exists() && !info.isSymLink())
        return {};
    if (!info.isFile())
        return Damaged(QStringLiteral("není to obyčejný soubor"));
    const TextFile::ReadResult read = TextFile::ReadLines(path);
    if (!read.ok)
        return Damaged(QStringLiteral("soubor nelze přečíst (%1)").arg(read.error));
    return Parse(read.lines);
}

QString ArchiveConfig::Message(const QString& programFolder) const {
    return QStringLiteral("Soubor %1 je poškozen: %2.\r\nProgram pracuje bez archivu výsledků; "
                          "výsledky se ukládají jen na tomto počítači. Opravte soubor a spusťte "
                          "program znovu.")
        .arg(QDir::toNativeSeparators(programFolder + u'/' + FileName), problem);
}
