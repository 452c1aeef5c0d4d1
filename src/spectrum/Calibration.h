#pragma once

#include "core/AuditAction.h"
#include "instrument/McaProtocol.h"
#include "spectrum/PlotMath.h"

#include <QString>

#include <functional>

struct Services;
class McaLink;
class ServiceView;

// The automatic calibration of the service screen ("Kalibrace", lvButtons_H1(14)): the MCA counts
// the Cs-137 check source and sets its gain itself so that the 661.59 keV line falls on
// PeakCentre. The program starts it with "CSZ", polls "GSZ" once a second (each answer refreshes
// the "Informace" window), reads the final spectrum, tells the outcome and, on success, reads the
// new settings back with "GN;HW". "Stop" of the service screen ends it through "CSP".
class Calibration {
public:
    static constexpr double PollPauseSeconds = 1.0;

    // The prompt's texts, CR LF line ends (the start prompt keeps its lone CR).
    static const QString StartText;
    static QString OutcomeText(const QString& calibResult); // "0", "1", "2"; others: unknown
    static const QString UnknownOutcomeText;

    // drawPlot draws ShownSpectrum with the service screen's window and returns what it drew.
    Calibration(Services& services, McaLink& link, ServiceView& view,
                std::function<PlotMath::PlotFrame()> drawPlot);

    void Calibrate();
    // Where the outcome of a calibration is recorded (the audit trail).
    void setAudit(AuditHook audit) { audit_ = std::move(audit); }
    // True from the worker's "START" to the end of the result prompt.
    bool Running() const { return running_; }

private:
    void LockForPolling(bool locked);
    // "GSZ": true when answered; a status in the reply becomes the calibration's status.
    bool PollStatus();
    // The final status, spectrum and outcome; true when the outcome was read.
    bool Finish(QString& text);

    Services& services_;
    McaLink& link_;
    ServiceView& view_;
    std::function<PlotMath::PlotFrame()> drawPlot_;
    AuditHook audit_;
    bool running_ = false;
    McaProtocol::CalibrationStatus status_; // as the MCA reported it last ("?" before)
};
