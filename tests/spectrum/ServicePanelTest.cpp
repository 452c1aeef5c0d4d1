/*
 * Drives the service panel on a real MainWindow. The fixture fills the state with one user, two
 * nuclides, the MCA address and the service values, then builds the window and the panel and shows
 * the window. An McaModel answers the fake line; in the demonstration fixture the link also gets a
 * DemoInstrument on the test folder. Tests send commands through window->dispatch, find widgets by
 * object name, and check labels, button states, geometry and the commands the MCA received. A
 * standalone test draws a MeasurementPlot on a bare widget.
 */
#include "SpectrumFixture.h"
#include "TouchSize.h"

#include "shell/ui/MainWindow.h"
#include "spectrum/ui/MeasurementPlot.h"
#include "spectrum/ui/ServicePanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <memory>

// The service panel on the real main window: the buttons reach it through the dispatcher, the
// fields take hardware keys, and a control measurement in the demonstration build draws.
class ServicePanelTest : public ServicesTest {
protected:
    // The state is filled before the window and the panel are built from it in this body.
    explicit ServicePanelTest(bool demonstration = false) : demonstration_(demonstration) {
        state.shell.Users.push_back({QStringLiteral("Technik"), QStringLiteral("1111")});
        state.shell.CurrentUserIndex = 1;
        state.shell.Nuclides.push_back({1, QStringLiteral("Tc-99m"), 126, 154});
        state.shell.Nuclides.push_back({5, QStringLiteral("Cs-137"), 600, 720});
        link.SetMcaAddress(QStringLiteral("01"));
        state.instrument.McaConnected = -1;
        state.instrument.ShownSpectrum.assign(1025, 0);
        state.mca.PeakCentre = 512;
        state.mca.HighVoltage[1] = 750;
        state.mca.CountTime = 10;
        window = std::make_unique<MainWindow>(state, clock, dialogs);
        panel = std::make_unique<ServicePanel>(*window, services, link);
        panel->FillNuclideList();
        window->show();
    }
    // The panel is dropped before the window it was built on.
    ~ServicePanelTest() override {
        panel.reset();
        window.reset();
    }

    // A missing widget adds a failure naming it and comes back as null.
    template <typename T> T* Find(const QString& name) {
        T* widget = window->findChild<T*>(name);
        EXPECT_NE(widget, nullptr) << name.toStdString();
        return widget;
    }

    // Declared before link, so it is already set when link's initialiser reads it; members are
    // initialised in declaration order.
    const bool demonstration_;
    FakeLine line{clock};
    // Scripts the MCA's answers on the line; its received log and texts() show which commands the
    // panel sent.
    McaModel mca{line, clock};
    // Only the demonstration fixture gives the link a DemoInstrument; otherwise it receives null.
    McaLink link{services, line.factory(),
                 demonstration_ ? std::make_unique<DemoInstrument>(folder.path()) : nullptr};
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<ServicePanel> panel;
};

// The fields show the high voltage 750 and the peak centre 512, and of the listed buttons only 15
// starts disabled; the all-zero spectrum gives the top Y label 1,1E+01, from the scale of 11.
TEST_F(ServicePanelTest, ServisMcaOpensThePanelWithItsControls) {
    window->dispatch(Command::ServiceMca);
    QFrame* grafP = window->panel(MainWindow::Panel::Graf_P);
    EXPECT_TRUE(grafP->isVisible());
    EXPECT_EQ(Find<QLineEdit>(QStringLiteral("Text1s_1"))->text(), QStringLiteral("750"));
    EXPECT_EQ(Find<QLineEdit>(QStringLiteral("Text1s_3"))->text(), QStringLiteral("512"));
    for (int index : {12, 14, 16, 17, 24})
        EXPECT_TRUE(Find<QPushButton>(QStringLiteral("lvButtons_H1_%1").arg(index))->isEnabled())
            << index;
    EXPECT_FALSE(Find<QPushButton>(QStringLiteral("lvButtons_H1_15"))->isEnabled());
    EXPECT_TRUE(Find<QFrame>(QStringLiteral("KURZOR"))->isVisible());
    EXPECT_EQ(Find<QLabel>(QStringLiteral("LabelY1_4"))->text(), QStringLiteral("1,1E+01"));
    EXPECT_EQ(Find<QLabel>(QStringLiteral("Label7"))->text(), QStringLiteral("Kurzor : 512 / 0"));

    auto* check2 = Find<QCheckBox>(QStringLiteral("Check2"));
    check2->click();
    EXPECT_EQ(check2->text(), QStringLiteral("Eng"));
    // Once Check2 switches to keV, the middle label, channel 512, reads 661,6.
    EXPECT_EQ(Find<QLabel>(QStringLiteral("PopisX_3"))->text(), QStringLiteral("661,6"));
    auto* check1 = Find<QCheckBox>(QStringLiteral("Check1"));
    check1->click();
    EXPECT_EQ(check1->text(), QStringLiteral("LOG"));
    EXPECT_EQ(state.plot.LogScale, 1);
}

