// The exit dialog Form2 and the exit sequence in the whole program: the demonstration build in
// virtual time, the instrument build in real time against MCA simulators on pseudo-terminals.

#include "LoggedSimulator.h"
#include "ShellFixture.h"
#include "SimulatorProcess.h"

#include "app/Subsystems.h"
#include "core/RealClock.h"
#include "instrument/McaConfig.h"
#include "instrument/McaLink.h"
#include "instrument/RealSerialPort.h"
#include "shell/ExitSequence.h"
#include "shell/ui/MainWindow.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Presses a button of Form2 as soon as the dialog is up, after noting what it showed. Gives up
// after a few seconds, so that a dialog that never comes fails the test instead of hanging it.
class Form2Clicker {
public:
    // The timer polls every 10 ms. It gives up after 500 ticks, about 5 s.
    explicit Form2Clicker(const char* button) : button_(QString::fromLatin1(button)) {
        // The timer also fires inside the modal loop that the Exit press enters. The dialog is
        // therefore found and clicked before press() returns.
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
        timer_.start(10);
    }
    // Set only when Form2 was found. The other fields are filled at that same moment.
    bool seen = false;
    QRect geometry;
    QString title, question;
    QStringList toolTips; // lvButtons_H2, lvButtons_H1(1), lvButtons_H1(0)
    bool modal = false;
    bool frameless = false;

private:
    void tick() {
        // After 500 polls the timer stops, and seen stays false.
        if (++ticks_ > 500) {
            timer_.stop();
            return;
        }
        auto* form2 = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // Other modal dialogs, such as message boxes, are skipped. Only a visible dialog named
        // Form2 is handled.
        if (!form2 || form2->objectName() != QLatin1String("Form2") || !form2->isVisible())
            return;
        // Stopped before the click, so the dialog is inspected and clicked only once.
        timer_.stop();
        seen = true;
        geometry = form2->geometry();
        // Label6 holds the dialog's title and Label1 its question.
        title = form2->findChild<QLabel*>(QStringLiteral("Label6"))->text();
        question = form2->findChild<QLabel*>(QStringLiteral("Label1"))->text();
        for (const char* name : {"lvButtons_H2", "lvButtons_H1_1", "lvButtons_H1_0"})
            toolTips << form2->findChild<QPushButton*>(QLatin1String(name))->toolTip();
        modal = form2->isModal();
        frameless = form2->windowFlags().testFlag(Qt::FramelessWindowHint);
        // button_ is the object name of one of the three buttons, such as "lvButtons_H1_1".
        QTest::mouseClick(form2->findChild<QPushButton*>(button_), Qt::LeftButton);
    }

    QString button_;
    QTimer timer_;
    int ticks_ = 0;
};

// Parses the saved configuration file into fresh McaSettings. A read failure fails the test, but
// the parse still runs on whatever lines came back.
McaSettings StoredSettings(const QString& path) {
    McaSettings mca;
    const TextFile::ReadResult file = TextFile::ReadLines(path);
    EXPECT_TRUE(file.ok) << path.toStdString();
    McaConfig::ParseLines(file.lines, mca);
    return mca;
}

// Returns an empty array when the file cannot be opened, so a before/after comparison also holds
// when the file is absent both times.
QByteArray Bytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A port that never opens; every use is counted.
class DeadPort final : public SerialPort {
public:
    // uses_ refers to the counter owned by PortUses.
    explicit DeadPort(int& uses) : uses_(uses) {}
    bool open(int, const QString&) override {
        ++uses_;
        return false;
    }
    void close() override { ++uses_; }
    bool isOpen() const override { return false; }
    bool write(const QByteArray&) override {
        ++uses_;
        return false;
    }
    // Only open, close and write count as uses.
    qint64 bytesWaiting() override { return 0; }
    QByteArray readAll() override { return {}; }
    QString errorString() const override { return QStringLiteral("no port"); }

private:
    int& uses_;
};

// Built before the application, whose options refer to it.
struct PortUses {
    int portUses = 0;
};

// The demonstration program after start-up (whose connection opens the port and ignores the
// failure); every use of the serial port is counted.
struct DemoProgram : PortUses, ShellFixture {
    DemoProgram()
        : ShellFixture(1, true, [this](Application::Options& options) {
              // Every serial port the demonstration wiring asks for is a DeadPort counting into
              // portUses.
              options.wireSubsystems =
                  Subsystems::Wiring(Subsystems::Instrument::Demonstration,
                                     [this] { return std::make_unique<DeadPort>(portUses); });
          }) {
        writeNuclides();
        writeUsers({"Správce", "1111"});
        // StartUp is expected to report MCA.CFG and to show the modeless "MCA- 1" dialog. Both
        // answers are queued before it runs.
        dialogs->expectMessage("MCA.CFG").expect(FakeDialogs::Kind::Modeless, 1, "MCA- 1");
        app->StartUp();
    }
    // Unlike the dispatcher fixture, this does not check that the button exists.
    void press(Command command) { app->mainWindow().commandButton(command)->click(); }
};

} // namespace

