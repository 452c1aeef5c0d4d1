// The measurement's windows on real widgets: the result windows as the worker sees them, the
// value dialogs, and one whole measurement of the demonstration build through the main window.

#include "core/AppState.h"
#include "core/Services.h"
#include "instrument/DemoInstrument.h"
#include "instrument/McaLink.h"
#include "measurement/CountingUncertainty.h"
#include "measurement/MeasurementSequence.h"
#include "measurement/ResultPresentation.h"
#include "measurement/ui/BackgroundDialog.h"
#include "measurement/ui/MeasurementModule.h"
#include "measurement/ui/ResultDialog.h"
#include "measurement/ui/SampleTimeDialog.h"
#include "measurement/ui/StoredSpectraDialog.h"
#include "qc/CheckStore.h"
#include "records/Database.h"
#include "records/DatabaseFiles.h"
#include "records/StoredSpectra.h"
#include "shell/ui/MainWindow.h"
#include "shell/ui/WidgetDialogs.h"

#include "FakeDialogs.h"
#include "TestServices.h"
#include "VirtualClock.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>

namespace {

// Runs the measurement's windows on real Qt widgets. It covers the result window of several method
// codes with its labels, colours, uncertainties and note, the stored-spectra window fed damaged
// rows, and the two value dialogs. It also runs whole demonstration measurements through the main
// window. ModalScript answers the modal windows: its timer finds the active modal widget and acts
// on it by object name. DemonstrationPanel builds the state, main window, databases, demonstration
// MCA link and measurement module in one place, and the tests then read the Results.mdb rows and
// the widget state.
QString u8(const char* text) {
    return QString::fromUtf8(text);
}

// With TAVORIN_SCREENSHOTS set to a folder, the windows are saved there to be looked at.
void Keep(QWidget* widget, const QString& name) {
    // The file name is the given name with .png added, inside that folder. Nothing is saved when
    // the variable is empty or unset.
    const QString folder = qEnvironmentVariable("TAVORIN_SCREENSHOTS");
    if (!folder.isEmpty())
        widget->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

// Searches the whole widget tree under window by object name. It returns null when no such label
// exists.
QLabel* LabelOf(QWidget* window, const char* name) {
    return window->findChild<QLabel*>(QString::fromLatin1(name));
}

// Rates in the order Spod_1, Spod_2, Spod_3, Horn_1, Horn_2, Horn_3 that give a pass or a fail.
// For the default, 180.5 / (4.2 + 180.5) is about 97.7 %, against 160 / (40 + 160) = 80 %.
MethodCatalogue::Rates PassOrFail(int code, bool pass) {
    switch (code) {
    case 3:
        return pass ? MethodCatalogue::Rates{3, 96, 0, 97, 2, 0}
                    : MethodCatalogue::Rates{12, 90, 0, 88, 10, 0};
    case 10:
        return pass ? MethodCatalogue::Rates{2, 97, 98, 98, 3, 2}
                    : MethodCatalogue::Rates{10, 80, 85, 90, 20, 15};
    default:
        return pass ? MethodCatalogue::Rates{4.2f, 0, 0, 180.5f, 0, 0}
                    : MethodCatalogue::Rates{40, 0, 0, 160, 0, 0};
    }
}

} // namespace

// For each code and outcome it builds the live presentation and applies it. Every named text,
// every hidden label and both verdict colours must match the presentation. Button tla2 must answer
// 2 and close the window.
TEST(MeasurementWidgets, ResultWindowsShowTheirPresentation) {
    for (int code : {1, 3, 10}) {
        for (bool pass : {true, false}) {
            // The trace reads as code * 10 + pass, for example 31 for code 3 passing.
            SCOPED_TRACE(code * 10 + pass);
            const ResultPresentation p = ResultPresentation::Live(code, PassOrFail(code, pass), 95,
                                                                  5, u8(" Technescan MAG3"));
            ResultDialog dialog(p.window);
            dialog.Apply(p);
            dialog.show();
            EXPECT_EQ(LabelOf(&dialog, "Label6")->text(), p.title);
            for (const auto& [name, text] : p.texts) {
                auto* label = dialog.findChild<QLabel*>(name);
                ASSERT_NE(label, nullptr) << name.toStdString();
                EXPECT_EQ(label->text(), text) << name.toStdString();
                // isVisible holds only once the dialog itself is shown, so these checks must come
                // after show().
                EXPECT_EQ(label->isVisible(), !p.isHidden(name)) << name.toStdString();
            }
            for (const QString& name : p.hidden) {
                auto* label = dialog.findChild<QLabel*>(name);
                ASSERT_NE(label, nullptr) << name.toStdString();
                EXPECT_FALSE(label->isVisible()) << name.toStdString();
            }
            QLabel* verdict = LabelOf(&dialog, "Label1_7");
            EXPECT_EQ(verdict->palette().color(QPalette::Window), p.verdictBackground);
            EXPECT_EQ(verdict->palette().color(QPalette::WindowText), p.verdictForeground);
            Keep(&dialog,
                 dialog.objectName() + (pass ? QStringLiteral("_pass") : QStringLiteral("_fail")));
            QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("tla2")),
                              Qt::LeftButton);
            EXPECT_EQ(dialog.answer(), 2);
            EXPECT_FALSE(dialog.isVisible());
        }
    }
}

