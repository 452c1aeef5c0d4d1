// The poll period of a control measurement against tools/mca-sim paced at 115200 baud, beside
// its floor: the 0.5 s pause plus the bytes of both exchanges ("GS", "GXT0") at 11 520 bytes
// per second. Run by hand from the program folder:
//
//     ./spectrum_poll_period [count seconds, default 10] [source cps, default 200000]
//
// It prints one line per poll and the means. The port is wrapped to note when each command was
// written and when its reply's closing CR arrived, so the period splits into the pause, the time
// on the line (simulator included) and what the program itself adds.

#include "core/AppState.h"
#include "core/Dialogs.h"
#include "core/RealClock.h"
#include "core/Services.h"
#include "instrument/McaLink.h"
#include "instrument/RealSerialPort.h"
#include "spectrum/AcquisitionCycle.h"
#include "spectrum/SpectrumPlot.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

namespace {

constexpr double BytesPerSecond = 11520.0;

// RealSerialPort, noting the time of every write and of every read that ends a reply, and the
// bytes of the reply read last.
class TimingPort final : public SerialPort {
public:
    TimingPort(std::unique_ptr<SerialPort> port, Clock& clock, double& lineSeconds,
               qsizetype& replyBytes)
        : port_(std::move(port)), clock_(clock), lineSeconds_(lineSeconds),
          replyBytes_(replyBytes) {}
    bool open(int n, const QString& settings) override { return port_->open(n, settings); }
    void close() override { port_->close(); }
    bool isOpen() const override { return port_->isOpen(); }
    bool write(const QByteArray& bytes) override {
        writtenAt_ = clock_.elapsedSeconds();
        replyBytes_ = 0;
        return port_->write(bytes);
    }
    qint64 bytesWaiting() override { return port_->bytesWaiting(); }
    QByteArray readAll() override {
        QByteArray bytes = port_->readAll();
        replyBytes_ += bytes.size();
        if (bytes.endsWith('\r'))
            lineSeconds_ += clock_.elapsedSeconds() - writtenAt_;
        return bytes;
    }
    QString errorString() const override { return port_->errorString(); }

private:
    std::unique_ptr<SerialPort> port_;
    Clock& clock_;
    double& lineSeconds_;
    qsizetype& replyBytes_;
    double writtenAt_ = 0;
};

class PrintingDialogs final : public Dialogs {
public:
    uint8_t Prompt(const PromptRequest& promptRequest) override {
        std::printf("prompt: %s\n", qPrintable(promptRequest.text));
        return 1;
    }
    void PromptModeless(const PromptRequest& promptRequest) override { Prompt(promptRequest); }
    void NoRights() override {}
    void MessageBox(MessageIcon, const QString& text, const QString&) override {
        std::printf("message: %s\n", qPrintable(text));
    }
};

class PrintingStatus final : public StatusLine {
public:
    void ShowStatusMessage(const QString& text, int) override {
        std::printf("status: %s\n", qPrintable(text));
    }
};

// The service panel's part of a poll: the real drawing at graf1's size, timed.
class TimingView final : public AcquisitionView {
public:
    TimingView(AppState& state, Clock& clock, double& lineSeconds, const qsizetype& replyBytes)
        : state_(state), clock_(clock), lineSeconds_(lineSeconds), replyBytes_(replyBytes) {}

    struct Poll {
        double at;
        double drawSeconds;
        qsizetype exchangeBytes;
        double lineSeconds; // both exchanges, from each write to its reply's CR
    };
    std::vector<Poll> polls;

    void DrawServicePlot(const PlotMath::PlotFrame& frame) override {
        const double start = clock_.elapsedSeconds();
        plot_.Draw(state_.plot, state_.instrument.ShownSpectrum, frame, state_.plot.LogScale);
        const double end = clock_.elapsedSeconds();
        // "#01GS" CR, "!01GS;xxxx" CR, "#01GXT;0" CR and the spectrum reply.
        polls.push_back({start, end - start, 6 + 11 + 9 + replyBytes_, lineSeconds_});
        lineSeconds_ = 0;
    }
    void ShowCountLabels(const QString&, const QString&) override {}
    void SetCommandEnabled(Command, bool) override {}

private:
    AppState& state_;
    Clock& clock_;
    double& lineSeconds_;
    const qsizetype& replyBytes_;
    SpectrumPlot plot_{SpectrumPlot::Kind::Service, QSize(628, 232)};
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int countSeconds = argc > 1 ? std::atoi(argv[1]) : 10;
    const QString activity = argc > 2 ? QString::fromLatin1(argv[2]) : QStringLiteral("200000");

