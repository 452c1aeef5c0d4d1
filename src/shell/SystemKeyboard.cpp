/*
 * Looks for an on-screen keyboard by trying each name from Candidates in turn with
 * QStandardPaths::findExecutable, and starts the first one found as a detached process.
 */
#include "shell/SystemKeyboard.h"

#include <QProcess>
#include <QStandardPaths>

namespace SystemKeyboard {

QStringList Candidates() {
    return {QStringLiteral("onboard"), QStringLiteral("florence"),
            QStringLiteral("matchbox-keyboard"), QStringLiteral("squeekboard")};
}

QString Find(const QStringList& folders) {
    for (const QString& name : Candidates()) {
        const QString path = QStandardPaths::findExecutable(name, folders);
        if (!path.isEmpty())
            return path;
    }
    return QString();
}

bool LaunchSystemKeyboard() {
    const QString program = Find();
    // startDetached is tried only when a program was found.
    return !program.isEmpty() && QProcess::startDetached(program, {});
}

} // namespace SystemKeyboard