// Every x label stands inside the plot's width with its whole text, in channels and in keV
// (the last one, "1024" or "1323,2", used to be cut at the panel's edge).
TEST_F(ServicePanelTest, AxisLabelsStayInsideThePlot) {
    window->dispatch(Command::ServiceMca);
    QFrame* grafP = window->panel(MainWindow::Panel::Graf_P);
    QWidget* graf1 = Find<QWidget>(QStringLiteral("graf1"));
    auto* check2 = Find<QCheckBox>(QStringLiteral("Check2"));
    for (const char* last : {"1024", "1323,2"}) {
        SCOPED_TRACE(last);
        EXPECT_EQ(Find<QLabel>(QStringLiteral("PopisX_6"))->text(), QString::fromLatin1(last));
        for (int k = 0; k < 7; ++k) {
            auto* label = Find<QLabel>(QStringLiteral("PopisX_%1").arg(k));
            const QRect r = label->geometry();
            EXPECT_GE(r.left(), graf1->geometry().left()) << k;
            EXPECT_LE(r.right(), graf1->geometry().right()) << k;
            EXPECT_TRUE(grafP->rect().contains(r)) << k;
            EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), r.width()) << k;
        }
        check2->click();
    }
}

TEST_F(ServicePanelTest, HardwareKeysEditTheHighVoltage) {
    window->dispatch(Command::ServiceMca);
    auto* hv = Find<QLineEdit>(QStringLiteral("Text1s_1"));
    window->activateWindow();
    // Focus only moves inside an active window, and setting the focus is what records field index
    // 1.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    hv->setFocus();
    EXPECT_EQ(state.service.ServiceFieldIndex, 1);
    // The double click opens the on-screen keyboard panel, which shrinks Graf_P to 226 px until
    // Return closes it.
    QTest::mouseDClick(hv, Qt::LeftButton);
    EXPECT_EQ(window->panel(MainWindow::Panel::Graf_P)->height(), 226);
    EXPECT_TRUE(window->panel(MainWindow::Panel::klav)->isVisible());
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(hv, Qt::Key_Backspace);
    // The non-digits are dropped, so after the three backspaces the field ends as "800".
    QTest::keyClicks(hv, QStringLiteral("8x0-0"));
    EXPECT_EQ(hv->text(), QStringLiteral("800"));
    dialogs.expectMessage(QStringLiteral("POZOR, VN nastaveno U = 800 [V]"));
    QTest::keyClick(hv, Qt::Key_Return);
    EXPECT_TRUE(dialogs.allAnswered());
    ASSERT_FALSE(mca.received.empty());
    // The value sent is twice the value shown: 800 V goes out as HV=1600.
    EXPECT_EQ(mca.texts().back(), QStringLiteral("SN;HV=1600"));
    EXPECT_GT(window->panel(MainWindow::Panel::Graf_P)->height(), 226);
    EXPECT_FALSE(window->panel(MainWindow::Panel::klav)->isVisible());
}

class DemoServicePanelTest : public ServicePanelTest {
protected:
    DemoServicePanelTest() : ServicePanelTest(true) {}
};

