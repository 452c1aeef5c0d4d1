#pragma once

#include <QString>
#include <QStringList>

// The desktop's own on-screen keyboard, which the repeated-measurement window starts for its
// fields (LaunchSystemKeyboard). The program only starts it: it neither waits for it nor checks
// that it runs, and a system without one simply shows none.
namespace SystemKeyboard {

// The on-screen keyboards of Debian desktops, in the order they are tried.
QStringList Candidates();
// The first candidate found in the given folders (empty: the PATH); empty when there is none.
QString Find(const QStringList& folders = {});
// Starts the keyboard found, detached; false when there is none or it could not be started.
bool LaunchSystemKeyboard();

} // namespace SystemKeyboard
