#include "app/TavorinApp.h"

#include "app/ProgramLock.h"
#include "app/Subsystems.h"
#include "shell/ui/Application.h"
#include "shell/ui/MessageDialog.h"
#include "ui/QtTranslation.h"
#include "ui/Screen.h"

#include <QApplication>
#include <QLocale>

#include <cstdio>

namespace TavorinApp {

int Run(int demoMode) {
    QApplication::setApplicationName(demoMode ? QStringLiteral("Tavorin_2k_DEMO")
                                              : QStringLiteral("Tavorin_2k"));
    // The program speaks Czech; a machine without a locale setting gets Czech number and date
    // formats rather than the C locale's.
    if (QLocale::system().language() == QLocale::C)
        QLocale::setDefault(QLocale(QLocale::Czech, QLocale::CzechRepublic));
    // Before anything reads or writes a file of the folder: one program per folder.
    const QString folder = QCoreApplication::applicationDirPath();
    const ProgramLock lock(folder);
    if (lock.state() == ProgramLock::State::TakenByAnother) {
        const QString text = ProgramLock::AlreadyRunningText(folder);
        std::fprintf(stderr, "Tavorin: %s\n", text.toLocal8Bit().constData());
        std::fflush(stderr);
        MessageDialog box(MessageIcon::Critical, text, QStringLiteral("Tavorin"));
        box.adjustSize();
        Screen::CentreOver(&box, nullptr);
        box.exec();
        return 1;
    }
    if (lock.state() == ProgramLock::State::Unavailable)
        std::fprintf(stderr, "Tavorin: složku programu nelze zamknout (%s)\n",
                     lock.reason().toLocal8Bit().constData());
    if (auto* application = QCoreApplication::instance())
        QtTranslation::InstallCzech(*application);
    Application::Options options;
    options.programFolder = folder;
    options.wireSubsystems = Subsystems::Wiring(demoMode ? Subsystems::Instrument::Demonstration
                                                         : Subsystems::Instrument::Mca);
    Application app(std::move(options));
    app.StartUp();
    return QApplication::exec();
}

} // namespace TavorinApp
