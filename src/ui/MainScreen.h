#pragma once

#include "core/Command.h"

#include <QRect>
#include <QString>

#include <array>
#include <functional>

class QFrame;
class QLineEdit;
class QPushButton;
class QWidget;

// The main window Form1 as the panels of the subsystems see it: the work-area panels, the command
// buttons of lvButtons_H1 and the dispatcher that runs them, the tool bar and the instrument
// switch. The shell's MainWindow implements it; a panel never includes the window itself.
class MainScreen {
public:
    enum class Panel { Hlavni, Mer_P, Graf_P, Vys_list, klav };

    virtual ~MainScreen() = default;

    // The window as a parent for dialogs.
    virtual QWidget* widget() = 0;
    virtual QFrame* panel(Panel which) const = 0;

    // Creates the command's button lvButtons_H1(index) on the given parent (a panel); its click
    // goes to the dispatcher.
    virtual QPushButton* addCommandButton(Command command, QWidget* parent, const QString& caption,
                                          const QString& toolTip, const QRect& geometryPx) = 0;
    virtual QPushButton* commandButton(Command command) const = 0;
    // What the dispatcher runs for the command, after its access gate.
    virtual void setCommand(Command command, std::function<void()> run) = 0;
    // Called by a command that stopped early: the dispatcher then leaves the tool bar and the
    // pressed button as the command left them.
    virtual void SkipCommonEnding() = 0;

    // Enables (1) or disables (0) the tool-bar buttons; any other value does nothing.
    virtual void SetToolbarEnabled(int flag) = 0;
    virtual QWidget* toolbar() const = 0;       // Picture1
    virtual QPushButton* mcaSwitch() const = 0; // MCA12

    // The six kit fields Text1(0..5) that the one-second timer paints.
    virtual void setKitFields(const std::array<QLineEdit*, 6>& fields) = 0;
    // Asked by the access gate: true while the kit register's lvButtons_H1(3) starts the
    // measurement of the chosen kit ("Start"), false while it edits kits ("Nový", "Storno").
    virtual void setKitStartMeasures(std::function<bool()> startsMeasurement) = 0;
};
