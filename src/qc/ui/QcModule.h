#pragma once

#include "qc/DetectorChecks.h"
#include "qc/QcView.h"

#include <QObject>

#include <array>
#include <memory>

class Database;
class MainScreen;
class McaCommands;
class QPushButton;
class ServicePanel;
class TrendScreen;
struct Services;

// The detector's checks wired into the service panel Graf_P: the buttons "Trend kontrol",
// "Denní kontrola" (beside "Kalibrace"), "Test chí-kvadrát" and "Nastavit referenci" in the free
// column left of the panel's buttons, the trend screen over the panel, the outcome window; the
// flow is DetectorChecks'. Its owner keeps it alive as long as the window can be clicked.
class QcModule final : public QObject, public QcView {
    Q_OBJECT
public:
    QcModule(MainScreen& window, Services& services, McaCommands& mca, Database& data2,
             ServicePanel& service, DetectorChecks::RightsGate mayUse);
    ~QcModule() override;

    DetectorChecks& checks() { return *checks_; }
    TrendScreen* trendScreen() const { return trend_; }
    // Tests: called with the outcome window once it is shown, before it waits for "Ok".
    void setOutcomeShown(std::function<void(QWidget&)> shown) { outcomeShown_ = std::move(shown); }

    // QcView
    void SetLocked(bool locked) override;
    void ShowReading(const PlotMath::PlotFrame& frame, const QString& timeText,
                     const QString& countsText) override;
    void ShowOutcome(const CheckRow& row, const QStringList& problems) override;
    void ShowTrend(const TrendData& data) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    MainScreen& window_;
    Services& services_;
    ServicePanel& service_;
    std::unique_ptr<DetectorChecks> checks_;
    std::array<QPushButton*, 4> buttons_{};
    TrendScreen* trend_ = nullptr; // owned by the panel
    std::function<void(QWidget&)> outcomeShown_;
};
