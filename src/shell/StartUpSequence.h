#pragma once

#include <QString>

#include <functional>
#include <vector>

class PinStore;
class StartUpView;
struct ShellHooks;
struct Services;

// The start-up of the program, from the repeated measurement's settings to the instrument
// connection: the defaults, the folders, the databases, the kit register, MCA.CFG, the user and
// nuclide tables, the instrument warning (shown when the splash's timer has fired, and waited for
// until the worker acknowledges it; the rest of the program can be used meanwhile) and the
// connection to the active MCA. The steps the other subsystems carry out are ShellHooks; the
// screens are behind StartUpView.
class StartUpSequence {
public:
    StartUpSequence(Services& services, ShellHooks& hooks, PinStore& pins, StartUpView& view);

    void Run();
    // The splash's timer fired: the splash closes, and the warning is shown once start-up waits
    // for it.
    void SplashEnded();

    // Names of the steps in the order they ran (for the start-up's own checks).
    const std::vector<QString>& trace() const { return trace_; }

private:
    void Step(const QString& name, const std::function<void()>& hook);
    void ReadTables();
    void ShowInstrumentWarning();

    Services& services_;
    ShellHooks& hooks_;
    PinStore& pins_;
    StartUpView& view_;
    std::vector<QString> trace_;
    bool readyForWarning_ = false; // start-up waits for the warning (step 27)
    bool warningDue_ = false;      // the splash's timer fired before that
    bool warningShown_ = false;
};
