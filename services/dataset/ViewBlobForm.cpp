/*
 * Runs a single floating tool window that shows, edits, loads and saves the BLOB field of a
 * sheet's current cell. UpdateBlobViewer finds the field and its source and hands them to
 * ShowField, which picks one of four child widgets by the field's bytes and kind. Later changes in
 * the dataset come back through the link into RefreshDataAware. In the other direction, typing in
 * the memo writes the field directly, while a loaded file is written and posted in one go. The
 * current field and the link's source are set and dropped together, and m_loadingMemo keeps the
 * memo and the dataset from echoing each other.
 */
#include "services/dataset/ViewBlobForm.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QScreen>
#include <QVBoxLayout>

#include "model/SheetModel.h"
#include "platform/ByteStream.h"
#include "platform/data/DataSource.h"
#include "platform/picture/Picture.h"
#include "platform/Prompts.h"
#include "render/CellPictures.h"
#include "services/dataset/BlobPictures.h"
#include "services/dataset/DataSetBinding.h"
#include "stream/PictureMagic.h"

namespace {

const char16_t *const PromptCaption = u"提示";
const char16_t *const LoadCaption = u"从文件装载(&L)...";
const char16_t *const SaveCaption = u"保存到文件(&S)...";

// A QPointer turns null by itself when the owner window destroys the viewer, so Instance() then
// returns null and the next BLOB cell gets a new viewer.
QPointer<TfrmViewBlob> TheViewer;

} // namespace

// The data-aware controls follow the field's dataset through this link: a
// record change shows the new value, a dataset that goes away empties the
// viewer.
class TViewerFieldLink : public TDataLink
{
public:
    explicit TViewerFieldLink(TfrmViewBlob &viewer) : m_viewer(viewer) {}
    // Detaches while the overrides below still apply; once the base destructor runs, a
    // notification could no longer reach them.
    ~TViewerFieldLink() override { SetDataSource(nullptr); }

protected:
    void ActiveChanged() override
    {
        // Only the loss of the dataset matters here. Reset also detaches this link, so the viewer
        // stays empty until ShowField is called again, even if the dataset reopens.
        if (!Active())
            m_viewer.Reset();
    }
    void DataSetChanged() override { m_viewer.RefreshDataAware(); }
    void DataSetScrolled(int) override { m_viewer.RefreshDataAware(); }
    void RecordChanged(TField *) override { m_viewer.RefreshDataAware(); }

private:
    TfrmViewBlob &m_viewer;
};

TfrmViewBlob::TfrmViewBlob(QWidget *owner)
    : QWidget(owner, Qt::Tool), m_link(std::make_unique<TViewerFieldLink>(*this))
{
    resize(285, 199);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_dbImage = new QLabel(this);
    m_dbImage->setAlignment(Qt::AlignCenter);
    m_dbMemo = new QPlainTextEdit(this);
    m_dbMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_dbMemo->setTabChangesFocus(false);
    m_image = new QLabel(this);
    m_image->setAlignment(Qt::AlignCenter);
    m_panel = new QLabel(this);
    m_panel->setAlignment(Qt::AlignCenter);
    for (QWidget *child : {static_cast<QWidget *>(m_dbImage), static_cast<QWidget *>(m_dbMemo),
                           static_cast<QWidget *>(m_image), static_cast<QWidget *>(m_panel)})
        layout->addWidget(child);

    // Both menus carry the same captions but lead to different slots: the data-aware image's pass
    // true to LoadFile and SaveFile, the plain image's and the panel's pass false, which changes
    // the checks made there.
    m_blobMenu = new QMenu(this);
    connect(m_blobMenu->addAction(QString::fromUtf16(LoadCaption)), &QAction::triggered, this,
            &TfrmViewBlob::menLoadImageClick);
    m_blobMenu->addSeparator();
    connect(m_blobMenu->addAction(QString::fromUtf16(SaveCaption)), &QAction::triggered, this,
            &TfrmViewBlob::menSaveImageClick);
    m_imageMenu = new QMenu(this);
    connect(m_imageMenu->addAction(QString::fromUtf16(LoadCaption)), &QAction::triggered, this,
            &TfrmViewBlob::menLImgClick);
    m_imageMenu->addSeparator();
    connect(m_imageMenu->addAction(QString::fromUtf16(SaveCaption)), &QAction::triggered, this,
            &TfrmViewBlob::menSImgClick);
    const auto popUp = [this](QWidget *widget, QMenu *menu) {
        widget->setContextMenuPolicy(Qt::CustomContextMenu);
        // The signal reports the point in the widget's own coordinates, whereas popup() wants
        // screen coordinates.
        connect(widget, &QWidget::customContextMenuRequested, this,
                [widget, menu](const QPoint &point) { menu->popup(widget->mapToGlobal(point)); });
    };
    popUp(m_dbImage, m_blobMenu);
    popUp(m_image, m_imageMenu);
    popUp(m_panel, m_imageMenu);
    // Double clicks on the two images are caught in eventFilter. The panel has no filter, so
    // loading into an empty field goes through its menu.
    m_dbImage->installEventFilter(this);
    m_image->installEventFilter(this);

    // Typing into the memo writes the field, as a data-aware memo does.
    connect(m_dbMemo, &QPlainTextEdit::textChanged, this, [this] {
        // While m_loadingMemo is set the text comes from RefreshDataAware and not from the user;
        // writing it back would put the dataset into edit state on a mere record change.
        if (m_loadingMemo || !m_currentField || !m_link->Active() || !m_currentField->CanModify())
            return;
        TDataSet &dataSet = m_currentField->DataSet();
        // What the dataset tells while it goes into edit state must not put
        // the old text back into the memo.
        const QString text = m_dbMemo->toPlainText();
        m_loadingMemo = true;
        // Declared outside the try block, so the flag stays set while the message box is open and
        // is cleared on every way out.
        struct Done
        {
            bool &Flag;
            ~Done() { Flag = false; }
        } done{m_loadingMemo};
        try {
            // A record already being edited keeps its earlier changes. Nothing is posted here, so
            // the typed text is saved or cancelled together with the record.
            if (!dataSet.Editing())
                dataSet.Edit();
            m_currentField->SetAsString(text);
        } catch (const Exception &error) {
            ShowMessageBox(error.Message(), MB_OK | MB_ICONINFORMATION);
        }
    });

    TheViewer = this;
    Reset();
}

