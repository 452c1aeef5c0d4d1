#pragma once

#include <QString>

// What start-up asks of the screens: the splash, the main window with the user-name box Text2,
// the instrument switch MCA12 and the work-area panels. The application implements it with the
// widgets; tests may record the calls.
class StartUpView {
public:
    virtual ~StartUpView() = default;

    // frmSplash, shown until its own timer fires (StartUpSequence::SplashEnded), then closed.
    virtual void ShowSplash() = 0;
    virtual void CloseSplash() = 0;
    // Form1 shown, the splash kept above it while the splash is up.
    virtual void ShowMainWindow() = 0;
    virtual void ShowUserName(const QString& name) = 0;
    virtual void ShowMcaSwitchCaption(const QString& caption) = 0;
    // Hlavni shown, Graf_P and Mer_P hidden.
    virtual void ShowKitRegisterPanel() = 0;
};
