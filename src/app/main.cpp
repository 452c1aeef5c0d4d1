/*
 * Creates the Qt application, then runs the program in the build's demonstration mode.
 */
#include "app/TavorinApp.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    return TavorinApp::Run(TAVORIN_DEMO_MODE);
}
