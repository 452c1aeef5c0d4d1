#pragma once

// The program: the application object with every subsystem wired in; runs the start-up and then
// the event loop.
namespace TavorinApp {
int Run(int demoMode);
}
