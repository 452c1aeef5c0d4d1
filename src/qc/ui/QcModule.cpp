/*
 * Connects the detector checks to the service panel Graf_P and serves as their view. The
 * constructor creates DetectorChecks with this object as its QcView. It then adds four buttons
 * that each call one DetectorChecks method, and places a TrendScreen over the panel whose print
 * button calls PrintMonthlyReport. The QcView methods pass what DetectorChecks sends on to the
 * service panel, the main window's instrument switch, a modal CheckOutcomeDialog and the trend
 * screen.
 */
#include "qc/ui/QcModule.h"

#include "core/AppState.h"
#include "core/Clock.h"
#include "core/Services.h"
#include "qc/ui/CheckOutcomeDialog.h"
#include "qc/ui/TrendScreen.h"
#include "spectrum/ui/ServicePanel.h"
#include "ui/Buttons.h"
#include "ui/FormFrame.h"
#include "ui/MainScreen.h"

#include <QEvent>
#include <QFrame>
#include <QPushButton>
#include <QTimer>

namespace {

// The free column between the instrument fields' units and the panel's own buttons; each row
// beside the row of the panel's buttons ("Denní kontrola" beside "Kalibrace").
constexpr int ColumnLeft = 272;
constexpr int ColumnWidth = 122;

// Every command of the service panel and the tool bar, locked while a check counts.
constexpr Command Locked[] = {
    Command::Exit,           Command::ServiceMca,  Command::Help,
    Command::KitMeasurement, Command::Login,       Command::Results,
    Command::ControlStart,   Command::Calibration, Command::ControlStop,
    Command::SpectrumExport, Command::InfoHw,      Command::RepeatedMeasurement};

} // namespace

// DetectorChecks gets this object as its view while buttons_ and trend_ are still empty; the body
// below makes them.
QcModule::QcModule(MainScreen& window, Services& services, McaCommands& mca, Database& data2,
                   ServicePanel& service, DetectorChecks::RightsGate mayUse)
    : window_(window), services_(services), service_(service),
      checks_(std::make_unique<DetectorChecks>(services, mca, data2, *this, std::move(mayUse))) {
    QFrame* panel = window.panel(MainScreen::Panel::Graf_P);
    const struct {
        const char* name;
        const char* caption;
        const char* toolTip;
        int top;
        int height;
        void (DetectorChecks::*run)();
    } buttons[] = {
        {"cmdTrendKontrol", "Trend kontrol", "Trend denních kontrol detektoru za 90 dní", 8, 42,
         &DetectorChecks::ShowTrend},
        {"cmdDenniKontrola", "Denní kontrola", "Denní kontrola detektoru zářičem Cs-137", 56, 42,
         &DetectorChecks::RunDailyCheck},
        {"cmdChiKvadrat", "Test chí-kvadrát", "Test přesnosti počítání (chí-kvadrát)", 104, 42,
         &DetectorChecks::RunChiSquareTest},
        {"cmdReference", "Nastavit\nreferenci", "Referenční četnost zářiče z dnešní denní kontroly",
         150, 40, &DetectorChecks::SetReference},
    };
    // The loop runs over the four entries of buttons_, matching the table. Each click calls its
    // entry's member function on checks_.
    for (size_t i = 0; i < buttons_.size(); ++i) {
        const auto& b = buttons[i];
        QPushButton* button = Buttons::Make(
            panel, QString::fromLatin1(b.name), QString::fromUtf8(b.caption),
            QRect(ColumnLeft, b.top, ColumnWidth, b.height), QString::fromUtf8(b.toolTip));
        const auto run = b.run;
        connect(button, &QPushButton::clicked, this, [this, run] { (checks_.get()->*run)(); });
        buttons_[i] = button;
    }

    trend_ = new TrendScreen(panel);
    // The month chosen on the trend screen is the one the monthly report prints.
    trend_->onPrint = [this](int year, int month) { checks_->PrintMonthlyReport(year, month); };
    // The trend screen goes with the panel whenever another command hides it.
    panel->installEventFilter(this);
}

QcModule::~QcModule() = default;

bool QcModule::eventFilter(QObject* watched, QEvent* event) {
    // The panel is the trend screen's parent, so when the panel hides, the trend screen hides too.
    // The event is passed on unchanged.
    if (event->type() == QEvent::Hide && trend_ && watched == trend_->parent())
        trend_->hide();
    return QObject::eventFilter(watched, event);
}

void QcModule::SetLocked(bool locked) {
    // Unlocking enables every listed command, and ControlStop is then disabled again.
    for (Command command : Locked)
        service_.SetCommandEnabled(command, !locked);
    // Idle, the service panel's "Stop" has nothing to stop.
    if (!locked)
        service_.SetCommandEnabled(Command::ControlStop, false);
    // The instrument switch may be absent; then it is skipped.
    if (QPushButton* mca12 = window_.mcaSwitch())
        mca12->setEnabled(!locked);
    for (QPushButton* button : buttons_)
        button->setEnabled(!locked);
    trend_->SetLocked(locked);
}

void QcModule::ShowReading(const PlotMath::PlotFrame& frame, const QString& timeText,
                           const QString& countsText) {
    service_.DrawServicePlot(frame);
    service_.ShowCountLabels(timeText, countsText);
}

void QcModule::ShowOutcome(const CheckRow& row, const QStringList& problems) {
    CheckOutcomeDialog dialog(row, problems, window_.widget());
    FormFrame::CentreOver(&dialog, window_.widget());
    // The zero-delay timer fires once exec's event loop runs, so the test hook gets the dialog
    // already shown. Because it is tied to the dialog, it is dropped if the dialog is destroyed
    // first.
    if (outcomeShown_)
        QTimer::singleShot(0, &dialog, [this, &dialog] { outcomeShown_(dialog); });
    dialog.exec();
}

void QcModule::ShowTrend(const TrendData& data) {
    // The clock's current date sets the trend screen's latest month.
    trend_->Show(data, services_.clock.now().date());
}