// The counting uncertainty beside every value that a window of each family shows it for, right
// of the value's unit, and the note on the free line under the values: inside the window and
// clear of every text of the window.
TEST(MeasurementWidgets, UncertaintyStandsBesideTheValuesOfEveryWindow) {
    const struct {
        int code;
        MethodCatalogue::Rates rates;
        std::vector<const char*> values; // the value labels that carry an uncertainty
    } cases[] = {
        {1, {4.2f, 0, 0, 180.5f, 0, 0}, {"Label2_2"}},
        {5, {4.2f, 3.1f, 0, 180.5f, 0, 0}, {"Label2_2", "Label2_3"}},
        {3, {3, 96, 0, 97, 2, 0}, {"Label2_2", "Label2_5"}},
        {10, {2, 97, 98, 98, 3, 2}, {"Label2_2", "Label2_5", "Label2_8", "Label2_9"}},
        {11, {3, 94, 3, 0, 0, 0}, {"Label2_2", "Label2_5", "Label2_8"}},
        {12, {90, 6, 4, 0, 0, 0}, {"Label2_2", "Label2_5", "Label2_9"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        ResultPresentation p =
            ResultPresentation::Live(c.code, c.rates, 95, 5, u8(" Technescan MAG3"));
        CountingUncertainty::Outcome u;
        u.available = true;
        // The deciding value gets uncertainty 12.345 and every secondary value 0.5, and the
        // verdict is marked as within the uncertainty. The test then requires the note to carry
        // the near-limit text.
        u.deciding = {true, p.evaluation.deciding.value, 12.345};
        for (const auto& q : p.evaluation.secondary)
            u.secondary.push_back({q.known, q.value, 0.5});
        u.verdictWithinUncertainty = true;
        p.ShowUncertainty(u);
        p.AddNote(MeasurementSequence::WithoutPassedCheckText());
        ResultDialog dialog(p.window);
        dialog.Apply(p);
        dialog.show();
        Keep(&dialog, QStringLiteral("U_%1").arg(c.code));

        // Every text of the window as drawn: the label's text within its geometry.
        auto drawn = [](const QLabel* label) {
            const QRect r = label->geometry();
            const int width = label->fontMetrics().horizontalAdvance(label->text());
            const int height = label->fontMetrics().height();
            return QStyle::alignedRect(Qt::LeftToRight, label->alignment(),
                                       QSize(std::min(width, r.width()), height), r);
        };
        // Collects every other visible, non-empty text. It leaves out the uncertainty labels and
        // the note, which are the labels checked against these.
        std::vector<QLabel*> others;
        for (QLabel* label : dialog.findChildren<QLabel*>())
            if (label->isVisible() && !label->text().isEmpty() &&
                !label->objectName().startsWith(QStringLiteral("LabelU")) &&
                label->objectName() != QStringLiteral("LabelPoznamka"))
                others.push_back(label);
        std::vector<QLabel*> added;
        for (const char* name : c.values) {
            // The part after "Label2" names the uncertainty label. For example, Label2_5 gives
            // "_5" and so LabelU_5.
            const QString suffix = QString::fromLatin1(name).mid(6);
            QLabel* label = dialog.findChild<QLabel*>(QStringLiteral("LabelU") + suffix);
            ASSERT_NE(label, nullptr) << name;
            EXPECT_TRUE(label->isVisible()) << name;
            EXPECT_TRUE(label->text().startsWith(u8("± "))) << name;
            // The uncertainty must start right of the value label's right edge.
            EXPECT_GT(label->x(), LabelOf(&dialog, name)->geometry().right()) << name;
            added.push_back(label);
        }
        // No uncertainty label may exist beyond those the case names.
        EXPECT_EQ(
            dialog.findChildren<QLabel*>(QRegularExpression(QStringLiteral("^LabelU"))).size(),
            qsizetype(c.values.size()));
        QLabel* note = LabelOf(&dialog, "LabelPoznamka");
        ASSERT_NE(note, nullptr);
        EXPECT_TRUE(note->text().contains(CountingUncertainty::NearLimitText()));
        EXPECT_TRUE(note->text().contains(MeasurementSequence::WithoutPassedCheckText()));
        added.push_back(note);
        // Each added text must lie inside the window, fit its own label, and overlap no other
        // drawn text.
        for (const QLabel* a : added) {
            const QRect text = drawn(a);
            EXPECT_TRUE(dialog.rect().contains(text)) << a->objectName().toStdString();
            EXPECT_LE(text.width(), a->width()) << a->objectName().toStdString();
            EXPECT_LE(a->fontMetrics().horizontalAdvance(a->text()), a->width())
                << a->objectName().toStdString();
            for (const QLabel* o : others)
                EXPECT_FALSE(text.intersects(drawn(o)))
                    << a->objectName().toStdString() << " over " << o->objectName().toStdString();
        }
    }
}

// A stored row of code 12 opens with the repeat button tla2 disabled, while tla1 still answers 1.
TEST(MeasurementWidgets, StoredResultCannotBeRepeated) {
    ResultRecord row;
    row.Metoda = 12;
    row.Spod_1 = 10;
    row.Spod_2 = 85;
    row.Spod_3 = 5;
    row.Cistota = 80;
    const ResultPresentation p = ResultPresentation::Stored(row);
    ResultDialog dialog(p.window);
    dialog.Apply(p);
    dialog.show();
    Keep(&dialog, QStringLiteral("Vysl_10_stored"));
    auto* repeat = dialog.findChild<QPushButton*>(QStringLiteral("tla2"));
    EXPECT_FALSE(repeat->isEnabled());
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("tla1")), Qt::LeftButton);
    EXPECT_EQ(dialog.answer(), 1);
}

