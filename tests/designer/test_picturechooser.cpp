// 插入 > 图片 as a user meets it: the picture editor's 打开... runs the
// program's own file chooser, whose filter offers every kind of file the
// pictures read. A PNG typed by its full path is taken (its 打开 enabled),
// and its pixels land in the cell, kept with the template.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

#include "designer/FrmMain.h"
#include "inspector/GraphiEdit.h"
#include "model/CellInfo.h"
#include "platform/picture/Picture.h"
#include "sheet/VorGrids.h"

namespace {

const bool TestPaths = [] {
    QStandardPaths::setTestModeEnabled(true);
    return true;
}();

// What the chooser let the user do with the typed name.
struct TChooserSeen
{
    bool Shown = false;
    bool OpenEnabled = false;
    QStringList Filters;
};

// Answers the modal windows as they come: the picture editor loads (then
// confirms), the file chooser gets the path typed into its name box and
// opened when it lets it be; a chooser that does not is cancelled.
class TModalScript : public QObject
{
public:
    TModalScript(const QString &path, TChooserSeen &seen) : m_path(path), m_seen(seen)
    {
        connect(&m_timer, &QTimer::timeout, this, [this] { Step(); });
        m_timer.start(20);
    }

private:
    // A click that opens a modal window runs its loop: it runs outside this
    // timer's call, which would not come again meanwhile.
    template <class F> static void Later(QObject *context, F &&click)
    {
        QTimer::singleShot(0, context, std::forward<F>(click));
    }

    void Step()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *chooser = qobject_cast<QFileDialog *>(modal)) {
            if (m_seen.Shown)
                return;
            m_seen.Shown = true;
            m_seen.Filters = chooser->nameFilters();
            chooser->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(m_path);
            QPushButton *open =
                chooser->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Open);
            m_seen.OpenEnabled = open && open->isEnabled();
            if (m_seen.OpenEnabled)
                Later(open, [open] { open->click(); });
            else
                Later(chooser, [chooser] { chooser->reject(); });
        } else if (auto *editor = dynamic_cast<TPictureEditorDlg *>(modal)) {
            if (!m_loaded) {
                m_loaded = true;
                Later(editor, [editor] { editor->Load->click(); });
            } else {
                Later(editor, [editor] { editor->OKButton->click(); });
            }
        }
    }

    QString m_path;
    TChooserSeen &m_seen;
    QTimer m_timer;
    bool m_loaded = false;
};

} // namespace

TEST(PictureChooser, APngChosenThroughTheChooserLandsInTheCell)
{
    QTemporaryDir dir;
    // 6 x 4 pixels: the left half red, the right half blue.
    const QString png = dir.filePath(QStringLiteral("logo.png"));
    {
        QImage image(6, 4, QImage::Format_RGB32);
        image.fill(Qt::blue);
        QPainter(&image).fillRect(0, 0, 3, 4, Qt::red);
        ASSERT_TRUE(image.save(png, "PNG"));
    }
    TFrmMain form;
    form.SetSettingsFile(dir.filePath(QStringLiteral("vorlix.ini")));
    form.show();
    QApplication::setActiveWindow(&form);
    QApplication::processEvents();
    form.VorGrid1->SetCurrentCell(2, 3);

    TChooserSeen seen;
    {
        TModalScript script(png, seen);
        form.Action(QStringLiteral("menInsertGraphic"))->trigger();
    }
    ASSERT_TRUE(seen.Shown) << "the program's file chooser";
    EXPECT_TRUE(seen.Filters.join(u' ').contains(QStringLiteral("*.png")));
    EXPECT_TRUE(seen.OpenEnabled) << "a PNG typed by its full path is taken";

    TCellInfo *cell = form.VorGrid1->GetCell(2, 3);
    ASSERT_TRUE(cell && cell->HasGraphic());
    const Picture &picture = *cell->OwnGraphic();
    ASSERT_EQ(picture.Size(), QSize(6, 4));
    EXPECT_EQ(QColor(picture.Image().pixel(0, 0)), QColor(Qt::red));
    EXPECT_EQ(QColor(picture.Image().pixel(5, 3)), QColor(Qt::blue));
    EXPECT_TRUE(form.GetModified());

    // Kept with the template, as a kind templates keep.
    const QString saved = dir.filePath(QStringLiteral("saved.vrd"));
    form.VorGrid1->SaveToFile(saved);
    TVorGrid reread;
    reread.LoadFromFile(saved);
    ASSERT_TRUE(reread.GetCell(2, 3) && reread.GetCell(2, 3)->HasGraphic());
    const Picture &kept = *reread.GetCell(2, 3)->OwnGraphic();
    EXPECT_EQ(kept.GetKind(), Picture::Kind::Bitmap);
    EXPECT_EQ(QColor(kept.Image().pixel(2, 1)), QColor(Qt::red));
    EXPECT_EQ(QColor(kept.Image().pixel(3, 1)), QColor(Qt::blue));
    form.SetModified(false);
}
