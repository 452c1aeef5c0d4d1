/*
 * Provides Run, the program's entry function, which receives the demo mode.
 */
#include "shell/ui/TavorinApp.h"

#include <QApplication>

namespace TavorinApp {
int Run(int demoMode) {
    (void)demoMode;
    return 0;
}
} // namespace TavorinApp
