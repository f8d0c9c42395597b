/*
 * Runs the wizard's setting grids and font panels. A grid is filled from catalogue entries by
 * Load, edited in its cells and handed back by Rows, so the cell texts are the only store of the
 * data, and moving an entry means copying texts between rows. The current cell is kept in m_row
 * and m_col, which CellSelected sets; the two overlay editors and the row buttons act on that
 * position. A style panel holds its state in its widgets until Value gathers it.
 */
#include "wizard/StepControls_p.h"

#include "print/VorFlatCombo.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace {
// These words are data as well as display: FieldRowsOf writes them and TFieldRow::IsVisible
// compares against the same text, so a change here must be made there too.
const QString Visible = QStringLiteral("可见");
const QString Hidden = QStringLiteral("不可见");
// TFieldRow::IsSeparator recognises a separator by this text in the item column; no other mark
// exists.
const QString Separator = QStringLiteral("分隔符");
} // namespace

// --- the setting grid

TSettingGrid::TSettingGrid(TKind kind, QWidget *parent) : QTableWidget(parent), m_kind(kind)
{
    horizontalHeader()->hide();
    verticalHeader()->hide();
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Both overlays are children of the viewport because CellSelected places them with visualRect,
    // which answers in viewport coordinates.
    m_edit = new QLineEdit(viewport());
    m_edit->hide();
    m_edit->installEventFilter(this);
    m_check = new QCheckBox(viewport());
    m_check->hide();
    m_check->setAutoFillBackground(true);
    switch (kind) {
    case TKind::Patient:
        m_edit->setObjectName(QStringLiteral("edtPatient"));
        m_check->setObjectName(QStringLiteral("chkPatVisible"));
        break;
    case TKind::Summary:
        m_edit->setObjectName(QStringLiteral("edtSummary"));
        m_check->setObjectName(QStringLiteral("chkSummaryVisible"));
        break;
    case TKind::Parameter:
        m_edit->setObjectName(QStringLiteral("edtParameter"));
        m_check->setObjectName(QStringLiteral("chkParameterVisible"));
        break;
    }
    connect(m_edit, &QLineEdit::textChanged, this, [this](const QString &text) {
        // m_filling tells text put in by CellSelected from text the user types; only the latter
        // goes back to the cell. The lower row bound keeps the header from being overwritten, and
        // also covers -1, when nothing is selected.
        if (!m_filling && m_row >= 1 && m_row < rowCount())
            SetCell(m_col, m_row, text);
    });
    // clicked fires for the user's clicks but not for setChecked, so this handler needs no
    // m_filling test. The box is shown only over the visibility column, so m_col is that column
    // here.
    connect(m_check, &QCheckBox::clicked, this, [this](bool on) {
        if (m_row >= 1 && m_row < rowCount())
            SetCell(m_col, m_row, on ? Visible : Hidden);
    });
    connect(this, &QTableWidget::currentCellChanged, this,
            [this](int row, int col, int, int) { CellSelected(row, col); });
    // Comes last because it hides the overlays and creates the header cells.
    LoadHeaders();
}

// Takes column before row, the reverse of QTableWidget's item(). A cell without an item reads as
// an empty string.
QString TSettingGrid::Cell(int col, int row) const
{
    const QTableWidgetItem *it = item(row, col);
    return it ? it->text() : QString();
}

// Creates the item on first use, so callers can write to rows that setRowCount has just added. The
// flags are set anew on each write, which keeps them right for the position when texts are moved
// between rows.
void TSettingGrid::SetCell(int col, int row, const QString &text)
{
    QTableWidgetItem *it = item(row, col);
    if (!it) {
        it = new QTableWidgetItem;
        setItem(row, col, it);
    }
    it->setText(text);
    // Only the title column is typed into in place; the counts and the
    // visibility have their overlays.
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (row >= 1 && col == TitleCol())
        flags |= Qt::ItemIsEditable;
    it->setFlags(flags);
}

