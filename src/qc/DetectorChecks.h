#pragma once

#include "qc/CheckStore.h"
#include "qc/DailyCheck.h"
#include "qc/QcSettings.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

class Database;
class McaCommands;
class QcView;
struct Services;

// The detector's checks with the Cs-137 check source behind the buttons of the service screen:
// "Denní kontrola" (the room background with the source away, then the source, each counted on
// the acquisition cycle; computed, judged, stored with its spectra and its trail entry, shown),
// "Test chí-kvadrát" (N counts of the source), "Nastavit referenci" (the reference rate from
// today's check), "Trend kontrol" (the last 90 days) and the monthly report of its "Tisk".
// Widget-free: prompts come through Services::dialogs, the screens through QcView, every wait
// through the clock.
class DetectorChecks {
public:
    // The position of the rights character (uzivatel.txt) that each button needs: the checks
    // count like the calibration, the reference changes the instrument's settings like the
    // service screen.
    static constexpr int CalibrationRight = 4;
    static constexpr int ServiceRight = 3;
    // Whether the logged-in user holds the right at that position (the dispatcher's own gate).
    using RightsGate = std::function<bool(int position)>;

    DetectorChecks(Services& services, McaCommands& mca, Database& data2, QcView& view,
                   RightsGate mayUse);
    ~DetectorChecks();

    void RunDailyCheck();
    void RunChiSquareTest();
    void SetReference();
    void ShowTrend();
    // The month's report: printed on the default printer, or saved as PDF/A in TISK.
    void PrintMonthlyReport(int year, int month);

    bool running() const { return running_; }
    // Tests: the report never goes to the system's printer (as when none is set up).
    void setPdfOnly(bool pdfOnly) { pdfOnly_ = pdfOnly; }

    // The prompts' title.
    static const QString DailyTitle;
    static const QString ChiSquareTitle;

private:
    class CheckCountTarget;
    // One count of a check; nothing when it did not complete (said to the worker).
    std::optional<CheckCount> Count(CheckCount::Kind kind, int number, int seconds,
                                    const QString& title, const QString& what,
                                    const QcSettings& settings);
    bool Allowed(int position);
    // The worker is asked to put the source on (or take it away) and press START.
    bool AskToPlace(const QString& title, const QString& line);
    // Stores the check until it is stored or the worker gives it up; its ID.
    std::optional<int64_t> Store(const DailyCheck::Outcome& outcome,
                                 const std::vector<CheckCount>& counts);
    void Notice(const QString& title, const QString& text);

    Services& services_;
    McaCommands& mca_;
    Database& data2_;
    QcView& view_;
    RightsGate mayUse_;
    bool running_ = false;
    bool pdfOnly_ = false;
};
