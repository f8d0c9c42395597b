#include "inspector/InspForm.h"

#include "platform/fonts/DialogFont.h"
#include "inspector/Inspector.h"
#include "platform/Settings.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <memory>

namespace {

constexpr int ObjectBoxTop = 7;
constexpr int PageControlTop = 32;

std::unique_ptr<Settings> OpenSettings(const QString &file)
{
    return file.isEmpty() ? std::make_unique<Settings>() : std::make_unique<Settings>(file);
}

TInspector *AddInspector(QWidget *page)
{
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *inspector = new TInspector(page);
    layout->addWidget(inspector);
    return inspector;
}

} // namespace

TfrmInspForm::TfrmInspForm(QWidget *ownerWindow) : QWidget(ownerWindow, Qt::Tool)
{
    resize(223, 390);
    pnlClient = new QWidget(this);
    cbbObject = new QComboBox(pnlClient);
    cbbObject->setEditable(false);
    PageControl1 = new QTabWidget(pnlClient);
    TabCell = new QWidget;
    TabColumn = new QWidget;
    TabGrid = new QWidget;
    TabReport = new QWidget;
    PageControl1->addTab(TabCell, QStringLiteral("Cell"));
    PageControl1->addTab(TabColumn, QStringLiteral("Column"));
    PageControl1->addTab(TabGrid, QStringLiteral("Grid"));
    PageControl1->addTab(TabReport, QStringLiteral("Report"));

    GridInspector = AddInspector(TabGrid);
    CellInspector = AddInspector(TabCell);
    ColumnInspector = AddInspector(TabColumn);
    ReportInspector = AddInspector(TabReport);
    PageControl1->setCurrentWidget(TabCell);

    m_font = DialogFont(QStringLiteral("Tahoma"), QStringLiteral("8"));
    ApplyDialogFont(*this, m_font);
    for (TInspector *inspector : {GridInspector, CellInspector, ColumnInspector, ReportInspector})
        inspector->SetFontData(m_font);

    // The wheel anywhere on the window scrolls the page that shows.
    for (QWidget *child : findChildren<QWidget *>())
        child->installEventFilter(this);
    LayOut();
}

TfrmInspForm::~TfrmInspForm()
{
    SavePosition();
}

TInspector *TfrmInspForm::ActiveInspector() const
{
    QWidget *page = PageControl1->currentWidget();
    if (page == TabCell)
        return CellInspector;
    if (page == TabColumn)
        return ColumnInspector;
    if (page == TabGrid)
        return GridInspector;
    if (page == TabReport)
        return ReportInspector;
    return nullptr;
}

void TfrmInspForm::SavePosition()
{
    const std::unique_ptr<Settings> settings = OpenSettings(m_settingsFile);
    // The window's own area without the frame, as LoadPosition puts it
    // back: a place saved with the frame and restored without it moves the
    // window by the frame's title bar at every start.
    const QRect place = geometry();
    settings->WriteInteger(QStringLiteral("Left"), place.x());
    settings->WriteInteger(QStringLiteral("Top"), place.y());
    settings->WriteInteger(QStringLiteral("Width"), place.width());
    settings->WriteInteger(QStringLiteral("Height"), place.height());
    settings->Sync();
}

void TfrmInspForm::LoadPosition()
{
    const std::unique_ptr<Settings> settings = OpenSettings(m_settingsFile);
    const QString names[] = {QStringLiteral("Left"), QStringLiteral("Top"), QStringLiteral("Width"),
                             QStringLiteral("Height")};
    bool any = false;
    for (const QString &name : names)
        any = any || settings->ValueExists(name);
    if (!any)
        return;
    // A value that is missing keeps the window's own: a half-written key
    // must not keep the window from showing.
    const int w = std::max(settings->ReadInteger(names[2], width()), 1);
    const int h = std::max(settings->ReadInteger(names[3], height()), 1);
    if (!settings->ValueExists(names[0]) && !settings->ValueExists(names[1])) {
        resize(w, h);
        return;
    }
    const QRect own = geometry();
    int left = settings->ReadInteger(names[0], own.x());
    int top = settings->ReadInteger(names[1], own.y());
    const QSize screenSize = screen() ? screen()->geometry().size() : QSize(800, 600);
    if (left < 0 || left > screenSize.width() - 10)
        left = 10;
    if (top < 0 || top > screenSize.height() - 20)
        top = 30;
    setGeometry(left, top, w, h);
}

bool TfrmInspForm::event(QEvent *event)
{
    if (event->type() == QEvent::WindowDeactivate)
        if (TInspector *inspector = ActiveInspector())
            inspector->Commit();
    return QWidget::event(event);
}

void TfrmInspForm::showEvent(QShowEvent *event)
{
    LoadPosition();
    QWidget::showEvent(event);
}

void TfrmInspForm::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (OnHide)
        OnHide();
}

void TfrmInspForm::closeEvent(QCloseEvent *event)
{
    // Closing only hides the window; the designer shows it again.
    SavePosition();
    event->accept();
}

void TfrmInspForm::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    LayOut();
}

void TfrmInspForm::LayOut()
{
    pnlClient->setGeometry(rect());
    const int width = pnlClient->width();
    cbbObject->setGeometry(3, ObjectBoxTop, std::max(0, width - 6), cbbObject->sizeHint().height());
    PageControl1->setGeometry(0, PageControlTop, width, std::max(0, pnlClient->height() - PageControlTop + 2));
}

bool TfrmInspForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Wheel) {
        const int delta = static_cast<QWheelEvent *>(event)->angleDelta().y();
        if (delta == 0)
            return false;
        if (TInspector *inspector = ActiveInspector())
            inspector->ScrollLines(delta < 0 ? 1 : -1);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
