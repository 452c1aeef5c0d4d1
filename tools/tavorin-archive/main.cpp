// tavorin-archive: creates or upgrades the shared results archive on PostgreSQL, checks every
// station's records in it and lists the stations.

#include "archivesync/ArchiveConnection.h"
#include "archivesync/ArchiveSchema.h"
#include "archivesync/ArchiveVerify.h"

#include <QCoreApplication>
#include <QTextStream>

namespace {

// Printed to stdout for --help and to stderr, with status 2, for any wrong command line.
const char* Usage =
    "Usage:\n"
    "  tavorin-archive init CONNINFO     create or upgrade the archive's tables and the roles\n"
    "                                    tavorin_pracoviste (stations) and tavorin_cteni "
    "(readers)\n"
    "  tavorin-archive verify CONNINFO   check every station's trail chains and records\n"
    "  tavorin-archive status CONNINFO   list the stations, their counts and last delivery\n"
    "\n"
    "CONNINFO is a libpq connection string (\"host=... dbname=... user=...\" or a postgresql://\n"
    "URI); init needs the archive's owner with the right to create roles. verify exits with 0\n"
    "when every chain is intact, 1 when one is broken, 2 when the archive cannot be read.\n";

// Milliseconds: 15 s to connect, and 5 minutes for each statement run here.
constexpr int ConnectTimeoutMs = 15000;
constexpr int StatementTimeoutMs = 300000;

// Runs every schema statement inside one transaction, so a failure at any of them rolls back the
// whole set and leaves the archive unchanged. Returns 0 after the commit and 2 on any error, with
// the server's message on stderr.
int Init(ArchiveConnection& connection, QTextStream& out, QTextStream& err) {
    QString error;
    if (!connection.exec("BEGIN", StatementTimeoutMs, &error)) {
        err << "tavorin-archive: " << error << "\n";
        return 2;
    }
    // One archive set up at a time.
    connection.exec("SELECT pg_advisory_xact_lock(7320260)", StatementTimeoutMs, nullptr);
    for (const QByteArray& statement : ArchiveSchema::InitStatements()) {
        if (!connection.exec(statement, StatementTimeoutMs, &error)) {
            err << "tavorin-archive: schéma nelze založit: " << error << "\n";
            // The error already printed is the one kept; a failed ROLLBACK adds nothing.
            connection.exec("ROLLBACK", StatementTimeoutMs, nullptr);
            return 2;
        }
    }
    if (!connection.exec("COMMIT", StatementTimeoutMs, &error)) {
        err << "tavorin-archive: " << error << "\n";
        return 2;
    }
    out << "Archiv je připraven (schéma verze " << ArchiveSchema::Version << ", role "
        << ArchiveSchema::StationRole << " a " << ArchiveSchema::ReaderRole << ").\n";
    return 0;
}

// Returns 2 when the archive cannot be read, 1 when any chain is broken or has faults, and 0
// otherwise, including for an empty archive. A chain whose records and hashes are intact but which
// has faults is reported as broken, without a record number.
int Verify(ArchiveConnection& connection, QTextStream& out, QTextStream& err) {
    QString error;
    const auto chains = ArchiveVerify::Verify(connection, &error);
    if (!chains) {
        err << "tavorin-archive: archiv nelze přečíst: " << error << "\n";
        return 2;
    }
    int status = 0;
    for (const ArchiveVerify::Chain& chain : *chains) {
        const QString name = chain.station + QStringLiteral(" / ") + chain.file;
        if (chain.intact && chain.faults.isEmpty()) {
            out << name << ": OK, " << chain.entries << " záznamů, " << chain.results
                << " výsledků, poslední otisk "
                << (chain.lastHash.isEmpty() ? QStringLiteral("-") : chain.lastHash) << "\n";
        } else if (!chain.intact) {
            out << name << ": PORUŠENO u záznamu č. " << chain.brokenAt << " (" << chain.reason
                << "), " << chain.entries << " záznamů\n";
        } else {
            out << name << ": PORUŠENO, " << chain.entries << " záznamů\n";
        }
        for (const QString& fault : chain.faults)
            out << "  " << fault << "\n";
        // Results stored before the audit trail existed are reported but do not change the exit
        // status.
        if (chain.resultsWithoutTrail > 0)
            out << "  " << chain.resultsWithoutTrail
                << " výsledků uložených před zavedením auditní stopy (nelze ověřit)\n";
        if (!chain.intact || !chain.faults.isEmpty())
            status = 1;
    }
    if (chains->empty())
        out << "Archiv je prázdný.\n";
    return status;
}

// Prints one tab-separated row per station after a header row. An empty lastDelivery is shown as
// "-". Returns 2 only when the archive cannot be read.
int Status(ArchiveConnection& connection, QTextStream& out, QTextStream& err) {
    QString error;
    const auto stations = ArchiveVerify::Status(connection, &error);
    if (!stations) {
        err << "tavorin-archive: archiv nelze přečíst: " << error << "\n";
        return 2;
    }
    out << "Pracoviště\tRole\tZáznamů\tVýsledků\tZrušených\tPoslední doručení\n";
    for (const ArchiveVerify::Station& station : *stations)
        out << station.name << '\t' << station.role << '\t' << station.entries << '\t'
            << station.results << '\t' << station.deleted << '\t'
            << (station.lastDelivery.isEmpty() ? QStringLiteral("-") : station.lastDelivery)
            << "\n";
    return 0;
}

} // namespace

// Needs exactly a command and a connection string. The connection is opened before dispatch, so
// each command fails with 2 when the archive cannot be reached.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    // mid(1) drops the program name.
    const QStringList arguments = app.arguments().mid(1);
    // --help is checked before the argument count, so it works on its own.
    if (!arguments.isEmpty() &&
        (arguments[0] == QLatin1String("--help") || arguments[0] == QLatin1String("-h"))) {
        out << Usage;
        return 0;
    }
    if (arguments.size() != 2) {
        err << Usage;
        return 2;
    }
    const QString& command = arguments[0];
    if (command != QLatin1String("init") && command != QLatin1String("verify") &&
        command != QLatin1String("status")) {
        err << Usage;
        return 2;
    }
    ArchiveConnection connection;
    QString error;
    if (!connection.open(arguments[1], ConnectTimeoutMs, &error)) {
        err << "tavorin-archive: k archivu se nelze připojit: " << error << "\n";
        return 2;
    }
    if (command == QLatin1String("init"))
        return Init(connection, out, err);
    if (command == QLatin1String("verify"))
        return Verify(connection, out, err);
    return Status(connection, out, err);
}
