// KORVEL: start-up. The main window grows around this frame.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow frame;
    frame.setWindowTitle("KORVEL");
    frame.resize(800, 600);
    frame.show();
    return app.exec();
}
