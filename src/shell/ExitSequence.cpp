#include "shell/ExitSequence.h"

#include "core/AppState.h"
#include "core/Clock.h"
#include "core/Dialogs.h"
#include "core/Services.h"
#include "shell/SystemPower.h"

#include <QtGlobal>

ExitSequence::ExitSequence(Services& services, Instrument instrument, SystemPower& power,
                           Seams seams)
    : services_(services), instrument_(std::move(instrument)), power_(power),
      seams_(std::move(seams)) {}

void ExitSequence::Run(Choice choice) {
    // Saved before the ports are reopened: the port number used for switching off is not stored.
    if (instrument_.WriteMcaConfig)
        instrument_.WriteMcaConfig();

    if (!instrument_.HasSerialPorts || instrument_.HasSerialPorts()) {
        SwitchHighVoltageOff(1);
        SwitchHighVoltageOff(2);
    }

    if (choice == Choice::PowerOff)
        PowerOffComputer();

    // Every kit and result was committed when it was stored; nothing else is saved here.
    if (seams_.endProgram)
        seams_.endProgram();
}

void ExitSequence::SwitchHighVoltageOff(int16_t portNumber) {
    const Instrument& mca = instrument_;
    if (!mca.SendMcaCommand)
        return;
    if (mca.IsPortOpen && mca.IsPortOpen() && mca.ClosePort)
        mca.ClosePort();
    // A port that fails to open fails the command, which reports it.
    if (mca.OpenPort)
        mca.OpenPort(portNumber, LineSettings);
    if (mca.SendMcaCommand(HighVoltageOffCommand))
        return;
    services_.status.ShowStatusMessage(HighVoltageOffFailed, 1);
    if (portNumber == 1)
        services_.clock.waitSeconds(1.2);
}

void ExitSequence::PowerOffComputer() {
    if (seams_.beep)
        seams_.beep(200, 100);
    // A refusal (no right to switch off, no session) leaves the computer on; the program still
    // ends, as the worker asked to leave it.
    QString reason;
    if (!power_.PowerOff(&reason))
        qWarning("The system refused to switch the computer off: %s", qUtf8Printable(reason));
}
