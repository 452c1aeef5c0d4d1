/*
 * Drives command-and-reply exchanges with the MCA over a serial port, or has a demonstration
 * instrument answer them when one was given. SendMcaCommand builds the frame with McaProtocol and
 * writes it. It then lets events run through the clock until serviceExchange ends the stack-held
 * Exchange: on a complete reply, an oversized reply, a closed port or the 3 s timeout. parseReply
 * then turns a complete reply into AppState changes and prompts. running_ is the shared state: a
 * later command, OpenPort or ClosePort first runs finishRunningExchange, so the waiting exchange
 * ends before the line is reused. The port is created from the factory on first use.
 */
#include "instrument/McaLink.h"

#include "core/AppState.h"
#include "core/Clock.h"
#include "core/Dialogs.h"
#include "core/Services.h"
#include "core/TextFile.h"
#include "instrument/DemoInstrument.h"
#include "instrument/McaProtocol.h"

#include <QColor>

namespace {

// Counted from Exchange::start, the clock reading taken just after the write; both the wait
// deadline and the give-up test in serviceExchange use it.
constexpr double ReplyTimeoutSeconds = 3.0;
// A full spectrum reply is about 6 KB (11 KB with ten-digit counts); anything far beyond that is
// a runaway stream, and waiting on it would only grow memory.
constexpr qsizetype MaxReplyChars = 64 * 1024;

// Status-line text with the failing keyword appended in parentheses, for example "(GA)" or
// "(RINV)".
QString communicationWarning(const char* command) {
    return QStringLiteral("POZOR, chyba při komunikaci s MCA ! (%1)").arg(QLatin1String(command));
}

} // namespace

// One command on the line, from the write to the end of its reply wait. It lives on the stack of
// the SendMcaCommand that wrote it; running_ points to it while it waits. Its reply is its own:
// a command held back behind it never sees it.
struct McaLink::Exchange {
    // Selects which branch of parseReply handles the complete reply; None parses nothing.
    McaProtocol::ReplyKind kind = McaProtocol::ReplyKind::None;
    // Clock reading taken right after a successful write; the timeout runs from here.
    double start = 0;
    // Set only by serviceExchange's finish; it ends the wait loop in SendMcaCommand.
    bool done = false;
    // What SendMcaCommand returns; answered stays false unless a complete reply arrived.
    McaReply reply;
};

McaLink::McaLink(Services& services, SerialPortFactory portFactory)
    : services_(services), portFactory_(std::move(portFactory)) {}

McaLink::McaLink(Services& services, SerialPortFactory portFactory,
                 std::unique_ptr<DemoInstrument> demo)
    : services_(services), portFactory_(std::move(portFactory)), demo_(std::move(demo)) {}

McaLink::~McaLink() = default;

// The port is created on the first call and kept for the link's lifetime. IsPortOpen, ClosePort
// and PortErrorString test port_ directly instead, so they never create one.
SerialPort& McaLink::port() {
    if (!port_)
        port_ = portFactory_();
    return *port_;
}

bool McaLink::ExchangeRunning() const {
    return running_ != nullptr;
}

void McaLink::finishRunningExchange() {
    // Single thread: the command that waits here sits on top of the running one's stack frame,
    // so it has to carry that exchange to its end itself.
    while (running_) {
        // After waking, running_ is checked again because a command sent from an event handler
        // during the wait may already have carried this exchange to its end.
        services_.clock.waitForEvents(running_->start + ReplyTimeoutSeconds);
        if (running_)
            serviceExchange(*running_);
    }
}