// The demonstration build runs a 3 s control measurement on Cs-137 and must draw the spectrum it
// builds up, showing the final labels and a red window.
TEST_F(DemoServicePanelTest, DemonstrationControlMeasurementDrawsTheGrowingSpectrum) {
    {
        // Writes test.spk little-endian: a 16-bit 1024, two 32-bit zeros, then 1024 32-bit counts.
        QFile file(path(QStringLiteral("test.spk")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        QDataStream out(&file);
        out.setByteOrder(QDataStream::LittleEndian);
        out << qint16(1024) << qint32(0) << qint32(0);
        for (int i = 1; i <= 1024; ++i) // a photopeak at 512 on a falling background
            out << qint32(200 * std::exp(-i / 300.0) +
                          900 * std::exp(-std::pow((i - 512) / 25.0, 2)));
    }
    window->dispatch(Command::ServiceMca);
    // Index 1 picks Cs-137, the second nuclide, and the 3 s count time is what the time label
    // shows when the count ends.
    Find<QComboBox>(QStringLiteral("Combo2"))->setCurrentIndex(1);
    Find<QLineEdit>(QStringLiteral("Text1s_5"))->setText(QStringLiteral("3"));
    // Checked at 1.2 s, while the count runs: start and button 2 are locked, stop and button 24
    // are available.
    clock.at(1.2, [&] {
        EXPECT_FALSE(Find<QPushButton>(QStringLiteral("lvButtons_H1_12"))->isEnabled());
        EXPECT_TRUE(Find<QPushButton>(QStringLiteral("lvButtons_H1_15"))->isEnabled());
        EXPECT_FALSE(Find<QPushButton>(QStringLiteral("lvButtons_H1_2"))->isEnabled());
        EXPECT_TRUE(Find<QPushButton>(QStringLiteral("lvButtons_H1_24"))->isEnabled());
    });
    window->dispatch(Command::ControlStart);

    EXPECT_EQ(Find<QLabel>(QStringLiteral("Label2_24"))->text(), QStringLiteral("Čas : 3 / 3"));
    // The labels show the final spectrum: its window (Cs-137 chosen in Combo2) and its total.
    const int32_t windowCounts = PlotMath::FrameFor(state.instrument.ShownSpectrum, state,
                                                    {1, PlotMath::ServiceCalibrationKev})
                                     .PeakWindowCounts;
    int32_t total = 0;
    for (int i = 1; i <= 1024; ++i)
        total += state.instrument.ShownSpectrum[size_t(i)];
    EXPECT_EQ(Find<QLabel>(QStringLiteral("Label2_22"))->text(),
              QStringLiteral("N[Imp] = %1 / %2").arg(windowCounts).arg(total));
    EXPECT_GT(windowCounts, 0);
    EXPECT_TRUE(Find<QPushButton>(QStringLiteral("lvButtons_H1_12"))->isEnabled());
    EXPECT_FALSE(Find<QPushButton>(QStringLiteral("lvButtons_H1_15"))->isEnabled());

    // The red window shows in the plot.
    const QImage shot = Find<QWidget>(QStringLiteral("graf1"))->grab().toImage();
    bool red = false;
    // Stops at the first pixel with the window colour.
    for (int x = 0; x < shot.width() && !red; ++x)
        for (int y = 0; y < shot.height() && !red; ++y)
            red = shot.pixelColor(x, y) == QColor(250, 150, 150);
    EXPECT_TRUE(red);
    // When the variable is set, a picture of the window is saved there; otherwise nothing is
    // written.
    const QString snapshots = qEnvironmentVariable("TAVORIN_SNAPSHOT_DIR");
    if (!snapshots.isEmpty())
        window->grab().save(snapshots + QStringLiteral("/service_panel.png"));
}

// On a flat 4 the measurement window 465..559 holds 95 channels, so the sum is 4 × 95; the scale 4
// × 1.1 rounds to the minimum 11, hence 1,1E+01.
TEST(MeasurementPlotWidget, DrawsWithTheMeasurementCalibration) {
    AppState state;
    state.instrument.ShownSpectrum.assign(1025, 4);
    state.shell.Nuclides.push_back({5, QStringLiteral("Cs-137"), 600, 720});
    state.mca.PeakCentre = 512;
    QWidget merP;
    // The parent widget owns the plot and deletes it.
    auto* plot = new MeasurementPlot(&merP, QRect(70, 10, 620, 200)); // owned by the panel
    const auto frame = PlotMath::FrameFor(state.instrument.ShownSpectrum, state,
                                          {0, PlotMath::MeasurementCalibrationKev});
    plot->DrawMeasurementPlot(state, frame);
    EXPECT_EQ(state.plot.WindowLow, 465);
    EXPECT_EQ(state.plot.WindowHigh, 559);
    EXPECT_EQ(frame.PeakWindowCounts, 4 * (559 - 465 + 1));
    EXPECT_EQ(merP.findChild<QLabel*>(QStringLiteral("LabelY_4"))->text(),
              QStringLiteral("1,1E+01"));
    EXPECT_NE(merP.findChild<QWidget*>(QStringLiteral("graf0")), nullptr);
}

// "Info HW" opens Form_info frameless, on top and not modal; its log shows the loading's
// exchanges, its sliders show and set the settings, "HW nastav" sends them, and Command1_0 closes
// and deletes the form.
TEST_F(ServicePanelTest, InfoHwOpensFormInfoOnTopAndNotModal) {
    window->dispatch(Command::ServiceMca);
    window->dispatch(Command::InfoHw);

    auto* form = window->findChild<QDialog*>(QStringLiteral("Form_info"));
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(form->isModal());
    EXPECT_TRUE(form->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(form->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(form->findChild<QLabel*>(QStringLiteral("Label6"))->text(),
              QStringLiteral("Informace of MCA"));
    EXPECT_TRUE(form->findChild<QPushButton*>(QStringLiteral("Option2_0"))->isChecked());
    EXPECT_FALSE(form->findChild<QPushButton*>(QStringLiteral("Option2_1"))->isChecked());
    EXPECT_TRUE(form->findChild<QPushButton*>(QStringLiteral("Option1_0"))->isChecked());
    EXPECT_TRUE(window->commandButton(Command::InfoHw)->isEnabled());

    // The log, white on black: the loading's "GA", then "GS" and "GN;HW" of "Info HW".
    auto* text1 = form->findChild<QPlainTextEdit*>(QStringLiteral("Text1"));
    ASSERT_NE(text1, nullptr);
    EXPECT_EQ(text1->palette().color(QPalette::Base), QColor(Qt::black));
    EXPECT_EQ(text1->palette().color(QPalette::Text), QColor(Qt::white));
    EXPECT_TRUE(
        text1->toPlainText().startsWith(QStringLiteral("\nČtení adresy MCA\n#GA\nOk\n!GA01\n")))
        << text1->toPlainText().toStdString();
    EXPECT_TRUE(
        text1->toPlainText().contains(QStringLiteral("\nStav MCA\n#01GS\nOk\n!01GS;0000\n")));
    EXPECT_TRUE(text1->toPlainText().endsWith(
        QStringLiteral("Aktuální nastavení MCA\n#01GN;HW\nOk\n"
                       "!01GN;HW;LLD=20;ULD=1023;MI=10;ZES=1500;HV=1600;")));

    // The sliders show the settings as loaded; moving one sets it at once.
    auto* hscroll4 = form->findChild<QScrollBar*>(QStringLiteral("HScroll4"));
    ASSERT_NE(hscroll4, nullptr);
    // For a finger: the log scrolls by a drag, the sliders' arrows and thumbs are 40 px.
    ExpectTouchScrolling(text1);
    for (int s = 1; s <= 4; ++s)
        ExpectFingerSized(form->findChild<QScrollBar*>(QStringLiteral("HScroll%1").arg(s)));
    EXPECT_LE(form->height(), 600);
    EXPECT_EQ(hscroll4->value(), 750);
    EXPECT_EQ(form->findChild<QLabel*>(QStringLiteral("Label8"))->text(), QStringLiteral("750"));
    // A page step adds 10: 750 becomes 760, and the state follows at once.
    hscroll4->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(hscroll4->value(), 760);
    EXPECT_FLOAT_EQ(state.mca.HighVoltage[1], 760.0f);
    EXPECT_EQ(form->findChild<QLabel*>(QStringLiteral("Label8"))->text(), QStringLiteral("760"));
    EXPECT_EQ(form->findChild<QLabel*>(QStringLiteral("Label3"))->text(), QStringLiteral("0,5"));
    // Read back by "Info HW" after the loading: not shown, and not what "HW nastav" sends.
    EXPECT_FLOAT_EQ(state.mca.Gain[1], 1.5f);

    // "HW nastav" sends the values shown and writes the high voltage into the service field.
    QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("Command1_5")), Qt::LeftButton);
    // The high voltage goes out doubled, 760 as HV=1520, with the gain 0,5 sent as ZES=500; the
    // configuration file is written as well.
    EXPECT_EQ(mca.texts().back(), QStringLiteral("SN;HV=1520;MI=10;ZES=500;LLD=0;ULD=1023"));
    EXPECT_EQ(Find<QLineEdit>(QStringLiteral("Text1s_1"))->text(), QStringLiteral("760"));
    EXPECT_TRUE(QFile::exists(folder.path() + QStringLiteral("/MCA.CFG")));

    QPointer<QDialog> guard(form);
    QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("Command1_0")), Qt::LeftButton);
    EXPECT_FALSE(form->isVisible());
    // The form is deleted later, so posted deferred deletes are flushed before the guard is
    // checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
}

