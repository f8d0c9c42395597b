#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

class QLabel;
class QMenu;
class QPlainTextEdit;
class TDataSource;
class TField;
class TDataSetBinding;
class TViewerFieldLink;

// The floating window that shows the BLOB field behind a bound sheet's
// current cell: a picture field in a data-aware image, a memo field in a
// data-aware memo, another BLOB field as a picture made from its bytes, or a
// note that it is empty or of a kind that cannot be shown. From its pop-up
// menus a picture file is loaded into the field, or the field saved to a file
// converted by the file's extension. Failures are reported under "提示".
//
// There is at most one viewer in the program; it is created on first need
// (owned by the sheet's window), hidden when closed and destroyed with its
// owner.
class TfrmViewBlob : public QWidget
{
    Q_OBJECT

public:
    explicit TfrmViewBlob(QWidget *owner);
    ~TfrmViewBlob() override;

    // The one viewer; nil when there is none.
    static TfrmViewBlob *Instance();

    // Every child hidden, the data-aware controls let go of their field, the
    // caption emptied.
    void Reset();
    // Shows a BLOB field of source's dataset (its current record).
    void ShowField(TDataSource *source, TField *field);
    TField *CurrentField() const { return m_currentField; }

    // The children, in the roles of their names.
    QLabel *DBImage1() const { return m_dbImage; }
    QPlainTextEdit *DBMemo1() const { return m_dbMemo; }
    QLabel *Image1() const { return m_image; }
    QLabel *Panel1() const { return m_panel; }
    QMenu *BlobMenu() const { return m_blobMenu; }
    QMenu *ImageMenu() const { return m_imageMenu; }

    // Loading a picture file into the field (the data-aware image's menu,
    // the plain image's menu) and saving the field to a file (the same two).
    void menLoadImageClick();
    void menLImgClick();
    void menSaveImageClick();
    void menSImgClick();

    // Writes the field's bytes into fileName, converted by its extension;
    // raises Exception with the reason when it cannot.
    static void SaveBlobAsPicture(const TField &field, const QString &fileName);

    // The filters of the open and save dialogs.
    static QString OpenFilter();
    static QStringList SaveFilters();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void LoadFile(bool dataAwareImage);
    void SaveFile(bool graphicOnly);
    int ShowMessageBox(const QString &text, int flags);
    // The data-aware controls show the field's value on the current record.
    void RefreshDataAware();
    bool DataSetHoldsRecords() const;

    friend class TViewerFieldLink;

    QLabel *m_dbImage;
    QPlainTextEdit *m_dbMemo;
    QLabel *m_image;
    QLabel *m_panel;
    QMenu *m_blobMenu;
    QMenu *m_imageMenu;
    std::unique_ptr<TViewerFieldLink> m_link;
    TField *m_currentField = nullptr;
    bool m_loadingMemo = false;
};

// Shows the current cell's BLOB field of a bound sheet in the viewer, or
// clears the viewer; the binding's sheet is asked for its current cell and
// AutoShowBlobField.
void UpdateBlobViewer(TDataSetBinding &binding);

// The viewer after the sheet's AutoShowBlobField was switched: switched on,
// it shows the current cell's field; switched off, it hides.
void FollowAutoShowBlobField(TDataSetBinding &binding);
