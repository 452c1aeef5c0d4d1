#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <cstdint>
#include <optional>
#include <vector>

// The detector's checks with a check source, as Results.mdb keeps them for inspectors: the table
// Kontrola (one row per check: kind, time, user, values, verdicts, the tolerances judged by) and
// Kontrola_Spektrum (the counts each check was computed from, 1024 channels as a little-endian
// 32-bit blob like the results' Spektrum). A value that was not measured, and a verdict that
// could not be given, are NULL.

enum class CheckKind { Daily, ChiSquare };
// A check's verdict on one criterion, and on the whole check.
enum class CheckVerdict { NotJudged, Pass, Fail };

// One count of a check: what lay on the detector, its times, the window and its counts, the
// spectrum (channels 0..1024, index 0 unused; empty when none was read).
struct CheckCount {
    enum class Kind { Background, Source, Repeat };
    Kind kind = Kind::Source;
    int number = 1; // its number among the counts of its kind
    float realTime = 0;
    float liveTime = 0;
    int firstChannel = 1; // the window as counted (first > last: none)
    int lastChannel = 0;
    int32_t windowCounts = 0;
    std::vector<int32_t> spectrum;
    bool operator==(const CheckCount&) const = default;
};

struct CheckRow {
    int64_t id = 0; // given by the table when stored
    CheckKind kind = CheckKind::Daily;
    QDateTime time;
    QString user;
    QString source;     // the check source's identification as the reference names it
    int peakCentre = 0; // the calibration's PeakCentre at the time
    int firstChannel = 1;
    int lastChannel = 0;
    std::optional<double> peakChannel; // the photopeak's centroid
    std::optional<double> peakEnergy;  // keV
    std::optional<double> fwhmKev;
    std::optional<double> fwhmPercent;
    std::optional<double> netRate;        // s-1 in the window, background subtracted
    std::optional<double> backgroundRate; // s-1 in the window
    std::optional<double> expectedRate;   // the reference rate decayed to the check's time
    std::optional<double> rateDeviation;  // % of the expected rate
    std::optional<double> chiSquare;
    std::optional<double> chiSquareLow;
    std::optional<double> chiSquareHigh;
    int countNumber = 0; // counts of the chi-square test
    CheckVerdict peakVerdict = CheckVerdict::NotJudged;
    CheckVerdict fwhmVerdict = CheckVerdict::NotJudged;
    CheckVerdict rateVerdict = CheckVerdict::NotJudged;
    CheckVerdict backgroundVerdict = CheckVerdict::NotJudged;
    CheckVerdict chiSquareVerdict = CheckVerdict::NotJudged;
    CheckVerdict overall = CheckVerdict::NotJudged;
    QString limits; // the tolerances and the reference it was judged by (compact JSON)
    bool operator==(const CheckRow&) const = default;
};

// What a kit measurement knew of the day's daily check, kept with its result (table
// Vysledek_Kontrola): whether the check passed, failed (or could not be judged) or was missing,
// which check it was, and whether the worker was asked and chose to measure all the same.
struct ResultCheck {
    enum class Status { Passed, Failed, Missing };
    Status status = Status::Missing;
    std::optional<int64_t> checkId;
    bool goneOn = false; // asked whether to measure without a passed check, the worker went on
    bool passed() const { return status == Status::Passed; }
    bool operator==(const ResultCheck&) const = default;
};

namespace CheckTable {

// The tables and their indexes (start-up upgrade of Results.mdb, on its open connection).
QString CreateStatement();
QString IndexStatement();
QString CountsCreateStatement();
QString CountsIndexStatement();

// The result's check, keyed by the result's ID and time of measurement (an ID may be given again
// after a deletion; the time tells the two results apart).
QString ResultCheckCreateStatement();
// The status as the column Stav holds it: "vyhovela", "nevyhovela", "chybi".
QString StatusText(ResultCheck::Status status);
// The columns of Vysledek_Kontrola and a result's values for them (the trail and the outbox
// carry them under these names).
QStringList ResultCheckColumns();
QVariantList ResultCheckValues(int32_t resultId, const QString& measured, const ResultCheck& check);
// Inside the caller's write transaction, with the result's row.
bool InsertResultCheck(const QSqlDatabase& db, int32_t resultId, const QString& measured,
                       const ResultCheck& check, QString* engineError);
// The check kept with a result; nothing inside when none was kept (a result stored before, or
// without a check gate), nothing at all when the table cannot be read.
std::optional<std::optional<ResultCheck>> LoadResultCheck(const QSqlDatabase& db, int32_t resultId,
                                                          const QString& measured,
                                                          QString* engineError);

// The kind as the column Druh holds it: "denni", "chi2".
QString KindText(CheckKind kind);
// A verdict as the columns hold it: 1 passed, 0 failed, nothing (NULL) not judged.
std::optional<int> VerdictNumber(CheckVerdict verdict);

// The columns of Kontrola after its ID, and a row's values for them in the same order (a value
// that was not measured, or a verdict not given, is a NULL).
QStringList Columns();
QVariantList Values(const CheckRow& row);

// Inside the caller's write transaction: the row and its counts; the new row's ID.
std::optional<int64_t> Insert(const QSqlDatabase& db, const CheckRow& row,
                              const std::vector<CheckCount>& counts, QString* engineError);

// The checks from `from` (inclusive) to `to` (exclusive), oldest first; all kinds, or one.
std::optional<std::vector<CheckRow>> Between(const QSqlDatabase& db, const QDateTime& from,
                                             const QDateTime& to, std::optional<CheckKind> kind,
                                             QString* engineError);
// The counts of a check in their order.
std::optional<std::vector<CheckCount>> Counts(const QSqlDatabase& db, int64_t checkId,
                                              QString* engineError);

} // namespace CheckTable
