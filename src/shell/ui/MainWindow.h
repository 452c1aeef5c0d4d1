#pragma once

#include "core/Dialogs.h"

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
// command registered for the index by the subsystem that owns it.
class MainWindow final : public QWidget, public StatusLine {
    Q_OBJECT
public:
    enum class Panel { Hlavni, Mer_P, Graf_P, Vys_list, klav };

    MainWindow(AppState& state, Clock& clock, Dialogs& dialogs, QWidget* parent = nullptr);
    ~MainWindow() override;

    QFrame* panel(Panel which) const;
    void hideWorkPanels(); // Hlavni, Vys_list, Mer_P and Graf_P

    // Creates lvButtons_H1(index) on the given parent (a panel); its click goes to the dispatcher.
    QPushButton* addCommandButton(int index, QWidget* parent, const QString& caption,
                                  const QString& toolTip, const QRect& geometryPx);
    QPushButton* commandButton(int index) const;
    // The command run by the dispatcher for the index, after the access gate.
    void setCommand(int index, std::function<void()> command);
    // The command dispatcher: a click on lvButtons_H1(index).
    void dispatch(int index);
    // Called by a command that stopped early: the dispatcher then leaves the tool bar and the
    // pressed button as the command left them.
    void SkipCommonEnding() { skipCommonEnding_ = true; }

    // Enables (1) or disables (0) the tool-bar buttons 0, 2, 10, 11, 18 and 19.
    void SetToolbarEnabled(int flag);
    QWidget* toolbar() const; // Picture1

    void ShowStatusMessage(const QString& text, int seconds) override;
    QLabel* statusLine() const; // Label11

    QLineEdit* userNameBox() const; // Text2
    QPushButton* mcaSwitch() const; // MCA12
    QLabel* clockLabel() const;     // Cas_R
    // The six kit fields Text1(0..5) that the one-second timer paints (owned by the kit register).
    void setKitFields(const std::array<QLineEdit*, 6>& fields);
    // Runs the one-second timer's work once (clock text, kit field colours).
    void tickClock();

    // The instrument switch's click, set by the instrument link.
    void setMcaSwitchHandler(std::function<void()> handler);

private:
    void buildTitleArea();
    void buildWorkArea();
    void buildToolbar();
    QPushButton* makeToolButton(int index, const QString& toolTip, int topTwips);

    AppState& state_;
    Clock& clock_;
    Dialogs& dialogs_;
    std::map<int, QPushButton*> buttons_;
    std::map<int, std::function<void()>> commands_;
    std::array<QFrame*, 5> panels_{};
    std::array<QLineEdit*, 6> kitFields_{};
    QWidget* toolbar_ = nullptr;
    QLabel* status_ = nullptr;
    QLineEdit* userName_ = nullptr;
    QPushButton* mcaSwitch_ = nullptr;
    QLabel* clock_Label_ = nullptr;
    std::function<void()> mcaSwitchHandler_;
    bool skipCommonEnding_ = false;
    std::unique_ptr<ClockTimer> timer1_;
    std::unique_ptr<ClockTimer> timer2_;
};