// Answering the calibration prompt with "Storno" through the real window leaves the toolbar and
// the calibration button enabled and sends nothing.
TEST_F(ServicePanelTest, KalibraceStornoLeavesTheToolBarEnabled) {
    window->dispatch(Command::ServiceMca);
    dialogs.expectPrompt(2, QStringLiteral("Vlož kontrolní zářič Cs-137 na detektor"));
    window->dispatch(Command::Calibration);
    EXPECT_TRUE(dialogs.allAnswered());
    EXPECT_TRUE(window->toolbar()->isEnabled());
    EXPECT_TRUE(window->commandButton(Command::Calibration)->isEnabled());
    EXPECT_TRUE(mca.received.empty());
}

// Only the first GSZ reports status "0"; every later one reports "1", and "CSP" gets no answer, so
// Stop cannot end the calibration and the toolbar stays locked until the unknown outcome is shown.
TEST_F(ServicePanelTest, StopUnansweredDuringTheCalibrationLeavesTheToolBarLocked) {
    // An MCA that calibrates for ever and does not answer "CSP".
    int polls = 0;
    line.responder = [&polls](FakeLine& l, const QByteArray& frame) {
        const QByteArray text = frame.mid(3).chopped(1);
        if (text == "GSZ")
            l.send(polls++ == 0 ? "!01GSZ;0;0;0;0\r" : "!01GSZ;1;0;0;0\r", 0.02);
        else if (text.startsWith("CSZ"))
            l.send("!01CSZ;0\r", 0.02);
    };
    window->dispatch(Command::ServiceMca);
    // Set after the panel opens, so the status windows shown while polling pass without an answer.
    dialogs.passModelessTitle = QStringLiteral("Informace");
    dialogs.expectPrompt(1, QStringLiteral("Vlož kontrolní zářič"));
    dialogs.expectPrompt(1, QStringLiteral("POZOR, výsledek kalibrace není znám !"));
    bool toolbarAfterStop = true;
    clock.at(2.5, [&] {
        window->dispatch(Command::ControlStop);
        toolbarAfterStop = window->toolbar()->isEnabled();
    });

    window->dispatch(Command::Calibration);

    EXPECT_TRUE(dialogs.allAnswered());
    EXPECT_FALSE(toolbarAfterStop);
    EXPECT_TRUE(window->toolbar()->isEnabled());
    EXPECT_TRUE(window->commandButton(Command::ControlStart)->isEnabled());
    EXPECT_FALSE(window->commandButton(Command::ControlStop)->isEnabled());
}
