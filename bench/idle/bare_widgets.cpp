// The yardstick of the idle measurement: a main window with a menu bar and an MDI area, shown and
// left alone, as small as a Qt widgets program gets.
#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenuBar>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow window;
  window.menuBar()->addMenu(QStringLiteral("&File"));
  window.setCentralWidget(new QMdiArea(&window));
  window.resize(800, 600);
  window.show();
  return app.exec();
}
