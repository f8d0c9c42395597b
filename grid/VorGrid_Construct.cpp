#include "grid/VorGrids.h"

#include "platform/Picture.h"

TCustomVorGrid::TCustomVorGrid(QWidget *parent)
    : QWidget(parent), m_cellNames(std::make_unique<TNameList>(100)),
      m_backGround(std::make_unique<Picture>()), m_columnNames(std::make_unique<TNameList>(100)),
      m_dataSeam(std::make_unique<TGridDataSeam>())
{
    // Member initialisers hold every default that needs no computation; what
    // follows builds the 6 x 6 invoice sheet from them.
    m_font.Name = QStringLiteral("Tahoma");
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);

    m_rows = 6;
    m_cols = 6;
    RebuildRowRecords(m_rows);
    AppendDefaultColumns(m_cols);
    RecalcPositions(2, 0);

    resize(ShadowWidth() + m_cols * m_defaultColWidth + 4 + m_leftMargin + m_rightMargin + m_leftSpace +
               m_rightSpace,
           ShadowWidth() + m_rows * m_defaultRowHeight + 20 + m_topMargin + m_bottomMargin + m_topSpace +
               m_bottomSpace);
    UpdatePageWidth();
    UpdatePageHeight();
    m_cellList.SetCount(m_rows * m_cols);
}

TCustomVorGrid::~TCustomVorGrid()
{
    // Order matters: cells first, because a dying cell takes its name out of
    // CellNames and itself out of the merge and formula lists; then the
    // rich-edit controls; then the columns, which take their names out of
    // ColumnNames. The lists, name indexes and locks are members and go after
    // this body, in reverse declaration order, so nothing above can outlive
    // what it uses and nothing is freed twice.
    m_destroying = true;
    FreeAllCells();
    m_cellTextRichEditPool.clear();
    m_rowRecords.clear();
    FreeColumns();
    m_pageRects.Clear();
}

void TCustomVorGrid::FreeAllCells()
{
    m_topRow = m_leftCol = m_bottomRow = m_rightCol = 0;
    // Every cell goes, so the lists that point at cells are emptied first and
    // the cells' own removals find nothing to search.
    m_mergeList.Clear();
    m_formulaCells.Clear();
    for (int i = m_cellList.GetCount() - 1; i >= 0; --i) {
        delete m_cellList.GetItem(i);
        m_cellList.Put(i, nullptr);
    }
    m_cellList.Clear();
    m_oleObjects.Clear();
    m_charts.Clear();
}

void TCustomVorGrid::FreeColumns()
{
    for (int i = m_columnList.GetCount() - 1; i >= 0; --i) {
        delete m_columnList.Get(i);
        m_columnList.Put(i, nullptr);
    }
    m_columnList.Clear();
}

void TCustomVorGrid::HideEditor()
{
    // No in-place editor is open without EditorMode; the editing code commits
    // its editor's text before it clears the mode.
    m_editorMode = false;
}

void TCustomVorGrid::ResetCurrentCell()
{
    m_currentRow = m_currentCol = -1;
    m_currentIndex = -1;
    m_focusCellIndex = -1;
    m_selection = TGridRange();
    HideEditor();
}

void TCustomVorGrid::ClearGrid()
{
    ClearContent(true, true);
}

void TCustomVorGrid::ClearColumns()
{
    ClearContent(false, true);
}

void TCustomVorGrid::ClearRows()
{
    ClearContent(true, false);
}

// Every cell goes whichever of rows and columns is emptied.
void TCustomVorGrid::ClearContent(bool clearRows, bool clearCols)
{
    std::lock_guard<QRecursiveMutex> lock(m_cellLock);
    HideEditor();
    if (clearRows)
        m_rows = 0;
    if (clearCols)
        m_cols = 0;
    m_originX = m_leftSpace;
    m_originY = m_topSpace;
    m_currentRow = m_currentCol = m_currentIndex = -1;
    m_focusCellIndex = -1;
    FreeAllCells();
    if (clearRows)
        m_rowRecords.clear();
    if (clearCols)
        FreeColumns();
    m_selection = TGridRange();
    if (m_sortIndicatorCol != -1) {
        m_sortIndicatorCol = -1;
        InvalidateColumnTitleBar();
    }
    if (clearCols)
        UpdatePageWidth();
    if (clearRows)
        UpdatePageHeight();
    InvalidateGrid();
}

int TCustomVorGrid::ShadowWidth() const
{
    return m_gridType == gtInvoice && HasOption(vgoShadow) ? 3 : 0;
}

TVorGrid::TVorGrid(QWidget *parent) : TCustomVorGrid(parent) {}

QStringList TVorGrid::GetColumnTitles()
{
    TUpdateGuard lock(*this, TUpdateGuard::Lower);
    QStringList titles;
    bool anyCaption = false;
    for (int i = 0; i < GetColumnCount(); ++i) {
        const QString caption = GetColumn(i)->GetTitle()->GetCaption();
        anyCaption = anyCaption || !caption.isEmpty();
        titles.append(caption);
    }
    m_columnTitles = anyCaption ? titles : QStringList();
    return m_columnTitles;
}