TfrmViewBlob::~TfrmViewBlob()
{
    // Letting go of the source empties the viewer, which needs the link.
    m_link->SetDataSource(nullptr);
    // A unique_ptr empties itself before it deletes, so a Reset set off from the link's destructor
    // would find m_link null. Detaching beforehand lets that Reset run while the pointer is still
    // good.
    m_link.reset();
}

TfrmViewBlob *TfrmViewBlob::Instance()
{
    return TheViewer.data();
}

void TfrmViewBlob::Reset()
{
    // Cleared before the link lets go, so that notifications arriving meanwhile, and the memo's
    // textChanged below, find no field and return.
    m_currentField = nullptr;
    m_link->SetDataSource(nullptr);
    for (QWidget *child : {static_cast<QWidget *>(m_dbImage), static_cast<QWidget *>(m_dbMemo),
                           static_cast<QWidget *>(m_image), static_cast<QWidget *>(m_panel)})
        child->hide();
    m_dbImage->clear();
    m_image->clear();
    m_loadingMemo = true;
    m_dbMemo->clear();
    m_loadingMemo = false;
    setWindowTitle(QString());
}

void TfrmViewBlob::ShowField(TDataSource *source, TField *field)
{
    // A null field ends here with the window emptied but not hidden. Otherwise the order of the
    // tests decides: graphic bytes win even in a memo field, then memos, then whatever can be
    // turned into a picture, then the note.
    Reset();
    if (!field)
        return;
    // Attached before m_currentField is set, so RefreshDataAware ignores what the link reports
    // while attaching.
    m_link->SetDataSource(source);
    m_currentField = field;
    const QByteArray bytes = field->AsBytes();
    if (IsGraphicBlobBytes(bytes)) {
        // Must come before RefreshDataAware, which chooses the control to fill by which one is
        // shown; the memo branch depends on the same order.
        m_dbImage->show();
        RefreshDataAware();
    } else if (field->IsMemo()) {
        m_dbMemo->setReadOnly(!field->CanModify());
        m_dbMemo->show();
        RefreshDataAware();
    } else if (const std::unique_ptr<Picture> picture = BlobFieldPicture(bytes)) {
        m_image->setPixmap(QPixmap::fromImage(picture->Image()));
        m_image->show();
    } else {
        m_panel->setText(bytes.isEmpty() ? QStringLiteral("( Empty )") : QStringLiteral("( Unknow )"));
        m_panel->show();
    }
    setWindowTitle(field->DisplayLabel());
    // A viewer that the user closed is only hidden, so it reappears here with the next BLOB field
    // shown.
    if (isHidden())
        show();
}