// Handles one wakeup. It reads whatever has arrived and decides whether the exchange is complete,
// abandoned or still waiting.
void McaLink::serviceExchange(Exchange& ex) {
    // Clears running_ only while it still points at this exchange, so no pointer to a stack frame
    // that is about to return survives the exchange.
    auto finish = [&](bool answered) {
        ex.done = true;
        ex.reply.answered = answered;
        if (running_ == &ex)
            running_ = nullptr;
    };
    SerialPort& p = port();
    if (!p.isOpen()) {
        // The port closed itself under the exchange: the adapter or the far end went away.
        finish(false);
        reportPortFailure(p.errorString());
        return;
    }
    // The received bytes are appended to replyText. When AccumulateReply reports a complete reply,
    // rxBuffer holds the bare reply, without the "Ok" prefix, and that is what parseReply reads.
    if (p.bytesWaiting() > 0) {
        QString rxBuffer = TextFile::Decode(p.readAll());
        if (McaProtocol::AccumulateReply(rxBuffer, ex.reply.replyText)) {
            finish(true);
            // finish runs before parsing, so running_ is already clear while parseReply changes
            // state and raises prompts.
            parseReply(ex.kind, rxBuffer, ex.reply);
            return;
        }
        // Runaway text is discarded and the exchange ends unanswered. The port stays open, so
        // later bytes of that stream are read by the next exchange.
        if (ex.reply.replyText.size() > MaxReplyChars) {
            ex.reply.replyText.clear();
            finish(false);
            return;
        }
    }
    // Checked even after bytes have arrived, so a reply that trickles in without its closing CR
    // still ends after 3 s.
    if (services_.clock.elapsedSeconds() - ex.start >= ReplyTimeoutSeconds)
        finish(false);
}

// Order matters: any waiting exchange is finished first. Then lastCommandText_ and McaState are
// updated from the built command, before either the demonstration instrument answers or the frame
// is written.
McaReply McaLink::SendMcaCommand(const QString& name) {
    finishRunningExchange();

    AppState& state = services_.state;
    InstrumentState& st = state.instrument;
    const McaProtocol::Command command = McaProtocol::BuildCommand(name, state.mca, mcaAddress_);
    // Only commands that carry a description replace it; for example "RINV1" keeps the previous
    // text.
    if (!command.lastCommandText.isEmpty())
        lastCommandText_ = command.lastCommandText;
    // McaState is set before the write. CST sets it to 1 and CSP to 2; parseReply may later
    // overwrite it from the reply.
    if (command.stateBefore >= 0)
        st.McaState = command.stateBefore;

    Exchange ex;
    ex.kind = command.reply;
    ex.reply.lastCommandText = lastCommandText_;
    ex.reply.frame = command.frame;
    // With the demonstration instrument there is no port access and no wait. running_ is never
    // set, and only answered and spectrum are taken from the demo's answer.
    if (demo_) {
        McaReply answer = demo_->Answer(name, state.mca.CountTime, st.McaState);
        ex.reply.answered = answer.answered;
        ex.reply.spectrum = std::move(answer.spectrum);
        return ex.reply;
    }

    SerialPort& p = port();
    // A closed port is reopened with the stored CommPortNumber and CommSettings. On failure the
    // reply comes back unanswered after reportPortFailure's pause.
    if (!p.isOpen() && !OpenPort()) {
        reportPortFailure(p.errorString());
        return ex.reply;
    }
    if (!p.write(TextFile::Encode(command.frame))) {
        reportPortFailure(p.errorString());
        return ex.reply;
    }

    ex.start = services_.clock.elapsedSeconds();
    // Publishing the exchange lets a command started by an event during the wait finish this one
    // first.
    running_ = &ex;
    while (!ex.done) {
        services_.clock.waitForEvents(ex.start + ReplyTimeoutSeconds);
        // When a nested command has already finished this exchange, running_ no longer points
        // here. ex.done then ends the loop without another poll.
        if (running_ == &ex)
            serviceExchange(ex);
    }
    return ex.reply;
}

bool McaLink::SimulatedSpectra() const {
    return demo_ != nullptr;
}

// The demonstration instrument's own constant replaces the value from McaCommands.
double McaLink::BackgroundDivisor() const {
    return demo_ ? DemoInstrument::BackgroundDivisor : McaCommands::BackgroundDivisor();
}

// Counts are altered only with the demonstration instrument; otherwise they pass through
// unchanged.
int32_t McaLink::RepeatedCounts(int32_t counts, int measurementNumber) const {
    return demo_ ? DemoInstrument::RepeatedCounts(counts, measurementNumber) : counts;
}

void McaLink::SetOnDetector(OnDetector what) {
    if (demo_)
        demo_->SetOnDetector(what);
}

