#pragma once

#include "platform/Color.h"
#include "platform/fonts/FontDialog.h"

#include <QDialog>
#include <QImage>
#include <QWidget>

#include <array>
#include <functional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QTabWidget;
class QToolButton;
class TCellInfo;
class TCustomVorGrid;
class TVorColumn;

// The line sample of the frame page: a strip of up to three lines of one
// pen style and colour over a background. Its thickness (height when
// horizontal, width when vertical) is the frame width it shows.
class TLine : public QWidget
{
public:
    explicit TLine(QWidget *parent = nullptr);

    TColor GetLineColor() const { return m_lineColor; }
    void SetLineColor(TColor color);
    quint8 GetLineStyle() const { return m_lineStyle; }
    void SetLineStyle(quint8 style);
    bool GetHorizontal() const { return m_horizontal; }
    void SetHorizontal(bool horizontal);
    TColor GetBackColor() const { return m_backColor; }
    void SetBackColor(TColor color);
    // 1..3: the height of a horizontal sample, the width of a vertical one.
    int Thickness() const { return m_horizontal ? height() : width(); }
    void SetThickness(int pixels);

    std::function<void(TLine *)> OnPress;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    TColor m_lineColor = 0;
    quint8 m_lineStyle = 0;
    bool m_horizontal = false;
    TColor m_backColor = clBtnFace;
};

// The cell-format dialog: seven pages (number, alignment, font, frame,
// pattern, input format, protection) loaded from one cell (cell mode) or one
// column's defaults (column mode), and written on OK into that cell or
// column, or into every cell or column of the sheet's selection.
class TfrmEntityStyle : public QDialog
{
public:
    explicit TfrmEntityStyle(QWidget *parent = nullptr);
    ~TfrmEntityStyle() override;

    // Cell mode: loads from the cell at (row, col) when both are not -1;
    // loading creates no cell.
    void EditCell(int row, int col, TCustomVorGrid *grid);
    // Column mode: loads from the column's defaults; the frame page is off.
    void EditColumn(TVorColumn *column, TCustomVorGrid *grid);
    // Runs the dialog through the prompts object.
    int ShowModal();

    // OK: checks the typed numbers, writes, closes. A font size that is no
    // number is refused before anything is written; the dialog stays open.
    void btnOKClick();
    void ApplyCell(TCellInfo &cell);
    void ApplyColumn(TVorColumn *column);

    // --- helpers with a behaviour of their own
    enum class TSampleKind { Integer, Decimal };
    static void FormatNumberSample(TSampleKind kind, QString &text, int digits, bool trimZero, bool thousands);
    // The colour of an identifier (any case), else of an integer text ("$"
    // hexadecimal allowed), else $FFFFFF.
    static TColor ColorFromName(const QString &name);
    // The value type of a number-page entry, -1 for none; and back (-1 for a
    // type that the list does not show).
    static int ValueTypeOfClass(int index);
    static int ClassOfValueType(int valueType);
    void UpdateNumberSample();
    void lstClassClick();
    void lstCellTypeClick();
    void lstFontNameClick();
    // A press in the line or frame picture (its pixels) toggles the sample
    // whose zone holds it.
    void imgLineMouseDown(QPoint pos);
    void imgFrameMouseDown(QPoint pos);
    void ToggleFrameLine(TLine *sample);
    void ShowFrameLine(TLine *sample);
    bool PressSwatchOfColor(TColor color, QToolButton *skip);
    void SetCustomColor(TColor color);
    // The colour that the first pressed swatch gives, or nothing pressed.
    bool PressedSwatchColor(TColor &color) const;
    const FontData &SampleFont() const { return FontPanel->SampleFont(); }

    // Mode state.
    int TargetRow = -1;
    int TargetCol = -1;
    TVorColumn *TargetColumn = nullptr;
    TCustomVorGrid *TargetGrid = nullptr;