void TfrmViewBlob::RefreshDataAware()
{
    if (!m_currentField || !m_link->Active())
        return;
    // isVisibleTo(this) tells which child was chosen even while the viewer itself is hidden;
    // isVisible() would be false for all of them then.
    if (m_dbImage->isVisibleTo(this)) {
        const std::unique_ptr<Picture> picture = BlobFieldPicture(m_currentField->AsBytes());
        if (picture)
            m_dbImage->setPixmap(QPixmap::fromImage(picture->Image()));
        else
            m_dbImage->clear();
    } else if (m_dbMemo->isVisibleTo(this) && !m_loadingMemo) {
        const QString text = m_currentField->AsString();
        // setPlainText drops the cursor position and the undo history, so an unchanged text is
        // left alone.
        if (text != m_dbMemo->toPlainText()) {
            m_loadingMemo = true;
            m_dbMemo->setPlainText(text);
            m_loadingMemo = false;
        }
    }
}

bool TfrmViewBlob::DataSetHoldsRecords() const
{
    return m_currentField && m_link->Active() && m_currentField->DataSet().Active() &&
           m_currentField->DataSet().ViewRecordCount() > 0;
}

void TfrmViewBlob::closeEvent(QCloseEvent *event)
{
    // Refusing the close keeps the widget, its field and its place on the screen for the next
    // show.
    event->ignore();
    hide();
}

bool TfrmViewBlob::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == m_dbImage)
            menLoadImageClick();
        else if (watched == m_image)
            menLImgClick();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

int TfrmViewBlob::ShowMessageBox(const QString &text, int flags)
{
    return CurrentPrompts().MessageBox(this, text, QString::fromUtf16(PromptCaption), flags);
}

// --- loading

QString TfrmViewBlob::OpenFilter()
{
    return QStringLiteral("All (*.jpg *.jpeg *.bmp *.gif *.emf *.wmf);;JPEG Image File (*.jpg);;"
                          "JPEG Image File (*.jpeg);;Bitmaps (*.bmp);;GIF Image (*.gif);;"
                          "Enhanced Metafiles (*.emf);;Metafiles (*.wmf);;All files (*)");
}

void TfrmViewBlob::menLoadImageClick()
{
    LoadFile(true);
}

void TfrmViewBlob::menLImgClick()
{
    LoadFile(false);
}

void TfrmViewBlob::LoadFile(bool dataAwareImage)
{
    TField *field = m_currentField;
    if (!field || !DataSetHoldsRecords())
        return;
    TDataSet &dataSet = field->DataSet();
    // The conditional spans both groups of ||: the data-aware image asks the dataset whether it
    // can be modified, the plain one asks the field. Either way the field must be a BLOB.
    if (dataAwareImage ? !dataSet.CanModify() || !field->IsBlob() : !field->IsBlob() || !field->CanModify())
        return;
    const QString path = CurrentPrompts().GetOpenFileName(this, QString(), OpenFilter());
    if (path.isEmpty() || !QFileInfo::exists(path))
        return;
    const auto report = [&](const QString &reason) {
        ShowMessageBox(QStringLiteral("无法装载文件“%1”：%2").arg(QDir::toNativeSeparators(path), reason),
                       MB_OK | MB_ICONINFORMATION);
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        report(file.errorString());
        return;
    }
    const QByteArray bytes = file.readAll();
    // An empty write would wipe the field without anyone asking for it.
    if (bytes.isEmpty()) {
        report(QStringLiteral("文件是空的"));
        return;
    }
    // A graphic field takes bitmaps only, judged by the content and not the extension, so a JPEG
    // chosen through the same dialog is refused before the record is touched.
    if (field->DataType() == ftGraphic) {
        MemoryStream stream(bytes);
        if (!IsBitmapStream(stream)) {
            ShowMessageBox(QStringLiteral("Invalid format type for ") + windowTitle(), MB_OK | MB_ICONINFORMATION);
            return;
        }
    }
    // Remembered now because notifications during the write may run Reset, which takes the source
    // off the link.
    TDataSource *source = m_link->DataSource();
    try {
        dataSet.Edit();
        field->SetAsBytes(bytes);
        dataSet.Post();
    } catch (const Exception &error) {
        // Edit itself may have raised, in which case there is nothing to cancel. After a later
        // failure, cancelling keeps the record from staying in edit state with the new bytes.
        if (dataSet.Editing())
            dataSet.Cancel();
        report(error.Message());
        return;
    }
    // Shown afresh because the new bytes may need another widget, for example an image in place of
    // the "( Empty )" note.
    ShowField(source, field);
}

// --- saving