bool McaLink::HasSerialPorts() const {
    return demo_ == nullptr;
}

// Shows the description on the status line, then blocks for 1.2 s, which also spaces out repeated
// failures.
void McaLink::reportPortFailure(const QString& description) {
    services_.status.ShowStatusMessage(QStringLiteral("Chyba komunikace...") + description, 1);
    services_.clock.waitSeconds(1.2);
}

void McaLink::parseReply(McaProtocol::ReplyKind kind, const QString& reply, McaReply& parsed) {
    using McaProtocol::ReplyKind;
    AppState& state = services_.state;
    InstrumentState& st = state.instrument;
    switch (kind) {
    case ReplyKind::None:
        break;
    case ReplyKind::Address:
        // The parsed address becomes the prefix of every later frame built by BuildCommand and
        // part of the marker ParseSpectrum looks for.
        mcaAddress_ = McaProtocol::ParseAddress(reply);
        break;
    case ReplyKind::Spectrum: {
        McaProtocol::SpectrumRead read;
        // The spectrum is stored only when a marker with the current address is found; otherwise
        // parsed.spectrum is left untouched.
        if (McaProtocol::ParseSpectrum(reply, mcaAddress_, read))
            parsed.spectrum = read;
        break;
    }
    case ReplyKind::Start: {
        const McaProtocol::StartReply r = McaProtocol::ParseStartReply(reply);
        using Outcome = McaProtocol::StartReply::Outcome;
        // A refused start or a busy reply sets McaState to 0; any other reply counts as started
        // and sets it to 1.
        if (r.outcome == Outcome::Refused) {
            services_.dialogs.PromptModeless(PromptRequest::Notice(
                QStringLiteral("Chyba"),
                QStringLiteral("Nastala chyba při startu měření.\r\nKód chyby : ") + r.errorCode));
            st.McaState = 0;
        } else if (r.outcome == Outcome::Busy) {
            services_.dialogs.PromptModeless(PromptRequest::Notice(
                QStringLiteral("Pozor"),
                QStringLiteral("Měření již probíhá.\r\nMusíte nejdříve provézt STOP měření. ")));
            st.McaState = 0;
        } else {
            st.McaState = 1;
        }
        break;
    }
    case ReplyKind::Stop:
        if (McaProtocol::StopFoundNoCount(reply))
            services_.dialogs.PromptModeless(PromptRequest::Notice(
                QStringLiteral("Pozor"), QStringLiteral("Měření již NEprobíhá.")));
        // McaState ends at 0 whatever the stop reply says; the notice appears only for "CSP;NA".
        st.McaState = 0;
        break;
    case ReplyKind::Status:
        // A reply without "GS;" leaves McaState unchanged.
        if (const auto counting = McaProtocol::ParseStatusReply(reply))
            st.McaState = *counting ? 1 : 0;
        break;
    case ReplyKind::CalibrationStatus:
        if (const auto s = McaProtocol::ParseCalibrationStatus(reply)) {
            parsed.calibrationStatus = *s;
            services_.dialogs.PromptModeless(PromptRequest::Notice(
                QStringLiteral("Informace"),
                QStringLiteral("Stav kalibrace\r\nStatus = ") + s->status +
                    QStringLiteral("\r\nFlaf = ") + s->result + QStringLiteral("\r\nPik_S = ") +
                    s->peak + QStringLiteral("\r\nZměna zesílení = ") + s->gainChange));
        }
        break;
    case ReplyKind::Settings: {
        McaSettings& mca = state.mca;
        // The settings arrays are indexed directly by ActiveMca, so only 1 or 2 is accepted; any
        // other value drops the reply.
        if (mca.ActiveMca != 1 && mca.ActiveMca != 2)
            break;
        const size_t n = size_t(mca.ActiveMca);
        const McaProtocol::SettingsReply s = McaProtocol::ParseSettingsReply(reply);
        // Each key present in the reply overwrites its setting; a missing key leaves the stored
        // value as it was.
        if (s.lld)
            mca.LldThreshold[n] = *s.lld;
        if (s.uld)
            mca.UldThreshold[n] = *s.uld;
        if (s.minCurrent)
            mca.MinCurrent[n] = *s.minCurrent;
        if (s.gain)
            mca.Gain[n] = *s.gain;
        if (s.highVoltage)
            mca.HighVoltage[n] = *s.highVoltage;
        break;
    }
    }
}