// "Spektra" of a result whose stored rows were damaged outside the program: every count is
// shown and drawn at once, the damaged ones named (a window to channel 2147483647 crashed the
// program, one of +-2e9 channels froze it for over a minute).
TEST(MeasurementWidgets, SpectraWindowShowsDamagedStoredCountsAsDamaged) {
    // The rows are written straight into Spektrum. Row 1 is sound, row 2 ends its window at
    // channel 2147483647, row 3 spans -2000000000 to 2000000000, and row 4 holds 100 bytes of data
    // where the others hold 4096.
    TestServices t;
    Database data1, data2;
    DatabaseFiles(t.services).StartUp(data1, data2);
    QString error;
    const QString sound = QStringLiteral("'frakce', 1, 'Spod_1', 1, 1, 10, 10, 100, 110, 0, 0, 0");
    ASSERT_TRUE(data2.exec(
        QStringLiteral("INSERT INTO Spektrum (ID_Vysledku, Poradi, Druh, Cislo, Frakce, Pouzito, "
                       "Dokonceno, Real_Cas, Live_Cas, Kanal_Od, Kanal_Do, Impulzy, Pozadi, Demo, "
                       "Data) VALUES (1, 1, %1, zeroblob(4096)), "
                       "(1, 2, 'frakce', 1, 'Spod_1', 1, 1, 10, 10, 100, 2147483647, 0, 0, 0, "
                       "zeroblob(4096)), "
                       "(1, 3, 'frakce', 1, 'Spod_1', 1, 1, 10, 10, -2000000000, 2000000000, 0, "
                       "0, 0, zeroblob(4096)), (1, 4, %1, zeroblob(100))")
            .arg(sound),
        &error))
        << error.toStdString();
    // Load must still return all four rows, the damaged ones included.
    const auto counts = StoredSpectra::Load(data2.handle(), 1, &error);
    ASSERT_TRUE(counts) << error.toStdString();
    ASSERT_EQ(counts->size(), 4u);

    StoredSpectraDialog dialog(*counts);
    dialog.show();
    auto* info = dialog.findChild<QLabel*>(QStringLiteral("LabelInfo"));
    auto* next = dialog.findChild<QPushButton*>(QStringLiteral("cmdDalsi"));
    const char* named[] = {nullptr, "poslední kanál okna 2147483647",
                           "první kanál okna -2000000000", "spektrum má 100 bajtů místo 4096"};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // grab() paints the whole dialog, so the drawing of each damaged count is exercised, not
        // only its text.
        dialog.grab(); // painted whole
        if (named[i])
            EXPECT_TRUE(info->text().contains(u8("POŠKOZENÝ ZÁZNAM: ") + u8(named[i])))
                << info->text().toStdString();
        else
            EXPECT_FALSE(info->text().contains(u8("POŠKOZENÝ"))) << info->text().toStdString();
        // The damaged span must not be printed as a range.
        EXPECT_FALSE(info->text().contains(QStringLiteral("2000000000 až")));
        Keep(&dialog, QStringLiteral("Spektra_%1").arg(i + 1));
        // cmdDalsi moves on to the next stored count.
        QTest::mouseClick(next, Qt::LeftButton);
    }
}

