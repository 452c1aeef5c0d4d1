#pragma once

#include <QString>

#include <array>

// The commands of the main window's dispatcher. The value is the element of the button array
// lvButtons_H1 that runs the command; the button's objectName carries it ("lvButtons_H1_9").
// The window has no element 1 or 13.
enum class Command : int {
    Exit = 0,                 // tool bar, "Ukončení práce s programem"
    ServiceMca = 2,           // tool bar, "Servis MCA"
    KitStartOrNew = 3,        // Hlavni: "Start" in list mode, "Nový" or "Storno" in detail mode
    KitSave = 4,              // Hlavni: "Ulož"
    KitChange = 5,            // Hlavni: "Změň"
    KitDelete = 6,            // Hlavni: "Vymaž"
    KitSelect = 7,            // Hlavni: "Vyber" / "Výběr"
    MeasurementCancel = 8,    // Mer_P: "Storno"
    MeasurementStart = 9,     // Mer_P: "Start"
    Help = 10,                // tool bar, "Zobrazení nápovědy"
    KitMeasurement = 11,      // tool bar, "Měření kitu"
    ControlStart = 12,        // Graf_P: "Start" of the control measurement
    Calibration = 14,         // Graf_P: "Kalibrace"
    ControlStop = 15,         // Graf_P: "Stop"
    SpectrumExport = 16,      // Graf_P: "Spektrum"
    InfoHw = 17,              // Graf_P: "Info HW"
    Login = 18,               // tool bar, "Zadání uživatele"
    Results = 19,             // tool bar, "Výsledky měření"
    ResultInfo = 20,          // Vys_list: "Info"
    ResultSelect = 21,        // Vys_list: "Vyber"
    ResultDelete = 22,        // Vys_list: "Zruš"
    ResultPrint = 23,         // Vys_list: "Tisk"
    RepeatedMeasurement = 24, // Graf_P: "Opak.měř."
};

namespace Commands {

// The element of lvButtons_H1 that runs the command.
constexpr int Index(Command command) {
    return static_cast<int>(command);
}

// objectName of the command's button: "lvButtons_H1_<index>".
inline QString ButtonName(Command command) {
    return QStringLiteral("lvButtons_H1_%1").arg(Index(command));
}

// Every command, in index order.
inline constexpr std::array<Command, 23> All = {Command::Exit,
                                                Command::ServiceMca,
                                                Command::KitStartOrNew,
                                                Command::KitSave,
                                                Command::KitChange,
                                                Command::KitDelete,
                                                Command::KitSelect,
                                                Command::MeasurementCancel,
                                                Command::MeasurementStart,
                                                Command::Help,
                                                Command::KitMeasurement,
                                                Command::ControlStart,
                                                Command::Calibration,
                                                Command::ControlStop,
                                                Command::SpectrumExport,
                                                Command::InfoHw,
                                                Command::Login,
                                                Command::Results,
                                                Command::ResultInfo,
                                                Command::ResultSelect,
                                                Command::ResultDelete,
                                                Command::ResultPrint,
                                                Command::RepeatedMeasurement};

// The tool-bar buttons that SetToolbarEnabled switches.
inline constexpr std::array<Command, 6> Toolbar = {Command::Exit,  Command::ServiceMca,
                                                   Command::Help,  Command::KitMeasurement,
                                                   Command::Login, Command::Results};

} // namespace Commands
