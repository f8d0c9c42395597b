#include "designer/Program.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "designer/FrmMain.h"
#include "model/UnitRoutines.h"
#include "platform/MemoryReuse.h"
#include "platform/picture/Picture.h"
#include "richtext/CellRichEdit.h"
#include "services/chart/ChartServices.h"
#include "services/ole/OleServices.h"
#include "sheet/InplaceRichEdit.h"

namespace {

// Qt's own texts (the file dialogs, the standard buttons, its file error
// strings) in the program's language, once per application.
void InstallQtTranslations()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || app->findChild<QTranslator *>(QStringLiteral("QtTranslations")))
        return;
    auto *translator = new QTranslator(app);
    translator->setObjectName(QStringLiteral("QtTranslations"));
    if (translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qt"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}

} // namespace

std::unique_ptr<TFrmMain> StartProgram(const QStringList &arguments, const QString &settingsFile)
{
    // The application's title is not the main window's caption: the window
    // names the designer ("...设计器"), the program calls itself the editor.
    QApplication::setApplicationName(QStringLiteral("禾曦报告模板编辑器"));
    InstallQtTranslations();
    InitGridUnit();
    // Large blocks that one sheet, view or dataset frees serve the next.
    KeepFreedMemoryForReuse();
    // Every picture within the raster caps decodes, whatever was read first.
    Picture::SetDecoderLimit();
    // Rich-text cells convert their text through the rich-text control.
    InstallCellRichEditFactory();
    // Rich-text and memo cells are edited in place by their own editors.
    InstallMultiLineEditors();
    // Sheets make their charts and OLE objects and keep them in templates.
    InstallChartServices();
    InstallOleServices();
    auto window = std::make_unique<TFrmMain>();
    window->SetSettingsFile(settingsFile);
    window->RestoreWindowState();
    window->show();
    // A template that cannot be read is reported and the window stays.
    if (!arguments.isEmpty())
        window->OpenTemplateFile(arguments.first());
    return window;
}