// Form8 opens with 3 and 10 and keeps its values within 1..9 and 1..99; Form9 opens with the
// sample time.
TEST(MeasurementWidgets, ValueDialogsStepWithinTheirBounds) {
    // Form8 opens at 3 repetitions and 10 s. Ten presses of lvButtons_H2_0 stop at 9 and twenty of
    // lvButtons_H2_3 stop at 1 s. Three presses of lvButtons_H2_1 then give 9 − 3 = 6, and 150 of
    // lvButtons_H2_2 stop at 99.
    BackgroundDialog form8;
    auto click = [&](QDialog& d, const char* name, int times) {
        auto* button = d.findChild<QPushButton*>(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr) << name;
        for (int i = 0; i < times; ++i)
            QTest::mouseClick(button, Qt::LeftButton);
    };
    form8.show();
    Keep(&form8, QStringLiteral("Form8"));
    EXPECT_EQ(form8.repetitions(), 3);
    EXPECT_EQ(form8.seconds(), 10);
    click(form8, "lvButtons_H2_0", 10);
    click(form8, "lvButtons_H2_3", 20);
    EXPECT_EQ(form8.repetitions(), 9);
    EXPECT_EQ(form8.seconds(), 1);
    click(form8, "lvButtons_H2_1", 3);
    click(form8, "lvButtons_H2_2", 150);
    EXPECT_EQ(form8.repetitions(), 6);
    EXPECT_EQ(form8.seconds(), 99);
    click(form8, "tla1", 1);
    EXPECT_EQ(form8.choice(), 1);

    // Opens with the time it is given, 30. Two steps up give 32, and tla2 answers 2.
    SampleTimeDialog form9(30);
    form9.show();
    Keep(&form9, QStringLiteral("Form9"));
    EXPECT_EQ(form9.seconds(), 30);
    click(form9, "lvButtons_H2_2", 2);
    EXPECT_EQ(form9.seconds(), 32);
    click(form9, "tla2", 1);
    EXPECT_EQ(form9.choice(), 2);
}

