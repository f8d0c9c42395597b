#include <QApplication>

#include "designer/FrmMain.h"
#include "designer/Program.h"

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const std::unique_ptr<TFrmMain> window = StartProgram(app.arguments().mid(1));
    return app.exec();
}