TEST(Exit, BackToTheProgramChangesNothing) {
    DemoProgram f;
    f.loginAs(0);
    const QByteArray config = Bytes(f.path("MCA.CFG"));
    f.app->state().mca.CountTime = 77; // typed, never saved

    // Presses "Zpět do programu".
    Form2Clicker clicker("lvButtons_H2");
    f.press(Command::Exit);
    ASSERT_TRUE(clicker.seen);
    EXPECT_EQ(clicker.title, QStringLiteral("Ukončení programu"));
    EXPECT_EQ(clicker.question, QStringLiteral("Přejete si  ukončit program ?"));
    EXPECT_EQ(clicker.toolTips,
              QStringList({"Zpět do programu", "Návrat do systému", "Vypnutí PC"}));
    EXPECT_EQ(clicker.geometry.size(), QSize(338, 186)); // 5070 x 2790 twips
    const QPoint screenCentre = QGuiApplication::primaryScreen()->geometry().center();
    // The dialog's centre lies within 2 pixels, measured as a Manhattan distance, of the primary
    // screen's centre.
    EXPECT_LE((clicker.geometry.center() - screenCentre).manhattanLength(), 2);
    EXPECT_TRUE(clicker.modal);
    EXPECT_TRUE(clicker.frameless);

    EXPECT_EQ(Bytes(f.path("MCA.CFG")), config);
    EXPECT_EQ(f.programEnds, 0);
    EXPECT_EQ(f.power->requests, 0);
    // Form2 is destroyed once closed, leaving no child of that name.
    EXPECT_EQ(f.app->mainWindow().findChild<QDialog*>(QStringLiteral("Form2")), nullptr);
    EXPECT_TRUE(f.app->mainWindow().commandButton(Command::Exit)->isEnabled());
    EXPECT_TRUE(f.dialogs->allAnswered());
}

TEST(Exit, DemonstrationBuildSavesTheSettingsTouchesNoPortAndEnds) {
    // Each case gives the button to press, whether the system refuses the power-off, and how many
    // power-off requests are expected.
    const struct {
        const char* button;
        bool refused;
        int powerRequests;
    } cases[] = {
        {"lvButtons_H1_1", false, 0}, // "Návrat do systému"
        {"lvButtons_H1_0", false, 1}, // "Vypnutí PC"
        {"lvButtons_H1_0", true, 1},  // a power-off the system refuses ends the program too
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.button) + (c.refused ? " refused" : ""));
        DemoProgram f;
        f.loginAs(0);
        f.power->refuse = c.refused;
        f.app->state().mca.CountTime = 77;
        // Beeps and port uses from start-up are cleared, so only those caused by exiting are
        // counted.
        f.beeps.clear();
        f.portUses = 0;

        Form2Clicker clicker(c.button);
        f.press(Command::Exit);
        ASSERT_TRUE(clicker.seen);
        // The unsaved CountTime of 77 reaches MCA.CFG, so exiting saves the settings.
        EXPECT_EQ(StoredSettings(f.path("MCA.CFG")).CountTime, 77);
        EXPECT_EQ(f.portUses, 0);
        EXPECT_EQ(f.power->requests, c.powerRequests);
        // The beep comes only with a power-off request.
        if (c.powerRequests > 0)
            EXPECT_EQ(f.beeps, (std::vector<std::pair<int, int>>{{200, 100}}));
        else
            EXPECT_TRUE(f.beeps.empty());
        // The program ends in all three cases, including a refused power-off.
        EXPECT_EQ(f.programEnds, 1);
        EXPECT_TRUE(f.dialogs->allAnswered()); // no message
        EXPECT_TRUE(f.app->mainWindow().statusLine()->text().isEmpty());
    }
}

TEST(Exit, RefusedWhileNobodyIsLoggedIn) {
    DemoProgram f;
    const QByteArray config = Bytes(f.path("MCA.CFG"));
    // Without a login, Exit is refused before Form2 appears.
    f.dialogs->expect(FakeDialogs::Kind::NoRights);
    Form2Clicker clicker("lvButtons_H1_0");
    f.press(Command::Exit);
    EXPECT_TRUE(f.dialogs->allAnswered());
    // 50 ms gives the clicker about five polls in which to see a Form2 that should never appear.
    QTest::qWait(50);
    EXPECT_FALSE(clicker.seen);
    EXPECT_EQ(Bytes(f.path("MCA.CFG")), config);
    EXPECT_EQ(f.programEnds, 0);
    EXPECT_EQ(f.power->requests, 0);
}

