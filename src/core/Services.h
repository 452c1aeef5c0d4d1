#pragma once

#include <QString>

class Clock;
class Dialogs;
class StatusLine;
struct AppState;

// What every subsystem is handed: the state, the clock, the dialogs, the status line and the
// program folder. Held by reference; the application object (or a test) owns them all.
struct Services {
    AppState& state;
    Clock& clock;
    Dialogs& dialogs;
    StatusLine& status;
    QString programFolder;

    QString path(const QString& fileName) const { return programFolder + u'/' + fileName; }
};