// Brings the grid back to an empty state: one header row, no selection, no overlays. Load builds
// on this, so entries from an earlier load do not survive.
void TSettingGrid::LoadHeaders()
{
    m_filling = true;
    HideOverlays();
    QStringList headers;
    QList<int> widths;
    if (m_kind == TKind::Parameter) {
        headers = {QStringLiteral("序号"),     QStringLiteral("检查项目"), QStringLiteral("参数名"),
                   QStringLiteral("显示名"),   QStringLiteral("是否显示"), QStringLiteral("标题列数"),
                   QStringLiteral("内容列数"), QString()};
        widths = {30, 85, 70, 70, 62, 62, 62, 0};
    } else {
        headers = {QStringLiteral("序号"),
                   m_kind == TKind::Patient ? QStringLiteral("项 目 名 ") : QStringLiteral(" 项 目 名"),
                   QStringLiteral(" 标　题 "),
                   QStringLiteral("是否显示"),
                   QStringLiteral("标题列数"),
                   QStringLiteral("内容列数"),
                   QString()};
        widths = {30, 70, 70, 62, 62, 62, 0};
    }
    clearContents();
    setColumnCount(int(headers.size()));
    // Dropping the data rows can move the current cell and so run CellSelected, which is why m_row
    // and m_col are reset only after it.
    setRowCount(1);
    for (int c = 0; c < headers.size(); ++c) {
        setColumnWidth(c, widths[c]);
        SetCell(c, 0, headers[c]);
        item(0, c)->setBackground(palette().button());
    }
    // The key column stays in the table, hidden, so that a field's key travels with its row
    // through swaps, refreshes and separator shifts.
    setColumnHidden(KeyCol(), true);
    m_row = m_col = -1;
    m_filling = false;
}

// Entry i lands in row i + 1, below the header: the first entry is row 1 and is numbered 1.
// Nothing is selected afterwards, so the row buttons do nothing until a cell is chosen.
void TSettingGrid::Load(const QList<TCatalogueEntry> &entries)
{
    LoadHeaders();
    const bool parameters = m_kind == TKind::Parameter;
    const QList<TFieldRow> rows = FieldRowsOf(entries, parameters);
    setRowCount(int(rows.size()) + 1);
    for (int i = 0; i < rows.size(); ++i) {
        const TFieldRow &r = rows[i];
        const int row = i + 1;
        SetCell(0, row, QString::number(row));
        if (parameters)
            SetCell(1, row, r.SiteName);
        SetCell(ItemCol(), row, r.Item);
        SetCell(TitleCol(), row, r.Title);
        SetCell(VisibleCol(), row, r.VisibleText);
        SetCell(TitleCountCol(), row, r.TitleCols);
        SetCell(ContentCountCol(), row, r.ContentCols);
        SetCell(KeyCol(), row, r.Key);
    }
}

// The reverse of Load, in the present row order and with hidden rows included. The number in
// column 0 is left out, since it only reflects the position.
QList<TFieldRow> TSettingGrid::Rows() const
{
    QList<TFieldRow> rows;
    for (int row = 1; row < rowCount(); ++row) {
        TFieldRow r;
        if (m_kind == TKind::Parameter)
            r.SiteName = Cell(1, row);
        r.Item = Cell(ItemCol(), row);
        r.Title = Cell(TitleCol(), row);
        r.VisibleText = Cell(VisibleCol(), row);
        r.TitleCols = Cell(TitleCountCol(), row);
        r.ContentCols = Cell(ContentCountCol(), row);
        r.Key = Cell(KeyCol(), row);
        rows.append(r);
    }
    return rows;
}

void TSettingGrid::SelectCell(int row, int col)
{
    // Qt sends no currentCellChanged when the cell is already current, so the overlays are brought
    // up directly; otherwise the signal does it.
    if (row == currentRow() && col == currentColumn())
        CellSelected(row, col);
    else
        setCurrentCell(row, col);
}

void TSettingGrid::CellSelected(int row, int col)
{
    if (row < 0 || col < 0)
        return;
    // Stored before the overlays are filled and shown, because their handlers write to this
    // position.
    m_row = row;
    m_col = col;
    // The triggers apply to the whole table and are therefore switched with each selection. They
    // only permit editing in general; the item flags from SetCell narrow it to the title column.
    const bool editable = col > ItemCol();
    setEditTriggers(editable ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                   QAbstractItemView::AnyKeyPressed
                             : QAbstractItemView::NoEditTriggers);
    const QRect r = visualRect(model()->index(row, col));
    if (col == TitleCountCol() || col == ContentCountCol()) {
        m_filling = true;
        m_edit->setText(Cell(col, row));
        m_filling = false;
        m_edit->setGeometry(r);
        m_edit->show();
        m_edit->setFocus();
        m_edit->selectAll();
    } else {
        m_edit->hide();
    }
    if (col == VisibleCol()) {
        // The box takes its caption from the column's header cell.
        m_check->setText(Cell(col, 0));
        m_check->setChecked(Cell(col, row) == Visible);
        m_check->setGeometry(r);
        m_check->show();
    } else {
        m_check->hide();
    }
}

