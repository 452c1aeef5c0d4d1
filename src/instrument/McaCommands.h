#pragma once

#include "instrument/McaProtocol.h"

#include <QString>

#include <cstdint>
#include <optional>

// What one command brought back: whether its reply came, the exchange as the hardware log shows
// it, and what the reply said, parsed. A spectrum or a calibration status is there only when the
// reply held one.
struct McaReply {
    bool answered = false;
    QString lastCommandText; // the last keyword of the command table sent so far ("GA", "CST" ...)
    QString frame;           // the command as it went out
    QString replyText;       // "Ok" CR LF + the reply when it was complete, else what had come
    std::optional<McaProtocol::SpectrumRead> spectrum;               // GXT0, GXT1
    std::optional<McaProtocol::CalibrationStatus> calibrationStatus; // GSZ

    explicit operator bool() const { return answered; }
};

// The one way to talk to the MCA, as a count sees it: send a command of the command table ("CST",
// "GS", "GXT0", "GXT1", "CSP" ...) and get back its reply as a value. Whether the MCA counts
// (McaState) is kept in the instrument state. McaLink is the program's one; tests script their
// own.
//
// The demonstration build talks to a simulated instrument instead of an MCA, chosen once when
// the link is built. The few things that differ with it are asked here, of the instrument, so
// that no count loop knows which build runs.
class McaCommands {
public:
    virtual ~McaCommands() = default;

    // Answered when a complete reply arrived within the reply time (in the demonstration build:
    // when the demonstration instrument answered).
    virtual McaReply SendMcaCommand(const QString& name) = 0;

    // True when the spectra are simulated (a stored count keeps the mark).
    virtual bool SimulatedSpectra() const { return false; }
    // The mean rate of a background series is divided by this: the demonstration instrument's
    // spectra are scaled for samples, so its background comes out 100 times too high.
    virtual double BackgroundDivisor() const { return 1.0; }
    // The counts of the n-th measurement of a repeated series as the worker is shown them: an
    // MCA's as counted, the demonstration instrument's falling with the number.
    virtual int32_t RepeatedCounts(int32_t counts, int measurementNumber) const {
        (void)measurementNumber;
        return counts;
    }
    // False for an instrument without serial ports (the demonstration instrument): the exit has
    // no high voltage to switch off.
    virtual bool HasSerialPorts() const { return true; }

    // What the worker was asked to put on the detector for the counts that follow: a sample (a
    // kit measurement, the service screen), nothing (the room background of a check of the
    // detector) or the Cs-137 check source. An MCA counts whatever lies there; the demonstration
    // instrument replays a spectrum of its own for each.
    enum class OnDetector { Sample, Nothing, CheckSource };
    virtual void SetOnDetector(OnDetector what) { (void)what; }
};
