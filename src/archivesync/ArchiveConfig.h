#pragma once

#include <QString>
#include <QStringList>

// ARCHIV.CFG in the program folder: whether this station delivers its records to the shared
// results archive, and where. Windows-1250, CR LF, one key=value a line, ';' starts a comment:
//
//   server=host=archiv.nemocnice.cz dbname=tavorin user=stanice1 sslmode=verify-full
//          sslrootcert=/etc/ssl/certs/nemocnice-ca.pem passfile=/home/tavorin/.pgpass
//   pracoviste=Radiofarmacie 1
//
// server= is a libpq connection string (key=value words or a postgresql:// URI) without the
// password, which comes only from libpq's password file; pracoviste= names the station, unique in
// the archive.
struct ArchiveConfig {
    static inline const QString FileName = QStringLiteral("ARCHIV.CFG");
    // The longest station name the archive takes.
    static constexpr int MaxStationLength = 64;

    enum class State { Absent, Damaged, Valid };
    State state = State::Absent;
    QString server;  // the connection string as written
    QString station; // pracoviste=
    QString problem; // for a damaged file: what is wrong, in Czech

    static ArchiveConfig Read(const QString& programFolder);
    static ArchiveConfig Parse(const QStringList& lines);
    // The message for a damaged file, naming it.
    QString Message(const QString& programFolder) const;
};
