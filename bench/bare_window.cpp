// The yardstick of start-up: a bare Qt program that shows one 800 x 600 window.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QWidget window;
    window.setFixedSize(800, 600);
    window.show();
    return QApplication::exec();
}
