#include <QApplication>
#include <QMainWindow>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString title = QStringLiteral("禾曦报告模板编辑器");
    app.setApplicationName(title);
    QMainWindow window;
    window.setWindowTitle(title);
    window.resize(1024, 720);
    window.show();
    return app.exec();
}