namespace {

// What the program does on its serial ports, in order: "open 1", "close", "1 #01GA", ...
class LoggingPort final : public SerialPort {
public:
    // Wraps the real port and appends to the fixture's shared log.
    LoggingPort(std::unique_ptr<SerialPort> port, QStringList& log)
        : port_(std::move(port)), log_(log) {}
    bool open(int portNumber, const QString& settingsText) override {
        // The number is remembered so that each write is logged with its port, as in "1
        // #01SN;HV=0".
        number_ = portNumber;
        log_ << QStringLiteral("open %1").arg(portNumber);
        return port_->open(portNumber, settingsText);
    }
    void close() override {
        log_ << QStringLiteral("close");
        port_->close();
    }
    bool isOpen() const override { return port_->isOpen(); }
    bool write(const QByteArray& bytes) override {
        // Writes are logged as text with surrounding whitespace trimmed.
        log_ << QStringLiteral("%1 %2").arg(number_).arg(QString::fromLatin1(bytes).trimmed());
        return port_->write(bytes);
    }
    qint64 bytesWaiting() override { return port_->bytesWaiting(); }
    QByteArray readAll() override { return port_->readAll(); }
    QString errorString() const override { return port_->errorString(); }

private:
    std::unique_ptr<SerialPort> port_;
    QStringList& log_;
    int number_ = 0;
};

// Real time, with the waits noted.
class NotingClock final : public Clock {
public:
    // Everything goes to RealClock. Only waitSeconds additionally records the requested duration.
    QDateTime now() const override { return real_.now(); }
    double elapsedSeconds() const override { return real_.elapsedSeconds(); }
    void letEventsRun() override { real_.letEventsRun(); }
    void waitForEvents(double deadline) override { real_.waitForEvents(deadline); }
    void waitSeconds(double seconds) override {
        waits.push_back(seconds);
        real_.waitSeconds(seconds);
    }
    std::unique_ptr<ClockTimer> createTimer(QObject* parent) override {
        return real_.createTimer(parent);
    }
    std::vector<double> waits;

private:
    RealClock real_;
};

// Built before the application, whose options refer to them.
struct PortAndClockNotes {
    // Points into the clock that the options take ownership of when it is moved in.
    NotingClock* notingClock = nullptr;
    QStringList portLog;
};

// The instrument build with its two serial ports mapped by PORTY.CFG, connected to the active MCA
// as start-up leaves it, a user logged in.
struct InstrumentProgram : PortAndClockNotes, ShellFixture {
    InstrumentProgram()
        : ShellFixture(0, true, [this](Application::Options& options) {
              auto clock = std::make_unique<NotingClock>();
              notingClock = clock.get();
              options.clock = std::move(clock);
              options.wireSubsystems =
                  Subsystems::Wiring(Subsystems::Instrument::Mca,
                                     [this, real = RealSerialPort::Factory(options.programFolder)] {
                                         return std::make_unique<LoggingPort>(real(), portLog);
                                     });
          }) {}

    void start(const QStringList& portMap, int16_t activeMca) {
        // Writes the port map before connecting, so the link resolves MCA numbers to these device
        // paths.
        ASSERT_TRUE(TextFile::WriteLines(path(RealSerialPort::PortMapFileName), portMap));
        AppState& s = app->state();
        s.shell.Users = {{QStringLiteral("Servisní technik"), QStringLiteral("1111")}};
        loginAs(0);
        s.mca.ActiveMca = activeMca;
        s.mca.HighVoltage = {0, 800, 750};
        s.mca.Gain = {0, 1, 1};
        s.mca.UldThreshold = {0, 1023, 1023};
        // Connects as start-up would, and McaConnected must then be nonzero.
        subsystems().link().ConnectMca();
        ASSERT_NE(s.instrument.McaConnected, 0);
        // Connection traffic and waits are cleared, so the checks below see only what Exit does.
        portLog.clear();
        notingClock->waits.clear();
    }
    void press(Command command) { app->mainWindow().commandButton(command)->click(); }
};

// The frame sent to each MCA when it is left.
const QString HvOff = QStringLiteral("#01SN;HV=0");

// Instrument tests are skipped when the simulator binary is absent.
bool SimulatorBuilt() {
    return QFile::exists(SimulatorProcess::Program());
}

} // namespace