namespace {

// Answers the modal windows as they open, one step per window, by the window's objectName.
class ModalScript : public QObject {
public:
    struct Step {
        QString window;
        std::function<void(QWidget*)> act;
    };
    // The 5 ms timer keeps polling for as long as the script lives. The tests reset or destroy the
    // script once the run is over, which stops the polling.
    explicit ModalScript(std::deque<Step> steps) : steps_(std::move(steps)) {
        connect(&timer_, &QTimer::timeout, this, [this] { Tick(); });
        timer_.start(5);
    }
    bool done() const { return steps_.empty(); }
    QStringList unexpected;

private:
    // Acts once per modal window. handled_ remembers the last window handled, and as a QPointer it
    // turns null when that window is deleted, so a new window at the same address is still seen.
    void Tick() {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == handled_ || !modal->isVisible())
            return;
        handled_ = modal;
        // A window that is not the next step is recorded in unexpected and closed with tla1 when
        // it has one. The run can then go on, and the test reports the window by name.
        if (steps_.empty() || steps_.front().window != modal->objectName()) {
            unexpected << modal->objectName();
            if (auto* ok = modal->findChild<QPushButton*>(QStringLiteral("tla1")))
                ok->click();
            return;
        }
        // The step is copied and popped before it acts. act may open another modal window whose
        // nested event loop runs Tick again, and that call must see the following step.
        Step step = steps_.front();
        steps_.pop_front();
        step.act(modal);
    }

    QTimer timer_;
    QPointer<QWidget> handled_;
    std::deque<Step> steps_;
};

// click() emits the button's signals at once, so the window's answer is taken before Press
// returns.
void Press(QWidget* window, const char* button) {
    window->findChild<QPushButton*>(QString::fromLatin1(button))->click();
}

