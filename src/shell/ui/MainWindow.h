#pragma once

#include "core/Command.h"
#include "core/Dialogs.h"
#include "ui/MainScreen.h"

#include <QWidget>

#include <array>
#include <functional>
#include <map>
#include <memory>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class ClockTimer;
class Clock;
struct AppState;

// Form1: the 800 x 600 main window. A title area, a work area showing one of four panels, the tool
// bar on the right and the status line at the bottom. Every command button is an element of
// lvButtons_H1; a click goes to the dispatcher, which checks access, switches panels and runs the
// command registered for the button by the subsystem that owns it.
class MainWindow final : public QWidget, public MainScreen, public StatusLine {
    Q_OBJECT
public:
    MainWindow(AppState& state, Clock& clock, Dialogs& dialogs, QWidget* parent = nullptr);
    ~MainWindow() override;

    QWidget* widget() override { return this; }
    QFrame* panel(Panel which) const override;
    void hideWorkPanels(); // Hlavni, Vys_list, Mer_P and Graf_P

    QPushButton* addCommandButton(Command command, QWidget* parent, const QString& caption,
                                  const QString& toolTip, const QRect& geometryPx) override;
    QPushButton* commandButton(Command command) const override;
    void setCommand(Command command, std::function<void()> run) override;
    // For a command whose owner is built only when first needed: the first dispatch of the
    // command builds it (the owner then sets the command), and runs the command.
    void setCommandOwner(Command command, std::function<void()> build);
    // The command dispatcher: a click on the command's button.
    void dispatch(Command command);
    void SkipCommonEnding() override { skipCommonEnding_ = true; }

    // Enables (1) or disables (0) the tool-bar buttons (Commands::Toolbar).
    void SetToolbarEnabled(int flag) override;
    QWidget* toolbar() const override; // Picture1

    void ShowStatusMessage(const QString& text, int seconds) override;
    QLabel* statusLine() const; // Label11

    QLineEdit* userNameBox() const;          // Text2
    QPushButton* mcaSwitch() const override; // MCA12
    QLabel* clockLabel() const;              // Cas_R
    // The kit fields are owned by the kit register.
    void setKitFields(const std::array<QLineEdit*, 6>& fields) override;
    void setKitStartMeasures(std::function<bool()> startsMeasurement) override;
    // Runs the one-second timer's work once (clock text, kit field colours).
    void tickClock();

    // The instrument switch's click, set by the instrument link.
    void setMcaSwitchHandler(std::function<void()> handler);

private:
    void buildTitleArea();
    void buildWorkArea();
    void buildToolbar();
    QPushButton* makeToolButton(Command command, const QString& toolTip, int topTwips);

    AppState& state_;
    Clock& clock_;
    Dialogs& dialogs_;
    std::map<Command, QPushButton*> buttons_;
    std::map<Command, std::function<void()>> commands_;
    std::map<Command, std::function<void()>> owners_; // not built yet
    std::array<QFrame*, 5> panels_{};
    std::array<QLineEdit*, 6> kitFields_{};
    QWidget* toolbar_ = nullptr;
    QLabel* status_ = nullptr;
    QLineEdit* userName_ = nullptr;
    QPushButton* mcaSwitch_ = nullptr;
    QLabel* clock_Label_ = nullptr;
    std::function<void()> mcaSwitchHandler_;
    std::function<bool()> kitStartMeasures_;
    bool skipCommonEnding_ = false;
    std::unique_ptr<ClockTimer> timer1_;
    std::unique_ptr<ClockTimer> timer2_;
};