TEST(ExitInstrument, BothMcasGetTheHighVoltageOffInPortOrderAndTheProgramEnds) {
    if (!SimulatorBuilt())
        GTEST_SKIP() << "mca-sim is not built";
    LoggedSimulator mca1{QStringList()}, mca2{QStringList()};
    ASSERT_FALSE(mca1.path().isEmpty() || mca2.path().isEmpty()) << "mca-sim did not start";
    InstrumentProgram f;
    f.start({QStringLiteral("1=") + mca1.path(), QStringLiteral("2=") + mca2.path()}, 1);
    ASSERT_EQ(mca1.framesReceived(4).size(), 4); // GA, CRES, RINV, the settings

    // "Zpět do programu": the connection stays as it was, nothing is sent or saved.
    Form2Clicker back("lvButtons_H2");
    f.press(Command::Exit);
    ASSERT_TRUE(back.seen);
    // Going back leaves the port open and logs no port activity. McaConnected reads -1 and MCA.CFG
    // is not written.
    EXPECT_TRUE(f.portLog.isEmpty()) << f.portLog.join(u',').toStdString();
    EXPECT_TRUE(f.subsystems().link().IsPortOpen());
    EXPECT_EQ(f.app->state().instrument.McaConnected, -1);
    EXPECT_FALSE(QFile::exists(f.path("MCA.CFG")));
    EXPECT_EQ(f.programEnds, 0);

    // "Návrat do systému".
    Form2Clicker leave("lvButtons_H1_1");
    f.press(Command::Exit);
    ASSERT_TRUE(leave.seen);
    // Leaving closes the active port. It then opens each mapped port in order, 1 then 2, and sends
    // HvOff, closing port 1 before opening port 2.
    EXPECT_EQ(f.portLog,
              QStringList({"close", "open 1", "1 " + HvOff, "close", "open 2", "2 " + HvOff}));
    // MCA 1 received four frames at connection, then HvOff as its fifth.
    const QStringList first = mca1.framesReceived(5);
    ASSERT_EQ(first.size(), 5);
    EXPECT_EQ(first.back(), HvOff);
    EXPECT_EQ(mca2.framesReceived(1), QStringList({HvOff}));
    EXPECT_TRUE(f.app->mainWindow().statusLine()->text().isEmpty()); // no message
    // When both MCAs answer, no waits are taken.
    EXPECT_TRUE(f.notingClock->waits.empty());
    EXPECT_EQ(f.programEnds, 1);
    EXPECT_EQ(f.power->requests, 0);
    // Saved before the ports were switched: the port of the active MCA, not the last one opened.
    EXPECT_EQ(StoredSettings(f.path("MCA.CFG")).CommPortNumber, 1);
    EXPECT_FLOAT_EQ(StoredSettings(f.path("MCA.CFG")).HighVoltage[1], 800.0f);
    EXPECT_TRUE(f.dialogs->allAnswered());
}

TEST(ExitInstrument, AMissingMcaIsReportedAndTheProgramStillEnds) {
    if (!SimulatorBuilt())
        GTEST_SKIP() << "mca-sim is not built";
    const QString nowhere = QStringLiteral("/nonexistent/ttyMCA");
    // Each case names the port mapped to a device path that does not exist, together with the
    // waits expected on exit.
    const struct {
        int missing;
        std::vector<double> waits; // the port failure's own, then the 1.2 s after port 1
    } cases[] = {
        {2, {1.2}},
        {1, {1.2, 1.2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.missing);
        LoggedSimulator present{QStringList()};
        ASSERT_FALSE(present.path().isEmpty());
        InstrumentProgram f;
        // there is the other port, the one with a running simulator. It is also made the active
        // MCA.
        const int there = c.missing == 1 ? 2 : 1;
        QStringList map{QStringLiteral("%1=").arg(there) + present.path(),
                        QStringLiteral("%1=").arg(c.missing) + nowhere};
        f.start(map, int16_t(there));
        ASSERT_EQ(present.framesReceived(4).size(), 4);

        Form2Clicker leave("lvButtons_H1_0"); // "Vypnutí PC"
        f.press(Command::Exit);
        ASSERT_TRUE(leave.seen);
        // The present MCA still gets HvOff after its four connection frames.
        const QStringList frames = present.framesReceived(5);
        ASSERT_EQ(frames.size(), 5);
        EXPECT_EQ(frames.back(), HvOff);
        // The unreachable MCA is reported on the status line.
        EXPECT_EQ(f.app->mainWindow().statusLine()->text(),
                  QStringLiteral("Cyba komunikace ! (HV)"));
        EXPECT_EQ(f.notingClock->waits, c.waits);
        // "Vypnutí PC" requests a power-off once, and the program ends despite the port failure.
        EXPECT_EQ(f.power->requests, 1);
        EXPECT_EQ(f.programEnds, 1);
        EXPECT_TRUE(f.dialogs->allAnswered());
    }
}
