#include "inspector/GraphiEdit.h"

#include "platform/fonts/DialogFont.h"
#include "platform/canvas/Canvas.h"
#include "platform/Exception.h"
#include "platform/picture/Picture.h"
#include "platform/picture/PictureFiles.h"
#include "platform/Prompts.h"

#include <QFileInfo>
#include <QFrame>
#include <QPainter>
#include <QPushButton>
#include <QSaveFile>

#include <cmath>

namespace {

const QSize PanelSize(235, 235);
const QSize BoxSize(221, 221);

// a * b / c rounded to the nearest integer, halves away from zero.
int MulDiv(int a, int b, int c)
{
    if (c == 0)
        return 0;
    return int(std::llround(double(qint64(a) * b) / c));
}

// The files of a kind kept as they are read: what Save writes, and the
// extension a typed name of that kind takes.
const TPictureFileKind *FormatOf(Picture::Kind kind)
{
    for (const TPictureFileKind &file : PictureFileKinds())
        if (file.Kind == kind && file.KeptAsRead)
            return &file;
    return nullptr;
}

// A typed name without an extension takes the format's, when there is one.
QString WithDefaultExtension(QString path, const TPictureFileKind *format)
{
    if (format && QFileInfo(path).suffix().isEmpty())
        path += u'.' + QLatin1String(format->Extension);
    return path;
}

// A file that could not be read or written, shown as the error it is.
void ShowFileError(QWidget *owner, const QString &path)
{
    CurrentPrompts().MessageBox(owner, EFOpenError(path).Message(), QStringLiteral("提示"), MB_OK | MB_ICONERROR);
}

// The preview box paints through its dialog.
class PreviewBox : public QWidget
{
public:
    PreviewBox(TPictureEditorDlg *dialog, QWidget *parent) : QWidget(parent), m_dialog(dialog) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QPainterCanvas canvas(painter);
        m_dialog->PaintPreview(canvas);
    }

private:
    TPictureEditorDlg *m_dialog;
};

} // namespace

QRect PicturePreviewRect(QSize picture, QSize box)
{
    if (picture.width() <= 0 || picture.height() <= 0)
        return QRect();
    if (picture.width() <= box.width() && picture.height() <= box.height())
        return QRect((box.width() - picture.width()) / 2, (box.height() - picture.height()) / 2, picture.width(),
                     picture.height());
    if (picture.width() > picture.height())
        return QRect(0, 0, box.width(), MulDiv(picture.height(), box.width(), picture.width()));
    return QRect(0, 0, MulDiv(picture.width(), box.height(), picture.height()), box.height());
}

// ---- the dialog

TPictureEditorDlg::TPictureEditorDlg(QWidget *parent) : QDialog(parent), m_picture(std::make_unique<Picture>())
{
    setWindowTitle(QStringLiteral("图像编辑器"));
    ApplyDialogFont(*this, DialogFont(QStringLiteral("宋体"), QStringLiteral("9")));

    auto *frame = new QFrame(this);
    frame->setFrameStyle(QFrame::Box | QFrame::Sunken);
    frame->setGeometry(8, 8, 330, 251);
    auto *panel = new QFrame(frame);
    panel->setGeometry(QRect(QPoint(8, 8), PanelSize));
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, ToQColor(clWindow));
    panel->setPalette(palette);
    ImagePaintBox = new PreviewBox(this, panel);
    ImagePaintBox->setGeometry(
        QRect(QPoint((PanelSize.width() - BoxSize.width()) / 2, (PanelSize.height() - BoxSize.height()) / 2), BoxSize));

    Load = new QPushButton(QStringLiteral("打开..."), frame);
    Save = new QPushButton(QStringLiteral("保存..."), frame);
    Clear = new QPushButton(QStringLiteral("清除"), frame);
    Load->setGeometry(251, 8, 71, 25);
    Save->setGeometry(251, 40, 71, 25);
    Clear->setGeometry(251, 72, 71, 25);
    OKButton = new QPushButton(QStringLiteral("确定"), this);
    CancelButton = new QPushButton(QStringLiteral("取消"), this);
    OKButton->setGeometry(186, 267, 73, 25);
    CancelButton->setGeometry(265, 267, 73, 25);
    OKButton->setDefault(true);
    setFixedSize(346, 300);

    connect(Load, &QPushButton::clicked, this, [this] { LoadClick(); });
    connect(Save, &QPushButton::clicked, this, [this] { SaveClick(); });
    connect(Clear, &QPushButton::clicked, this, [this] { ClearClick(); });
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    Save->setEnabled(false);
}