    // --- controls, named as the window names them
    QTabWidget *PageControl = nullptr;
    // Number page
    QListWidget *lstClass = nullptr;
    QLabel *lblClassExample = nullptr;
    QLabel *imgCurrency = nullptr;
    QStackedWidget *nbkClass = nullptr;
    QCheckBox *chkThousandSept = nullptr;
    QSpinBox *udDigits = nullptr;
    QLineEdit *edtDigits = nullptr; // the text of udDigits
    QCheckBox *chkFloatThousand = nullptr;
    QCheckBox *chkTrimZero = nullptr;
    // Alignment page
    QComboBox *cbbTextHorzAlign = nullptr;
    QComboBox *cbbTextVertAlign = nullptr;
    QComboBox *cbbGraphHorzAlign = nullptr;
    QComboBox *cbbGraphVertAlign = nullptr;
    // Left, right, top, bottom.
    std::array<QSpinBox *, 4> udTextMargin{};
    std::array<QSpinBox *, 4> udGraphMargin{};
    QCheckBox *chkWordWrap = nullptr;
    QCheckBox *chkVerticalText = nullptr;
    QCheckBox *chkScaleFont = nullptr;
    // Font page: the font dialog's chooser; the pointers below are its controls.
    TFontPanel *FontPanel = nullptr;
    QLineEdit *edtFontName = nullptr;
    QListWidget *lstFontName = nullptr;
    QLineEdit *edtFontStyle = nullptr;
    QListWidget *lstFontStyle = nullptr;
    QLineEdit *edtFontSize = nullptr;
    QListWidget *lstFontSize = nullptr;
    QCheckBox *chkStrikeOut = nullptr;
    QCheckBox *chkUnderline = nullptr;
    QComboBox *cbbFontColor = nullptr;
    QComboBox *cbbFontCharset = nullptr;
    TFontSample *pnlFontExample = nullptr;
    // Frame page: the grey lines and the frame samples, left, top, right, bottom.
    QWidget *imgLine = nullptr;
    QWidget *imgFrame = nullptr;
    std::array<QWidget *, 4> LineSamples{};
    TLine *LeftFrameLine = nullptr;
    TLine *TopFrameLine = nullptr;
    TLine *RightFrameLine = nullptr;
    TLine *BottomFrameLine = nullptr;
    QComboBox *cbbFrameStyle = nullptr;
    QSpinBox *udFrameWidth = nullptr;
    QComboBox *cbbFrameColor = nullptr;
    QWidget *FramePage = nullptr;
    // Pattern page
    std::array<QToolButton *, 40> Swatches{};
    QToolButton *btnCustom = nullptr;
    QComboBox *cbbBrushStyle = nullptr;
    // Input-format page
    QListWidget *lstCellType = nullptr;
    std::array<QWidget *, 9> CellTypeSamples{};
    QLabel *lblStep = nullptr;
    QLineEdit *edtStep = nullptr;
    // Protect page
    QCheckBox *chkFixCell = nullptr;
    QCheckBox *chkReadOnly = nullptr;
    QCheckBox *chkDirectInput = nullptr;
    QCheckBox *chkPrintable = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

private:
    void BuildNumberPage();
    void BuildAlignPage();
    void BuildFontPage();
    void BuildFramePage();
    void BuildPatternPage();
    void BuildInputPage();
    void BuildProtectPage();
    void ExclusiveCheck(QCheckBox *ticked);
    void LoadFont(const FontData &font);
    void LoadFromCell(TCellInfo &cell);
    void LoadCommon(int valueType, bool thousandSept, int digits, bool trimZero, int horz, int vert, int graphHorz,
                    int graphVert, const std::array<int, 4> &textMargins, const std::array<int, 4> &graphMargins,
                    bool wordWrap, bool verticalText, bool shrink, TColor backColor, int brushStyle, int cellType,
                    double increment, bool fixCell, bool readOnly, bool directInput, bool printable);
    void SetSwatchPicture(QToolButton *button, TColor color);
    TLine *SampleOf(int side) const;

    // Values checked once before OK writes anything.
    struct TTyped
    {
        bool HasStep = false;
        double Step = 0;
    };
    TTyped m_typed;
    bool m_checkGuard = false;
    std::array<QImage, 41> m_swatchPictures; // the 40 swatches, then the custom button
    QButtonGroup *m_swatchGroup = nullptr;
    std::array<bool, 41> m_swatchWasDown{};
};
