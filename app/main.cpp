#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Редактор расписания KV3"));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Редактор расписания KV3"));
    window.resize(1500, 760);
    window.show();
    return QApplication::exec();
}