// The column-count edit takes digits, Backspace, Tab, "%" and "'" only.
bool TSettingGrid::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Returning false passes the key on to the edit; returning true, as below, swallows it.
        if (key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Tab)
            return false;
        const QString text = key->text();
        // Only printable characters are tested: "3" passes and "." is swallowed. Arrow keys carry
        // no text and Enter's is not printable, so both get past this test.
        if (!text.isEmpty() && text.at(0).isPrint()) {
            const QChar c = text.at(0);
            const bool allowed = (c >= u'0' && c <= u'9') || c == u'%' || c == u'\'';
            return !allowed;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Enter in the overlay is handed to the grid, which moves to the same column one row
            // down; there CellSelected lays the edit over the new cell with its text selected, so
            // a column of counts can be typed in one go.
            keyPressEvent(key);
            return true;
        }
    }
    return QTableWidget::eventFilter(watched, event);
}

void TSettingGrid::keyPressEvent(QKeyEvent *event)
{
    // While an in-place editor is open, Enter is left to the base class. Otherwise it moves down
    // one row, and on the last row it is consumed without effect.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && state() != EditingState) {
        if (m_row >= 0 && m_row + 1 < rowCount())
            SelectCell(m_row + 1, qMax(0, m_col));
        return;
    }
    QTableWidget::keyPressEvent(event);
}

// The overlays are positioned only when a cell is selected, so they are hidden on scrolling rather
// than left off their cell. The selection stays; SelectCell on the same cell shows them again.
void TSettingGrid::scrollContentsBy(int dx, int dy)
{
    QTableWidget::scrollContentsBy(dx, dy);
    HideOverlays();
}

void TSettingGrid::HideOverlays()
{
    // The members start as null, so a scroll that arrives before the constructor has made the
    // overlays does no harm.
    if (m_edit)
        m_edit->hide();
    if (m_check)
        m_check->hide();
}

void TSettingGrid::Renumber()
{
    for (int row = 1; row < rowCount(); ++row)
        SetCell(0, row, QString::number(row));
}

// Swaps all columns, the hidden key and the row number included, which is why callers renumber
// afterwards.
void TSettingGrid::SwapRows(int a, int b)
{
    for (int c = 0; c < columnCount(); ++c) {
        const QString t = Cell(c, a);
        SetCell(c, a, Cell(c, b));
        SetCell(c, b, t);
    }
}

void TSettingGrid::RowUp()
{
    const int row = m_row;
    // Row 1 has only the header above it and cannot move up. With row 3 selected, rows 3 and 2
    // trade texts and row 2 is selected, so the selection follows the entry and repeated calls
    // carry it further.
    if (row <= 1 || row >= rowCount())
        return;
    SwapRows(row, row - 1);
    Renumber();
    SelectCell(row - 1, qMax(0, m_col));
}

void TSettingGrid::RowDown()
{
    const int row = m_row;
    if (row < 1 || row >= rowCount() - 1)
        return;
    SwapRows(row, row + 1);
    Renumber();
    SelectCell(row + 1, qMax(0, m_col));
}

// Puts visible rows first and hidden rows after them, each group in its present order, as
// VisibleFirst does for plain rows. Visible, hidden, visible in rows 1 to 3 becomes old rows 1, 3,
// 2. The selection keeps its row number, so it may then stand on another entry.
void TSettingGrid::Refresh()
{
    HideOverlays();
    // The rows are copied out completely before any is written back, since writing in place would
    // overwrite rows not yet read.
    QList<QStringList> visible, hidden;
    for (int row = 1; row < rowCount(); ++row) {
        QStringList cells;
        for (int c = 0; c < columnCount(); ++c)
            cells.append(Cell(c, row));
        (Cell(VisibleCol(), row) == Visible ? visible : hidden).append(cells);
    }
    int row = 1;
    for (const QList<QStringList> *group : {&visible, &hidden})
        for (const QStringList &cells : *group) {
            for (int c = 0; c < cells.size(); ++c)
                SetCell(c, row, cells[c]);
            ++row;
        }
    Renumber();
}

// Puts a separator at the selected row and pushes that row and those below it down by one. Works
// on the parameter grid only, and not on the header or the last row.
void TSettingGrid::InsertSeparator()
{
    const int row = m_row;
    if (m_kind != TKind::Parameter || row < 1 || row >= rowCount() - 1)
        return;
    HideOverlays();
    setRowCount(rowCount() + 1);
    // Runs from the bottom up so that each row is read before it is overwritten.
    for (int r = rowCount() - 1; r > row; --r)
        for (int c = 0; c < columnCount(); ++c)
            SetCell(c, r, Cell(c, r - 1));
    // The separator gets no number and the shifted rows keep theirs: inserted at row 3, it is
    // followed by row 4 still showing 3. The next Renumber numbers all rows by position, the
    // separator included.
    SetCell(0, row, QString());
    SetCell(1, row, QString());
    SetCell(ItemCol(), row, Separator);
    SetCell(TitleCol(), row, QStringLiteral("参数分类"));
    SetCell(VisibleCol(), row, Visible);
    // The counts are taken from the entry just pushed down, now in row + 1.
    SetCell(TitleCountCol(), row, Cell(TitleCountCol(), row + 1));
    SetCell(ContentCountCol(), row, Cell(ContentCountCol(), row + 1));
    SetCell(KeyCol(), row, QString());
}