// A stored spectrum whose counts all lie in channels 130..150.
void WriteTestSpectrum(const QString& path) {
    // Six header bytes are followed by 1025 little-endian 32-bit counts: 6 + 4 × 1025 = 4106
    // bytes. Channel c sits at offset 6 + 4c, so channel 130 starts at byte 526.
    QByteArray bytes(4106, '\0');
    auto put32 = [&](int offset, int32_t value) {
        for (int i = 0; i < 4; ++i)
            bytes[offset + i] = char((value >> (8 * i)) & 0xFF);
    };
    bytes[0] = char(0x00);
    bytes[1] = char(0x04);
    for (int channel = 130; channel <= 150; ++channel)
        put32(6 + 4 * channel, 400);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The measurement panel of the demonstration build on a real main window with the real dialogs:
// Novák logged in, Tc-99m, a sample time of 10 s, an empty Results.mdb, and the kit the
// register's "Start" hands over shown on Mer_P.
struct DemonstrationPanel {
    // Writes the test spectrum into the services' folder, creates and upgrades the results
    // database, shows the window and Mer_P, and hands the kit to the module, which shows it on
    // Mer_P.
    DemonstrationPanel() {
        state.shell.Users.push_back({u8("Novák"), QStringLiteral("1111")});
        state.shell.CurrentUserIndex = 1;
        state.shell.CurrentUserName = u8("Novák");
        state.shell.Nuclides.push_back({1, QStringLiteral("Tc-99m"), 126, 154});
        state.instrument.ShownSpectrum.assign(1025, 0);
        state.mca.SampleTime = 10;
        WriteTestSpectrum(services.path(QStringLiteral("test.spk")));
        DatabaseFiles files(services);
        files.CreateResultsDatabase(data2);
        files.UpgradeDatabases(data1, data2);
        dialogs.setOwner(&window);
        window.show();
        merP->show();
        module.TakeKit(KitRecord{1, u8("Pertechnetát"), 1, 90, 0, 0, 0, 0});
    }

    // A daily check of the detector that passed, earlier today.
    void PassTodaysCheck() {
        // Stored one minute before the virtual clock's now, with an overall verdict of Pass.
        CheckRow check;
        check.time = clock.now().addSecs(-60);
        check.overall = CheckVerdict::Pass;
        ASSERT_TRUE(CheckStore(data2).Store(check, {}));
    }

    // Members are built in declaration order. The folder, state, clock, dialogs and status come
    // before services, the window before merP, and the link and databases before the module that
    // takes them.
    QTemporaryDir folder;
    AppState state;
    VirtualClock clock;
    WidgetDialogs dialogs;
    RecordingStatusLine status;
    Services services{state, clock, dialogs, status, folder.path()};
    Database data1, data2;
    MainWindow window{state, clock, dialogs};
    // The port factory returns an empty pointer, and a DemoInstrument working in the temporary
    // folder is handed in.
    McaLink link{services, [] { return std::unique_ptr<SerialPort>(); },
                 std::make_unique<DemoInstrument>(folder.path())};
    MeasurementModule module{services, window, link, data2};
    QFrame* merP = window.panel(MainWindow::Panel::Mer_P);
};

} // namespace

