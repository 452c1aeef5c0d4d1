// The yardstick of start-up: a bare Qt program that shows one 800 x 600 window with one label,
// so that it pays for the font set-up of its first text as the program does.
#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QWidget window;
    window.setFixedSize(800, 600);
    QLabel label(QStringLiteral("Měření čistoty radiofarmak"), &window);
    label.setGeometry(72, 4, 440, 36);
    window.show();
    return QApplication::exec();
}
