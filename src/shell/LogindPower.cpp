/*
 * Asks logind over the system D-Bus to power the computer off, and falls back to systemctl when no
 * system bus is connected. Each path waits at most ReplyTimeoutMs, and the failure text is
 * returned through reason when one is given.
 */
#include "shell/LogindPower.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>

namespace {
constexpr int ReplyTimeoutMs = 10000;
}

bool LogindPower::PowerOff(QString* reason) {
    QDBusConnection bus = QDBusConnection::systemBus();
    if (bus.isConnected()) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
            QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PowerOff"));
        // Not interactive: a touch panel has nobody to type an administrator's password.
        call << false;
        // This call blocks for up to ReplyTimeoutMs; an error reply or a timeout yields a
        // non-reply message whose error name and text become the reason.
        const QDBusMessage reply = bus.call(call, QDBus::Block, ReplyTimeoutMs);
        if (reply.type() == QDBusMessage::ReplyMessage)
            return true;
        if (reason)
            *reason = reply.errorName() + QStringLiteral(": ") + reply.errorMessage();
        return false;
    }

    // No system bus (a minimal system run as root): systemd directly.
    QProcess systemctl;
    systemctl.start(QStringLiteral("systemctl"),
                    {QStringLiteral("poweroff"), QStringLiteral("--no-ask-password")});
    if (systemctl.waitForFinished(ReplyTimeoutMs) &&
        systemctl.exitStatus() == QProcess::NormalExit && systemctl.exitCode() == 0)
        return true;
    if (reason) {
        *reason = QString::fromLocal8Bit(systemctl.readAllStandardError()).trimmed();
        // A process that never started writes nothing to stderr, so QProcess's own error text is
        // used instead.
        if (reason->isEmpty())
            *reason = systemctl.errorString();
    }
    return false;
}
