#pragma once

#include "FakeDialogs.h"
#include "TestServices.h"
#include "VirtualClock.h"

#include "app/Subsystems.h"
#include "core/TextFile.h"
#include "shell/SystemPower.h"
#include "shell/ui/Application.h"

#include <memory>

// The computer's power switch as the exit sequence uses it: requests are counted, never sent.
struct RecordingPower final : SystemPower {
    bool PowerOff(QString* reason) override {
        ++requests;
        if (refuse && reason)
            *reason = QStringLiteral("Access denied");
        return !refuse;
    }
    int requests = 0;
    bool refuse = false;
};

// An application in a temporary program folder, with virtual time and scripted dialogs. The
// application owns its state, clock and dialogs; the fixture keeps pointers to the fakes. The end
// of the program and the power-off are only counted.
struct ShellFixture : TestFolder {
    // With the subsystems: the whole program (instrument link, databases, screens), of the
    // demonstration build or the instrument build. `adjust` changes the options before the
    // application is built (a real clock, other ports).
    explicit ShellFixture(bool demonstration = true, bool withSubsystems = false,
                          const std::function<void(Application::Options&)>& adjust = {}) {
        Application::Options options;
        options.programFolder = folder.path();
        auto virtualClock = std::make_unique<VirtualClock>();
        clock = virtualClock.get();
        options.clock = std::move(virtualClock);
        options.makeDialogs = [this] {
            auto fake = std::make_unique<FakeDialogs>();
            dialogs = fake.get();
            return fake;
        };
        options.fastPinHashing = true;
        if (withSubsystems) {
            options.wireSubsystems =
                Subsystems::Wiring(demonstration ? Subsystems::Instrument::Demonstration
                                                 : Subsystems::Instrument::Mca);
            // The repeated measurement's settings, which start-up reads (a missing file is
            // reported).
            writeFile(QStringLiteral("OPAK.CFG"),
                      {"[Cas mereni]", " 10 ", "[Cas cekani]", " 0 ", " 0 ", " 5 ", "[Nuklid]",
                       " 0 ", "[STOP cetnost]", " 0 "});
        }
        auto recordingPower = std::make_unique<RecordingPower>();
        power = recordingPower.get();
        options.systemPower = std::move(recordingPower);
        options.endProgram = [this] { ++programEnds; };
        if (adjust)
            adjust(options);
        if (options.clock.get() != clock)
            clock = nullptr;
        app = std::make_unique<Application>(std::move(options));
        app->hooks().Beep = [this](int hz, int ms) { beeps.push_back({hz, ms}); };
    }

    // The whole program's subsystems (built with withSubsystems).
    Subsystems& subsystems() { return dynamic_cast<Subsystems&>(*app->subsystems()); }

    void writeUsers(const QStringList& namesAndRights) const {
        QStringList lines{QStringLiteral("Uživatelé")};
        lines += namesAndRights;
        writeFile(QStringLiteral("uzivatel.txt"), lines);
    }

    void writeNuclides() const {
        writeFile(QStringLiteral("NUKLIDY.DAT"),
                  {"1", "Tc-99m", "126", "154", "9", "Cs-137", "596", "728"});
    }

    // Logs in the user at the given position (0-based) without the dialog.
    void loginAs(int position) {
        app->hooks().RunLoginDialog = [position] { return position; };
        app->Login();
        app->hooks().RunLoginDialog = nullptr;
    }

    VirtualClock* clock = nullptr; // null when `adjust` gave another clock
    FakeDialogs* dialogs = nullptr;
    RecordingPower* power = nullptr;
    int programEnds = 0;
    std::unique_ptr<Application> app;
    std::vector<std::pair<int, int>> beeps;
};
