#include <QApplication>

#include "designer/SheetWindow.h"
#include "richtext/CellRichEdit.h"
#include "services/chart/ChartServices.h"
#include "services/ole/OleServices.h"
#include "sheet/InplaceRichEdit.h"

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString title = QStringLiteral("禾曦报告模板编辑器");
    app.setApplicationName(title);
    // Rich-text cells convert their text through the rich-text control.
    InstallCellRichEditFactory();
    // Rich-text and memo cells are edited in place by their own editors.
    InstallMultiLineEditors();
    // Sheets make their charts and OLE objects and keep them in templates.
    InstallChartServices();
    InstallOleServices();
    TSheetWindow window;
    window.setWindowTitle(title);
    window.resize(1024, 720);
    window.show();
    // A template named on the command line opens in the window; one that
    // cannot be read is reported and the window stays.
    const QStringList arguments = app.arguments();
    if (arguments.size() > 1)
        window.OpenTemplate(arguments.at(1));
    return app.exec();
}