// Removes the selected row only if its item text marks it as a separator, so a parameter cannot be
// deleted this way. After InsertSeparator the selection is still on the new separator, so this
// call undoes the insertion.
void TSettingGrid::DeleteSeparator()
{
    const int row = m_row;
    if (m_kind != TKind::Parameter || row < 1 || row >= rowCount() - 1 || Cell(ItemCol(), row) != Separator)
        return;
    HideOverlays();
    // Runs from the top down, the opposite of the insertion, as each row takes the text of the one
    // below; the last row is then a duplicate and is dropped.
    for (int r = row; r < rowCount() - 1; ++r)
        for (int c = 0; c < columnCount(); ++c)
            SetCell(c, r, Cell(c, r + 1));
    setRowCount(rowCount() - 1);
}

// --- the style panel

namespace {
QToolButton *ToggleButton(const char *name, const QString &text, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(text);
    b->setCheckable(true);
    b->setAutoRaise(true);
    b->setFixedSize(23, 22);
    return b;
}
} // namespace

TStylePanel::TStylePanel(const QString &caption, const TNames &names, bool boldDown, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(3);
    Label = new QLabel(caption, this);
    Label->setObjectName(QString::fromLatin1(names.Label));
    FontCombo = new TVorFlatFontComboBox(this);
    FontCombo->setFixedWidth(133);
    FontCombo->SetFontName(QStringLiteral("宋体"));
    SizeCombo = new TVorFlatComboBox(this);
    SizeCombo->setFixedWidth(45);
    for (const char *size : {"6", "8", "9", "10", "11", "12", "14", "16", "18", "20", "22", "24", "26", "28", "36",
                             "48", "72"})
        SizeCombo->addItem(QString::fromLatin1(size));
    SizeCombo->setEditText(QStringLiteral("12"));
    SizeCombo->setCurrentText(QStringLiteral("12"));
    row->addWidget(Label);
    row->addWidget(FontCombo);
    row->addWidget(SizeCombo);
    BoldButton = ToggleButton(names.Bold, QStringLiteral("B"), this);
    ItalicButton = ToggleButton(names.Italic, QStringLiteral("I"), this);
    UnderlineButton = ToggleButton(names.Underline, QStringLiteral("U"), this);
    QFont f = BoldButton->font();
    f.setBold(true);
    BoldButton->setFont(f);
    f = ItalicButton->font();
    f.setItalic(true);
    ItalicButton->setFont(f);
    f = UnderlineButton->font();
    f.setUnderline(true);
    UnderlineButton->setFont(f);
    BoldButton->setChecked(boldDown);
    row->addWidget(BoldButton);
    row->addWidget(ItalicButton);
    row->addWidget(UnderlineButton);
    // Left alone decides whether there are alignment buttons; when it is set, Center and Right
    // must be set too, as they become object names.
    if (names.Left) {
        auto *divider = new QFrame(this);
        divider->setFrameShape(QFrame::VLine);
        row->addWidget(divider);
        AlignGroup = new QButtonGroup(this);
        AlignGroup->setExclusive(true);
        const char *alignNames[3] = {names.Left, names.Center, names.Right};
        const QString texts[3] = {QStringLiteral("左"), QStringLiteral("中"), QStringLiteral("右")};
        // The group ids are the TAlignment values themselves, so Value can cast the checked id
        // straight back.
        const int tags[3] = {taLeftJustify, taCenter, taRightJustify};
        for (int i = 0; i < 3; ++i) {
            AlignButtons[i] = ToggleButton(alignNames[i], texts[i], this);
            AlignGroup->addButton(AlignButtons[i], tags[i]);
            row->addWidget(AlignButtons[i]);
        }
        AlignButtons[0]->setChecked(true);
    }
    row->addStretch(1);
}

TStyleSet TStylePanel::Value() const
{
    TStyleSet set;
    set.FontName = FontCombo->currentText();
    set.SizeText = SizeCombo->currentText();
    set.Bold = BoldButton->isChecked();
    set.Italic = ItalicButton->isChecked();
    set.Underline = UnderlineButton->isChecked();
    // Without alignment buttons, Alignment keeps the struct's default and HasAlignment tells the
    // reader that it was not chosen here.
    set.HasAlignment = AlignGroup != nullptr;
    // checkedId is -1 when no button is checked, which is no alignment value.
    if (AlignGroup && AlignGroup->checkedId() >= 0)
        set.Alignment = TAlignment(AlignGroup->checkedId());
    return set;
}