    QProcess simulator;
    simulator.start(QCoreApplication::applicationDirPath() + QStringLiteral("/mca-sim"),
                    {QStringLiteral("--pace"), QStringLiteral("--nuclide"),
                     QStringLiteral("Cs-137"), QStringLiteral("--activity"), activity});
    if (!simulator.waitForStarted(5000) || !simulator.waitForReadyRead(5000)) {
        std::fprintf(stderr, "mca-sim did not start\n");
        return 1;
    }
    const QString pty = QString::fromLatin1(simulator.readLine()).trimmed();

    QTemporaryDir folder;
    QFile portMap(folder.path() + u'/' + RealSerialPort::PortMapFileName);
    if (!portMap.open(QIODevice::WriteOnly))
        return 1;
    portMap.write(QStringLiteral("1=%1\n").arg(pty).toLatin1());
    portMap.close();

    AppState state;
    RealClock clock;
    PrintingDialogs dialogs;
    PrintingStatus status;
    Services services{state, clock, dialogs, status, folder.path()};
    state.shell.Nuclides.push_back({9, QStringLiteral("Cs-137"), 600, 720});
    state.mca.PeakCentre = 512;
    state.mca.CountTime = countSeconds;
    state.instrument.ShownSpectrum.assign(1025, 0);

    double lineSeconds = 0;
    qsizetype replyBytes = 0;
    const SerialPortFactory realPort = RealSerialPort::Factory(folder.path());
    McaLink link(services, [&] {
        return std::make_unique<TimingPort>(realPort(), clock, lineSeconds, replyBytes);
    });
    link.OpenPort(1, McaLink::LineSettings);
    if (!link.SendMcaCommand(QStringLiteral("GA"))) {
        std::fprintf(stderr, "mca-sim on %s did not answer GA\n", qPrintable(pty));
        return 1;
    }
    lineSeconds = 0;
    TimingView view(state, clock, lineSeconds, replyBytes);
    ServiceCountTarget control(state, view);
    AcquisitionCycle cycle(services, link);
    cycle.RunAcquisition(control);
    simulator.kill();
    simulator.waitForFinished(2000);

    // Between two drawings: the pause, then "GS" and "GXT0" on the line, then the drawing.
    // The last drawing follows the final read ("GXT1" alone) and is left out.
    std::printf("poll  period[s]  floor[s]  over[ms]  line-wire[ms]  program[ms]  reply[B]  "
                "draw[ms]\n");
    double sumPeriod = 0, sumFloor = 0, sumLineExcess = 0, sumProgram = 0, sumDraw = 0;
    int n = 0;
    for (size_t k = 1; k + 1 < view.polls.size(); ++k) {
        const auto& p = view.polls[k];
        const double period = p.at - view.polls[k - 1].at;
        const double wire = double(p.exchangeBytes) / BytesPerSecond;
        const double floor = AcquisitionCycle::PollPauseSeconds + wire;
        const double program = period - AcquisitionCycle::PollPauseSeconds - p.lineSeconds;
        std::printf("%4zu  %9.4f  %8.4f  %8.1f  %13.1f  %11.1f  %8lld  %8.2f\n", k, period, floor,
                    (period - floor) * 1000.0, (p.lineSeconds - wire) * 1000.0, program * 1000.0,
                    (long long)p.exchangeBytes, p.drawSeconds * 1000.0);
        sumPeriod += period;
        sumFloor += floor;
        sumLineExcess += p.lineSeconds - wire;
        sumProgram += program;
        sumDraw += p.drawSeconds;
        ++n;
    }
    if (n > 0)
        std::printf("mean  %9.4f  %8.4f  %8.1f  %13.1f  %11.1f            %8.2f\n", sumPeriod / n,
                    sumFloor / n, (sumPeriod - sumFloor) / n * 1000.0, sumLineExcess / n * 1000.0,
                    sumProgram / n * 1000.0, sumDraw / n * 1000.0);
    return 0;
}