QStringList TfrmViewBlob::SaveFilters()
{
    // SaveFile turns the position of the chosen filter into an extension, so this order must match
    // its `appended` table.
    return {QStringLiteral("JPEG Image File (*.jpg)"),     QStringLiteral("JPEG Image File (*.jpeg)"),
            QStringLiteral("Bitmaps (*.bmp)"),             QStringLiteral("GIF Image (*.gif)"),
            QStringLiteral("Enhanced Metafiles (*.emf)"), QStringLiteral("Metafiles (*.wmf)"),
            QStringLiteral("All files (*)")};
}

void TfrmViewBlob::menSaveImageClick()
{
    SaveFile(true);
}

void TfrmViewBlob::menSImgClick()
{
    SaveFile(false);
}

void TfrmViewBlob::SaveFile(bool graphicOnly)
{
    TField *field = m_currentField;
    if (!field || !DataSetHoldsRecords() || !field->IsBlob())
        return;
    if (graphicOnly && field->DataType() != ftGraphic && !IsGraphicBlobBytes(field->AsBytes()))
        return;
    QFileDialog dialog(this);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters(SaveFilters());
    if (CurrentPrompts().ExecDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    QString path = dialog.selectedFiles().first();
    if (path.isEmpty())
        return;
    // A name without one of the picture extensions takes the chosen filter's.
    if (!IsPictureExtension(u'.' + QFileInfo(path).suffix())) {
        // Runs parallel to SaveFilters(): "photo" saved under "Bitmaps (*.bmp)", index 2, becomes
        // "photo.bmp". "All files", index 6, appends nothing, and a filter not in the list gives
        // -1 and leaves the name as it is.
        static const char *const appended[] = {".jpg", ".jpeg", ".bmp", ".gif", ".emf", ".wmf", ""};
        const int filter = int(SaveFilters().indexOf(dialog.selectedNameFilter()));
        if (filter >= 0 && filter < int(std::size(appended)))
            path += QLatin1String(appended[filter]);
    }
    try {
        SaveBlobAsPicture(*field, path);
    } catch (const Exception &error) {
        ShowMessageBox(QStringLiteral("无法保存到文件“%1”：%2").arg(QDir::toNativeSeparators(path), error.Message()),
                       MB_OK | MB_ICONINFORMATION);
    }
}

void TfrmViewBlob::SaveBlobAsPicture(const TField &field, const QString &fileName)
{
    // Converted before the file is opened, so a conversion that raises leaves an existing file as
    // it was.
    const QByteArray bytes = ConvertBlobPicture(field.AsBytes(), fileName);
    // The file is replaced only once everything was written.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw Exception(file.errorString());
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw Exception(file.errorString());
}

// --- the sheet's current cell

void UpdateBlobViewer(TDataSetBinding &binding)
{
    TSheetModel &sheet = binding.Sheet();
    TfrmViewBlob *viewer = TfrmViewBlob::Instance();
    // Emptied first, so that each early return below leaves a blank viewer and not the previous
    // cell's field.
    if (viewer)
        viewer->Reset();
    if (!sheet.GetAutoShowBlobField())
        return;
    const TDataBindingView *view = binding.View();
    // Without a view both become -1, and IsInvalidCell has to reject that pair because the view is
    // dereferenced further down.
    const int row = view ? view->CurrentRow() : -1;
    const int col = view ? view->CurrentCol() : -1;
    if (sheet.IsInvalidCell(row, col))
        return;
    // The source and the field must come from the same side, master or detail, since the link
    // follows the source while the value is read from the field.
    TDataSource *source = binding.GetMasterDataSource();
    TField *field = binding.MasterFieldOfCell(row, col);
    if (!field && binding.IsDetailDataCell(row, col)) {
        source = binding.GetDataSource();
        field = binding.ColumnField(col);
    }
    if (!field || !field->IsBlob())
        return;
    if (!viewer) {
        QWidget *owner = view->DialogParent();
        if (!owner)
            return;
        viewer = new TfrmViewBlob(owner);
        // The bottom right corner of the work area.
        const QScreen *screen = owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
        if (screen) {
            // QRect::right() is left + width - 1, hence the + 1: in an area 1920 wide starting at
            // 0, a viewer 285 wide goes to 1919 + 1 - 285 = 1635. This is done only on creation,
            // so a viewer the user has moved stays put.
            const QRect area = screen->availableGeometry();
            viewer->move(area.right() + 1 - viewer->width(), area.bottom() + 1 - viewer->height());
        }
    }
    viewer->ShowField(source, field);
}

void FollowAutoShowBlobField(TDataSetBinding &binding)
{
    // Switching off creates nothing: if no viewer exists yet, there is nothing to hide.
    if (binding.Sheet().GetAutoShowBlobField())
        UpdateBlobViewer(binding);
    else if (TfrmViewBlob *viewer = TfrmViewBlob::Instance())
        viewer->hide();
}