// Close, pause, open, then GA, RES, RINV1 and the combined settings. A GA or RES failure stops the
// sequence. RINV and HV failures are reported, and the sequence continues.
void McaLink::ConnectMca() {
    AppState& state = services_.state;
    Clock& clock = services_.clock;
    StatusLine& status = services_.status;

    if (IsPortOpen())
        ClosePort();
    clock.waitSeconds(0.1);
    OpenPort(state.mca.ActiveMca, LineSettings); // a failure shows up as an unanswered "GA"
    clock.waitSeconds(0.15);

    if (!SendMcaCommand(QStringLiteral("GA"))) {
        status.ShowStatusMessage(communicationWarning("GA"), 2);
        clock.waitSeconds(2.2);
        return;
    }
    // Set only after GA has answered, before RES is sent.
    state.instrument.McaConnected = -1;
    if (!SendMcaCommand(QStringLiteral("RES"))) {
        status.ShowStatusMessage(communicationWarning("RES"), 2);
        return;
    }
    if (!SendMcaCommand(QStringLiteral("RINV1"))) {
        status.ShowStatusMessage(communicationWarning("RINV"), 2);
        clock.waitSeconds(2.2);
    }
    // The combined text is not a keyword, so BuildCommand sends it literally behind the address
    // prefix.
    if (!SendMcaCommand(McaProtocol::CombinedSettingsCommand(state.mca))) {
        status.ShowStatusMessage(communicationWarning("HV"), 2);
        clock.waitSeconds(2.2);
    }
}

QString McaLink::McaSwitchCaption(int16_t activeMca) {
    return activeMca == 2 ? QStringLiteral("MCA-2") : QStringLiteral("MCA-1");
}

// A user index of 0 is refused. ActiveMca toggles only between 1 and 2. Any other value is left as
// it is and shown in the warning, and the reconnection still follows.
void McaLink::SwitchMca(const std::function<void(const QString&)>& setCaption) {
    AppState& state = services_.state;
    if (state.shell.CurrentUserIndex == 0) {
        services_.dialogs.NoRights();
        return;
    }
    int16_t& active = state.mca.ActiveMca;
    if (active == 1 || active == 2) {
        active = active == 1 ? 2 : 1;
        if (setCaption)
            setCaption(McaSwitchCaption(active));
    }
    PromptRequest warning = PromptRequest::Notice(
        QStringLiteral("Upozornění"), QStringLiteral("\r\nJe navolena trasa MCA- ") +
                                          QString::number(active) +
                                          QStringLiteral("\r\n zkontrolujte připojený detektor !"));
    warning.background = QColor(255, 192, 192);
    services_.dialogs.PromptModeless(warning);
    // The counting state is reset before the wait for the warning's answer and the following
    // ConnectMca.
    state.instrument.McaState = 0;
    services_.dialogs.WaitForModelessAnswer(services_.clock);
    ConnectMca();
}

// The values are stored before opening, so a later reopen from SendMcaCommand uses the same port
// and line settings.
bool McaLink::OpenPort(int16_t portNumber, const QString& settings) {
    services_.state.mca.CommPortNumber = portNumber;
    services_.state.mca.CommSettings = settings;
    return OpenPort();
}

bool McaLink::OpenPort() {
    // A waiting exchange is finished first, so the port is never closed and reopened beneath it;
    // an open port is closed before it is reopened.
    finishRunningExchange();
    SerialPort& p = port();
    if (p.isOpen())
        p.close();
    return p.open(services_.state.mca.CommPortNumber, services_.state.mca.CommSettings);
}

void McaLink::ClosePort() {
    // Does nothing to the port when none has been created yet.
    finishRunningExchange();
    if (port_ && port_->isOpen())
        port_->close();
}

bool McaLink::IsPortOpen() const {
    return port_ && port_->isOpen();
}

QString McaLink::PortErrorString() const {
    return port_ ? port_->errorString() : QString();
}
