#pragma once

#include "wizard/WizardSettings.h"

#include <QTableWidget>
#include <QWidget>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QToolButton;
class TVorFlatComboBox;
class TVorFlatFontComboBox;

// One of the wizard's three setting grids. Row 0 is the fixed header row;
// data rows run from 1 and column 0 numbers them. The column counts are
// typed into a digits-only edit laid over their cell, the visibility is
// ticked in a check box laid over its cell; both write into the cell they
// were laid over.
class TSettingGrid : public QTableWidget
{
public:
    enum class TKind : quint8 { Patient, Summary, Parameter };

    TSettingGrid(TKind kind, QWidget *parent);

    TKind Kind() const { return m_kind; }
    // Column numbers of this kind of grid.
    int ItemCol() const { return m_kind == TKind::Parameter ? 2 : 1; }
    int TitleCol() const { return ItemCol() + 1; }
    int VisibleCol() const { return ItemCol() + 2; }
    int TitleCountCol() const { return ItemCol() + 3; }
    int ContentCountCol() const { return ItemCol() + 4; }
    int KeyCol() const { return ItemCol() + 5; }

    QString Cell(int col, int row) const;
    void SetCell(int col, int row, const QString &text);
    int DataRows() const { return rowCount() - 1; }

    // Headers, widths and one row per entry.
    void Load(const QList<TCatalogueEntry> &entries);
    // The header rows alone (a catalogue that could not be read).
    void LoadHeaders();
    QList<TFieldRow> Rows() const;

    // The grid's buttons.
    void RowUp();
    void RowDown();
    void Refresh();
    void InsertSeparator();
    void DeleteSeparator();

    // Selects a cell as a click does (the overlays follow).
    void SelectCell(int row, int col);
    int SelectedRow() const { return m_row; }
    int SelectedCol() const { return m_col; }

    QLineEdit *NumberEdit() const { return m_edit; }
    QCheckBox *VisibleBox() const { return m_check; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void CellSelected(int row, int col);
    void Renumber();
    void SwapRows(int a, int b);
    void HideOverlays();

    TKind m_kind;
    int m_row = -1;
    int m_col = -1;
    QLineEdit *m_edit = nullptr;
    QCheckBox *m_check = nullptr;
    bool m_filling = false;
};

// The font of one kind of cell: the font and size combos right of a label,
// three toggle buttons and, for some sets, three exclusive alignment buttons.
class TStylePanel : public QWidget
{
public:
    struct TNames
    {
        const char *Label;
        const char *Bold;
        const char *Italic;
        const char *Underline;
        const char *Left = nullptr; // no alignment buttons when null
        const char *Center = nullptr;
        const char *Right = nullptr;
    };

    TStylePanel(const QString &caption, const TNames &names, bool boldDown, QWidget *parent);

    TStyleSet Value() const;

    QLabel *Label = nullptr;
    TVorFlatFontComboBox *FontCombo = nullptr;
    TVorFlatComboBox *SizeCombo = nullptr;
    QToolButton *BoldButton = nullptr;
    QToolButton *ItalicButton = nullptr;
    QToolButton *UnderlineButton = nullptr;
    // Tags 0, 2, 1: the sheet's left, centre and right.
    QToolButton *AlignButtons[3] = {};
    QButtonGroup *AlignGroup = nullptr;
};