// The demonstration build, "Start" of the measurement panel through the dispatcher: background,
// sample time, two parts, the result window, the row in Results.mdb, and the row shown again.
TEST(MeasurementWidgets, DemonstrationMeasurementThroughTheMainWindow) {
    // No passing check is stored for today, so the run first asks the MessageBox question.
    DemonstrationPanel f;
    ASSERT_TRUE(f.data2.isOpen());
    AppState& state = f.state;
    MainWindow& window = f.window;
    QFrame* merP = f.merP;
    // The kit the register's "Start" handed over is shown.
    EXPECT_EQ(LabelOf(merP, "Label3_0")->text(), u8(" Pertechnetát"));
    EXPECT_EQ(LabelOf(merP, "Label3_2")->text(), QStringLiteral(" Tc-99m"));
    EXPECT_EQ(LabelOf(merP, "Label5")->text(), QStringLiteral("CHROMATOGRAFIE I"));

    QString verdictShown, question, noteShown, uncertaintyShown;
    // Answers each modal window as the dispatch opens it: the question, Form8, Form9, two Form7
    // part prompts, and the result window Vysl. The verdict, note and uncertainty shown in Vysl
    // are kept for comparison with the later showings.
    auto script = std::make_unique<ModalScript>(std::deque<ModalScript::Step>{
        // No daily check today: the worker is asked and goes on.
        {QStringLiteral("MessageBox"),
         [&](QWidget* w) {
             question = LabelOf(w, "Label1")->text();
             Press(w, "tla1");
         }},
        {QStringLiteral("Form8"), [](QWidget* w) { Press(w, "tla1"); }},
        {QStringLiteral("Form9"), [](QWidget* w) { Press(w, "tla1"); }},
        {QStringLiteral("Form7"), [](QWidget* w) { Press(w, "tla1"); }}, // lower part: START
        {QStringLiteral("Form7"), [](QWidget* w) { Press(w, "tla1"); }}, // upper part: START
        {QStringLiteral("Vysl"),
         [&](QWidget* w) {
             verdictShown = LabelOf(w, "Label1_7")->text();
             if (QLabel* note = LabelOf(w, "LabelPoznamka"))
                 noteShown = note->text();
             if (QLabel* u = LabelOf(w, "LabelU_2"))
                 uncertaintyShown = u->text();
             Keep(w, QStringLiteral("Vysl_demo"));
             Press(w, "tla1");
         }},
    });
    // Returns only after the whole measurement and all its modal windows are done.
    window.dispatch(Command::MeasurementStart);

    EXPECT_TRUE(script->done());
    EXPECT_TRUE(script->unexpected.isEmpty()) << script->unexpected.join(u',').toStdString();
    // Resetting the script stops its timer before the next script starts answering windows.
    script.reset();
    Keep(&window, QStringLiteral("Form1_Mer_P"));
    EXPECT_FALSE(verdictShown.isEmpty());
    EXPECT_TRUE(question.contains(u8("Dnes nebyla provedena denní kontrola detektoru.")))
        << question.toStdString();
    EXPECT_TRUE(question.contains(u8("Chcete přesto měřit ?")));
    EXPECT_TRUE(noteShown.contains(MeasurementSequence::WithoutPassedCheckText()))
        << noteShown.toStdString();
    EXPECT_TRUE(uncertaintyShown.startsWith(u8("± "))) << uncertaintyShown.toStdString();
    // Three 10 s background counts of the simulation, divided by 100.
    EXPECT_GT(state.measurement.BackgroundRate, 0);
    EXPECT_LT(state.measurement.BackgroundRate, 100);
    QSqlQuery q(f.data2.handle());
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT COUNT(*), MAX(ID), MIN(Nazev_Kitu) FROM Result")));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
    EXPECT_EQ(q.value(1).toInt(), state.measurement.CurrentResult.ID);
    EXPECT_EQ(q.value(2).toString(), u8(" Pertechnetát"));
    EXPECT_TRUE(window.commandButton(Command::MeasurementStart)->isEnabled());
    EXPECT_TRUE(window.commandButton(Command::MeasurementCancel)->isEnabled());
    EXPECT_TRUE(window.toolbar()->isEnabled());
    EXPECT_TRUE(window.mcaSwitch()->isEnabled());
    EXPECT_EQ(merP->findChild<QLabel*>(QStringLiteral("Label2_17"))->text(),
              QStringLiteral("Čas : 10 / 10"));

    // The answer is kept with the result.
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT Stav, ID_Kontroly, Pokracovano FROM "
                                      "Vysledek_Kontrola")));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("chybi"));
    EXPECT_TRUE(q.value(1).isNull());
    EXPECT_EQ(q.value(2).toInt(), 1);

    QString storedVerdict, storedNote, storedUncertainty;
    auto again = std::make_unique<ModalScript>(std::deque<ModalScript::Step>{
        {QStringLiteral("Vysl"), [&](QWidget* w) {
             storedVerdict = LabelOf(w, "Label1_7")->text();
             if (QLabel* note = LabelOf(w, "LabelPoznamka"))
                 storedNote = note->text();
             if (QLabel* u = LabelOf(w, "LabelU_2"))
                 storedUncertainty = u->text();
             EXPECT_FALSE(w->findChild<QPushButton*>(QStringLiteral("tla2"))->isEnabled());
             Press(w, "tla1");
         }}});
    // Shows the stored row again. The same verdict, note and uncertainty must appear, and the
    // repeat button must be disabled.
    f.module.ShowStoredResult(state.measurement.CurrentResult.Metoda);
    EXPECT_TRUE(again->done());
    again.reset();
    EXPECT_EQ(storedVerdict, verdictShown);
    EXPECT_EQ(storedNote, noteShown);
    EXPECT_EQ(storedUncertainty, uncertaintyShown);

    // The same row read from the shared archive as another station's: its counts give the same
    // uncertainty, and this station's daily checks say nothing of it.
    const auto counts =
        StoredSpectra::Load(f.data2.handle(), state.measurement.CurrentResult.ID, nullptr);
    ASSERT_TRUE(counts.has_value());
    // The note stays "(none)" when the window has no note label, and that text also lacks the
    // check note.
    QString archivedNote = QStringLiteral("(none)"), archivedUncertainty;
    ModalScript archived({{QStringLiteral("Vysl"), [&](QWidget* w) {
                               if (QLabel* note = LabelOf(w, "LabelPoznamka"))
                                   archivedNote = note->isVisible() ? note->text() : QString();
                               if (QLabel* u = LabelOf(w, "LabelU_2"))
                                   archivedUncertainty = u->text();
                               Press(w, "tla1");
                           }}});
    // Shown as another station's result: the note about this station's daily check is left out,
    // and the uncertainty is computed from the stored counts.
    f.module.ShowArchivedResult(state.measurement.CurrentResult.Metoda, counts, QString(),
                                QStringLiteral("Jiné pracoviště"));
    EXPECT_TRUE(archived.done());
    EXPECT_FALSE(archivedNote.contains(MeasurementSequence::WithoutPassedCheckText()))
        << archivedNote.toStdString();
    EXPECT_EQ(archivedUncertainty, uncertaintyShown);
}

