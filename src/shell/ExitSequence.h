#pragma once

#include <QString>

#include <cstdint>
#include <functional>

class SystemPower;
struct Services;

// Leaving the program ("Návrat do systému") or switching the computer off ("Vypnutí PC") from
// the exit dialog Form2. The instrument settings are saved first, then the high voltage of both
// MCAs is switched off, so that no detector is left under voltage; every step that fails is
// skipped and the program ends whatever happened.
class ExitSequence {
public:
    enum class Choice { ReturnToSystem, PowerOff };

    static inline const QString LineSettings = QStringLiteral("115200,n,8,1");
    static inline const QString HighVoltageOffCommand = QStringLiteral("SN;HV=0");
    static inline const QString HighVoltageOffFailed = QStringLiteral("Cyba komunikace ! (HV)");

    // MCA.CFG and the instrument link as the exit uses them; the composition root wires them to
    // WriteMcaConfig and the MCA link.
    struct Instrument {
        std::function<void()> WriteMcaConfig;
        // False for an instrument without serial ports (the demonstration instrument): no high
        // voltage to switch off.
        std::function<bool()> HasSerialPorts;
        std::function<bool()> IsPortOpen;
        std::function<void()> ClosePort;
        // Stores the port number and settings as the ones in force, then opens the port.
        std::function<bool(int16_t portNumber, const QString& settings)> OpenPort;
        std::function<bool(const QString& command)> SendMcaCommand;
    };

    struct Seams {
        std::function<void(int, int)> beep; // frequency (Hz), length (ms)
        std::function<void()> endProgram;   // ends the program at once
    };

    ExitSequence(Services& services, Instrument instrument, SystemPower& power, Seams seams);

    // The steps after the dialog disabled its buttons: MCA.CFG, the high voltage off on port 1,
    // then port 2 (an instrument on serial ports only), the power-off for "Vypnutí PC", the end.
    void Run(Choice choice);
    // The beep, then the request to the system; a refusal changes nothing.
    void PowerOffComputer();

private:
    void SwitchHighVoltageOff(int16_t portNumber);

    Services& services_;
    Instrument instrument_;
    SystemPower& power_;
    Seams seams_;
};
