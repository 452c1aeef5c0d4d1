#include "app/TavorinApp.h"

#include "app/Subsystems.h"
#include "shell/ui/Application.h"

#include <QApplication>
#include <QLocale>

namespace TavorinApp {

int Run(int demoMode) {
    QApplication::setApplicationName(demoMode ? QStringLiteral("Tavorin_2k_DEMO")
                                              : QStringLiteral("Tavorin_2k"));
    // The program speaks Czech; a machine without a locale setting gets Czech number and date
    // formats rather than the C locale's.
    if (QLocale::system().language() == QLocale::C)
        QLocale::setDefault(QLocale(QLocale::Czech, QLocale::CzechRepublic));
    Application::Options options;
    options.programFolder = QCoreApplication::applicationDirPath();
    options.wireSubsystems = Subsystems::Wiring(demoMode ? Subsystems::Instrument::Demonstration
                                                         : Subsystems::Instrument::Mca);
    Application app(std::move(options));
    app.StartUp();
    return QApplication::exec();
}

} // namespace TavorinApp