// "STOP" of the real counting window during the second background count: the count ends at once
// with its notice, the series with its own, and nothing is stored.
TEST(MeasurementWidgets, StopOfTheCountingWindowEndsTheBackgroundSeries) {
    DemonstrationPanel f;
    ASSERT_TRUE(f.data2.isOpen());
    AppState& state = f.state;
    MainWindow& window = f.window;
    VirtualClock& clock = f.clock;
    WidgetDialogs& dialogs = f.dialogs;
    // The kept rate 4 must be zeroed by the stop. Today's check has passed, so no question opens
    // before Form8.
    state.measurement.BackgroundRate = 4;
    f.PassTodaysCheck();

    QString countingTitle;
    // At 13.2 s on the virtual clock the second 10 s count is running, and button1 of the counting
    // prompt is the STOP it presses.
    clock.at(13.2, [&] { // in the second count of 10 s
        ASSERT_TRUE(dialogs.PromptShown());
        countingTitle = dialogs.currentPrompt()->title()->text();
        dialogs.currentPrompt()->button1()->click();
    });
    QStringList notices;
    auto notice = [&](QWidget* w) {
        notices << LabelOf(w, "Label1")->text();
        Press(w, "tla1");
    };
    // Form8 starts the background series. The two Form7 windows are the count's stop notice and
    // then the series' notice.
    auto script = std::make_unique<ModalScript>(std::deque<ModalScript::Step>{
        {QStringLiteral("Form8"), [](QWidget* w) { Press(w, "tla1"); }},
        {QStringLiteral("Form7"), notice},
        {QStringLiteral("Form7"), notice},
    });
    window.dispatch(Command::MeasurementStart);

    EXPECT_TRUE(script->done());
    EXPECT_TRUE(script->unexpected.isEmpty()) << script->unexpected.join(u',').toStdString();
    script.reset();
    EXPECT_EQ(countingTitle, u8("Informace o měření pozadí"));
    ASSERT_EQ(notices.size(), 2);
    EXPECT_TRUE(notices[0].contains(u8("Měření bylo zastaveno příkazem STOP !")));
    EXPECT_TRUE(notices[1].contains(u8("Měření pozadí bylo ukončeno příkazem STOP !")));
    EXPECT_FALSE(dialogs.PromptShown());
    EXPECT_FLOAT_EQ(state.measurement.BackgroundRate, 0);
    // Ending before 20 s shows that the count stopped at once rather than running out its time.
    EXPECT_LT(clock.elapsedSeconds(), 20.0);
    QSqlQuery q(f.data2.handle());
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT COUNT(*) FROM Result")));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 0);
    EXPECT_TRUE(window.commandButton(Command::MeasurementStart)->isEnabled());
    EXPECT_TRUE(window.toolbar()->isEnabled());
}
