#pragma once

#include "FakeDialogs.h"
#include "VirtualClock.h"

#include "app/Subsystems.h"
#include "core/TextFile.h"
#include "shell/ui/Application.h"

#include <QFile>
#include <QTemporaryDir>

#include <memory>

// An application in a temporary program folder, with virtual time and scripted dialogs.
struct ShellFixture {
    // With the subsystems: the whole program (instrument link, databases, screens).
    explicit ShellFixture(int demoMode = 1, bool withSubsystems = false) {
        Application::Options options;
        options.demoMode = demoMode;
        options.programFolder = dir.path();
        auto virtualClock = std::make_unique<VirtualClock>();
        clock = virtualClock.get();
        options.clock = std::move(virtualClock);
        options.makeDialogs = [this](ShellState& shell) {
            auto fake = std::make_unique<FakeDialogs>(shell);
            dialogs = fake.get();
            return fake;
        };
        options.fastPinHashing = true;
        if (withSubsystems)
            options.wireSubsystems = Subsystems::Wiring();
        app = std::make_unique<Application>(std::move(options));
        app->hooks().Beep = [this](int hz, int ms) { beeps.push_back({hz, ms}); };
    }

    QString path(const QString& name) const { return dir.path() + u'/' + name; }

    // Writes a Windows-1250 file with the given line end.
    void writeFile(const QString& name, const QStringList& lines,
                   const QByteArray& eol = "\r\n") const {
        QFile file(path(name));
        file.open(QIODevice::WriteOnly);
        for (const QString& line : lines)
            file.write(TextFile::Encode(line) + eol);
    }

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
        app->hooks().RunLoginDialog = [this, position] {
            app->state().shell.PromptResult = 1;
            return position;
        };
        app->Login();
        app->hooks().RunLoginDialog = nullptr;
    }

    QTemporaryDir dir;
    VirtualClock* clock = nullptr;
    FakeDialogs* dialogs = nullptr;
    std::unique_ptr<Application> app;
    std::vector<std::pair<int, int>> beeps;
};
