// manual-build SOURCE OUTPUT: the manual's Markdown chapters of SOURCE as HTML pages in OUTPUT,
// with the images they show. Exit status 1, and every problem listed, when a link or an image
// leads nowhere.

#include "help/ManualBuilder.h"

#include <QGuiApplication>
#include <QTextStream>

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3) {
        err << "Usage: manual-build SOURCE-FOLDER OUTPUT-FOLDER\n";
        return 2;
    }
    const ManualBuilder::Result result = ManualBuilder::Build(args[1], args[2]);
    for (const QString& problem : result.problems)
        err << "manual-build: " << problem << "\n";
    return result.ok ? 0 : 1;
}