TPictureEditorDlg::~TPictureEditorDlg() = default;

void TPictureEditorDlg::UpdateButtons()
{
    const bool has = !m_picture->IsEmpty() && !m_picture->Size().isEmpty();
    Save->setEnabled(has);
    Clear->setEnabled(has);
}

void TPictureEditorDlg::PaintPreview(Canvas &canvas) const
{
    const QSize box = ImagePaintBox->size();
    canvas.SetBrush({clWindow, bsSolid});
    canvas.FillRect(QRect(QPoint(0, 0), box));
    const QRect target = PicturePreviewRect(m_picture->IsEmpty() ? QSize() : m_picture->Size(), box);
    if (!target.isEmpty())
        canvas.DrawPicture(target, *m_picture);
}

void TPictureEditorDlg::LoadClick()
{
    QString path = CurrentPrompts().GetOpenFileName(this, QStringLiteral("打开图像"), PictureFileFilter(m_graphicClass));
    if (path.isEmpty())
        return;
    if (!QFileInfo::exists(path))
        path = WithDefaultExtension(path, FormatOf(m_graphicClass));
    // A file that is no picture leaves the picture as it was, and says why.
    Picture loaded;
    if (loaded.LoadFromFile(path))
        m_picture->Assign(loaded);
    else
        CurrentPrompts().MessageBox(this, Picture::RefusalText(path), QStringLiteral("提示"), MB_OK | MB_ICONERROR);
    ImagePaintBox->update();
    UpdateButtons();
}

void TPictureEditorDlg::SaveClick()
{
    const TPictureFileKind *format = FormatOf(m_picture->GetKind());
    if (m_picture->IsEmpty() || !format)
        return;
    // The picture's own format, whatever the graphic class. The name may
    // still gain its extension: the editor asks about the name it writes.
    QString path = CurrentPrompts().GetSaveFileName(this, QStringLiteral("保存图像为"),
                                                    PictureFileFilter(m_picture->GetKind()), QString(), false);
    if (path.isEmpty())
        return;
    path = WithDefaultExtension(path, format);
    if (!ConfirmReplaceFile(this, path))
        return;
    // The picture's own file bytes, unchanged.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(m_picture->Bytes()) != m_picture->Bytes().size() || !file.commit())
        ShowFileError(this, path);
}

void TPictureEditorDlg::ClearClick()
{
    m_picture->Clear();
    ImagePaintBox->update();
    UpdateButtons();
}

// ---- the component

TPictureEditor::TPictureEditor() : m_picture(std::make_unique<Picture>()), m_dialog(std::make_unique<TPictureEditorDlg>())
{
}

TPictureEditor::~TPictureEditor() = default;

void TPictureEditor::SetPicture(const Picture &picture)
{
    m_picture->Assign(picture);
}

bool TPictureEditor::Execute()
{
    m_dialog->GetPicture().Assign(*m_picture);
    m_dialog->SetGraphicClass(m_graphicClass);
    m_dialog->UpdateButtons();
    if (CurrentPrompts().ExecDialog(*m_dialog) != QDialog::Accepted)
        return false;
    m_picture->Assign(m_dialog->GetPicture());
    return true;
}
