#pragma once

#include <QByteArray>
#include <QList>

#include <optional>
#include <vector>

// The shared results archive on PostgreSQL: its tables, its two roles and the statements a
// station delivers with. Every table is keyed by station (pracoviste), file (soubor: kit.mdb or
// Results.mdb) and the entry's local number in that file's outbox (zaznam):
//
//   pracoviste  the stations, each with the login role that delivers for it
//   zaznam      one row per delivered outbox entry, with its fingerprint (otisk) and when it came
//   audit       the stations' trail entries as the stations hold them (their hash chains)
//   vysledek    the stored results; spektrum their spectra (1024 channels, little-endian int32)
//   zruseni     a deletion at a station: the row stays in vysledek, this says who and when
//   vysledky    view: every result with zruseno / zrusil / zruseno_utc
//
// Stations (role tavorin_pracoviste) may only insert and read, and insert only for the station
// names their own login role registered; readers (tavorin_cteni) may only read. No station can
// change or remove what the archive holds.
namespace ArchiveSchema {

// 2: the spectra's start, calibration and MCA; the results list's index in its own order.
inline constexpr int Version = 2;
inline constexpr const char* StationRole = "tavorin_pracoviste";
inline constexpr const char* ReaderRole = "tavorin_cteni";

// Creates or upgrades the schema and the roles; safe to run again. Run by the archive's owner.
QList<QByteArray> InitStatements();

// The schema version of an archive: VersionQuery's answer (1 for an archive that has no number).
inline constexpr const char* VersionQuery = "SELECT max(verze) FROM verze_schematu";
int VersionOf(const std::vector<std::vector<std::optional<QByteArray>>>& answer);

// Statements a station prepares on each connection (name, text).
struct Prepared {
    QByteArray name;
    QByteArray sql;
};
// For an archive of this schema version: a station that is newer than its archive still
// delivers what the archive has columns for, until `init` upgrades it.
QList<Prepared> StationStatements(int archiveVersion = Version);

} // namespace ArchiveSchema
