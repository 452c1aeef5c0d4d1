#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// One count that went into a stored result: its final spectrum (or the last one read, when the
// count was stopped) with everything its rate was computed from.
struct StoredCount {
    enum class Kind { Background, Fraction };
    Kind kind = Kind::Fraction;
    int number = 0;        // the count's number in its background series, or the part's number
    QString part;          // the rate column the fraction fills ("Spod_1" ...); empty: background
    bool used = true;      // its rate entered the stored row (a background count: the series)
    bool completed = true; // the count completed (the last of a series decides its background)
    float realTime = 0;
    float liveTime = 0;
    int firstChannel = 1; // the window's channels as counted (first > last: none)
    int lastChannel = 0;
    int32_t windowCounts = 0;
    float backgroundRate = 0; // subtracted from a fraction's rate; 0 for a background count
    bool demo = false;        // counted by the demonstration build (its background is scaled)
    // Kept since the spectra leave the program in open formats; unknown for older counts.
    QDateTime started;                   // when the MCA started the count
    std::optional<double> kevPerChannel; // the energy calibration the window was counted with
    int mca = 0;                         // 1 or 2; 0 unknown
    std::vector<int32_t> spectrum; // channels 0..1024, index 0 unused; empty when none was read
    // What was found damaged in the stored row, in the worker's words; empty for a sound row.
    // A damaged value is never used: it reads as none (window 1..0, no spectrum, 0).
    QStringList damage;
};

// The table Spektrum of Results.mdb: the counts of every result stored since it exists, keyed
// by the result's ID, 1024 channels as a little-endian 32-bit blob.
namespace StoredSpectra {

inline constexpr int Channels = 1024;

QString CreateStatement();
QString IndexStatement();
// The columns added later (start, calibration, MCA), each run at every start; one that exists
// already fails and is skipped.
QStringList UpgradeStatements();

QByteArray Pack(std::span<const int32_t> spectrum);  // channels 1..1024 of a 0-based array
std::vector<int32_t> Unpack(const QByteArray& blob); // 0..1024, index 0 unused

// Inside the caller's write transaction, right after the result's row: the counts of the result
// (earlier counts with its ID, left by a result deleted outside this program, are removed first).
// Refused when any other row of Result carries the ID.
bool Insert(const QSqlDatabase& db, int32_t resultId, const std::vector<StoredCount>& counts,
            QString* engineError);
// The counts of a result that no other row of Result carries (an ID shared by two rows keeps
// them); inside the caller's transaction. The number removed, or -1 on failure.
int RemoveOrphaned(const QSqlDatabase& db, int32_t resultId, QString* engineError);
// At most this many counts are read for one result (a measurement stores a dozen at most).
inline constexpr int MaxCounts = 100;

// The columns of a count in the order CountFromValues takes them: Druh, Cislo, Frakce, Pouzito,
// Dokonceno, Real_Cas, Live_Cas, Kanal_Od, Kanal_Do, Impulzy, Pozadi, Demo, Data, Zacatek,
// KeV_Kanal, MCA.
const QStringList& LoadedColumns();
// One count from its stored values (typed as SQLite gives them: integers as qlonglong, reals as
// double, the blob as QByteArray, texts as QString, a null as a null QVariant), held to what the
// program stores as Load does; wherever the row was kept (this station's file, the shared
// archive).
StoredCount CountFromValues(const QVariantList& values);
// The counts of a result from its rows in their order, as Load reads them: at most MaxCounts, the
// last of them saying so when the result has more.
std::vector<StoredCount> CountsFromValues(const std::vector<QVariantList>& rows);

// The counts of a result in their order; empty for a result stored without them. Every value is
// held to what the program stores (channels 1..1024, a window whose ends are in order, finite
// times, a blob of exactly 1024 channels); anything else is named in the count's damage.
std::optional<std::vector<StoredCount>> Load(const QSqlDatabase& db, int32_t resultId,
                                             QString* engineError);

} // namespace StoredSpectra
