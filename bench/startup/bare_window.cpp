// The yardstick of the start-up benchmark: what any Qt Widgets program of
// this size pays before its window is on screen. A main window with the
// editor's title, a menu, a tab widget holding a 10 x 11 grid and a status
// line, and nothing else.

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Редактор расписания KV3"));
    window.menuBar()->addMenu(QStringLiteral("Файл"))->addAction(QStringLiteral("Выход"), &window, &QWidget::close);
    auto* pages = new QTabWidget(&window);
    pages->addTab(new QTableWidget(10, 11), QStringLiteral("Расписание"));
    window.setCentralWidget(pages);
    window.statusBar()->showMessage(QStringLiteral("Загружено"));
    window.resize(1100, 700);
    window.show();
    return QApplication::exec();
}
