#pragma once

#include "instrument/McaCommands.h"
#include "instrument/McaProtocol.h"
#include "instrument/SerialPort.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

struct Services;
class DemoInstrument;

// The instrument link: the one way to talk to the MCA. Every exchange goes through
// SendMcaCommand, one at a time, and gives back its reply; it reads the settings (McaSettings)
// and keeps whether the MCA counts (McaState) in AppState. A link built with the demonstration
// instrument (the demonstration build) has it answer every command instead of the port.
class McaLink final : public McaCommands {
public:
    static inline const QString LineSettings = QStringLiteral("115200,n,8,1");

    McaLink(Services& services, SerialPortFactory portFactory);
    // With the demonstration instrument, which then answers instead of the MCA on the port.
    McaLink(Services& services, SerialPortFactory portFactory,
            std::unique_ptr<DemoInstrument> demo);
    ~McaLink();
    McaLink(const McaLink&) = delete;
    McaLink& operator=(const McaLink&) = delete;

    // Sends a keyword of the command table ("GA", "CST", "GXT0", ...) or a literal command text,
    // waits up to 3 s for the reply (letting events run) and returns it parsed. Answered when a
    // complete reply arrived (always in the demonstration build, but for a failed spectrum).
    // A command issued while another one waits for its reply is held back until that exchange
    // has ended.
    McaReply SendMcaCommand(const QString& name) override;
    bool SimulatedSpectra() const override;
    double BackgroundDivisor() const override;
    int32_t RepeatedCounts(int32_t counts, int measurementNumber) const override;
    bool HasSerialPorts() const override;
    void SetOnDetector(OnDetector what) override;

    // Reopens the port of ActiveMca and brings the MCA into the program's settings; failures go
    // to the status line.
    void ConnectMca();

    // The click of the MCA12 switch: access check, switch, warning prompt, ConnectMca.
    // setCaption receives "MCA-1" or "MCA-2" as soon as the switch changes.
    void SwitchMca(const std::function<void(const QString&)>& setCaption);
    static QString McaSwitchCaption(int16_t activeMca);

    // The port, for the connection, the hardware dialog and the exit sequence.
    // OpenPort(n, settings) stores n and settings in CommPortNumber and CommSettings first.
    bool OpenPort(int16_t portNumber, const QString& settings);
    bool OpenPort(); // with CommPortNumber and CommSettings in force
    void ClosePort();
    bool IsPortOpen() const;
    QString PortErrorString() const;

    // True while an exchange waits for its reply.
    bool ExchangeRunning() const;
    // The MCA's address as its reply to "GA" gave it; empty before the first. Tests whose MCA is
    // known to answer at an address set it without the exchange.
    const QString& McaAddress() const { return mcaAddress_; }
    void SetMcaAddress(const QString& address) { mcaAddress_ = address; }

private:
    struct Exchange;

    void finishRunningExchange();
    void serviceExchange(Exchange& exchange);
    void reportPortFailure(const QString& description);
    void parseReply(McaProtocol::ReplyKind kind, const QString& reply, McaReply& parsed);
    SerialPort& port();

    Services& services_;
    SerialPortFactory portFactory_;
    std::unique_ptr<SerialPort> port_;
    std::unique_ptr<DemoInstrument> demo_;
    Exchange* running_ = nullptr;
    QString mcaAddress_; // unset (empty) until the first reply to "GA"
    QString lastCommandText_;
};
