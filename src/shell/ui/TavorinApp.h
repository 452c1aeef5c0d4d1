#pragma once

// The application object: owns the state, the clock, the dialogs, the main window and the
// subsystems, runs the start-up and then the event loop.
namespace TavorinApp {
int Run(int demoMode);
}
