#pragma once

#include <QString>

#include <functional>
#include <optional>

// Steps of start-up and commands that other subsystems carry out. Each does nothing until the
// subsystem that owns it is wired in.
struct ShellHooks {
    std::function<void()> ReadRepeatConfig; // OPAK.CFG
    std::function<void()> FillMethodNames;  // method names 0..13
    std::function<void()> CreateDatabases;  // kit.mdb and Results.mdb, created and upgraded
    std::function<void()> UpgradeDatabases; // also run by help
    std::function<void()> LoadKitGrid;
    std::function<void()> KitRegisterStartUp; // method list, buttons, fields of the register
    std::function<void()> ReadMcaConfig;
    std::function<void()> FillServiceFields;
    std::function<void()> WriteMcaConfig;
    std::function<void()> NuclidesLoaded; // fill the nuclide lists, select the first
    std::function<void()> KitRegisterListMode;
    std::function<void()> ShowKitRegister; // "Měření kitu": Hlavni in the mode it was left in
    std::function<void()> ReturnFromMeasurement; // "Storno" of the measurement panel
    std::function<void()> ConnectMca;
    std::function<void()> LoadTodaysResults;
    std::function<void()> CloseDatabases; // at the end of the program
    std::function<void(int, int)> Beep;   // frequency (Hz), length (ms)
    // Help without MANUAL.chm: the program's own manual at the current screen's chapter; false
    // when there is none.
    std::function<bool()> ShowManual;
    // Runs the login dialog modally; returns the chosen position (0-based) after "Ok", nothing
    // after "Storno".
    std::function<std::optional<int>()> RunLoginDialog;
    // An entry in the audit trail of logins (action as AuditAction names it, object, details).
    std::function<void(const QString&, const QString&, const QString&)> Audit;
};
