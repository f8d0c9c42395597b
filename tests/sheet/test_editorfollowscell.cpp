// A cell changed by the program or the inspector while its in-place editor
// is open: the editor shows the change and starts from it, reads of the cell
// answer what the editor holds, and look setters reach the editor at once.

#include "interaction_support.h"

#include <QPlainTextEdit>

#include <functional>

#include "platform/Color.h"
#include "platform/Dpi.h"
#include "platform/fonts/FontMapper.h"
#include "richtext/CellRichEdit.h"
#include "sheet/GridEditing.h"
#include "sheet/InplaceMemo.h"
#include "sheet/InplaceRichEdit.h"
#include "sheet/ListEdit.h"
#include "support/DamageLog.h"

using namespace Interaction;

namespace {

// The plain text of RTF bytes, read by the real control.
QString PlainOf(const QByteArray &rtf)
{
    TCellRichEdit edit;
    edit.LoadRtf(rtf);
    return edit.PlainText();
}

// The editor kinds, by the cell type that opens each.
struct TKind
{
    const char *Name;
    TCellType Type;
};
constexpr TKind List{"one-line", ctEdit};
constexpr TKind Memo{"memo", ctMemo};
constexpr TKind Rich{"rich text", ctRichEdit};
constexpr TKind Combo{"drop-down list", ctCombo};

// A shown sheet whose cell (1, 1) is edited.
class TEditedSheet
{
public:
    TEditedSheet()
    {
        // The factories are set through static calls and must be in place before a memo or rich
        // text editor is opened. They belong to the whole program, so two of these sheets must not
        // live at once: the first one destroyed takes the factories from the other.
        InstallCellRichEditFactory();
        InstallMultiLineEditors();
        grid.SetRows(6);
        grid.SetCols(4);
        for (int r = 0; r < 6; ++r)
            grid.SetRowHeight(r, 40);
        ShowActive(grid, QSize(500, 300));
    }
    // Puts the static factories back to null so that later tests don't inherit them. The body runs
    // before the members are destroyed, so the grid still exists at this point.
    ~TEditedSheet()
    {
        TGridEditing::SetEditorFactory(TEditorClass::Rich, nullptr);
        TGridEditing::SetEditorFactory(TEditorClass::Memo, nullptr);
        TSheetModel::SetCellRichEditFactory(nullptr);
    }
    TCellInfo &Cell() { return *grid.EnsureCell(1, 1); }
    // Gives (1, 1) the type and text, and opens its editor.
    TCellInfo &Open(TCellType type, const QString &text)
    {
        TCellInfo &cell = Cell();
        cell.SetText(text);
        cell.SetCellType(type);
        // BeginEdit takes no coordinates, so the current cell has to be set first. The text and
        // type are set before that, so the editor opens on the finished cell.
        grid.SetCurrentCellQuiet(1, 1);
        grid.BeginEdit();
        return cell;
    }
    // Looks the editor up on each call instead of keeping a pointer, because tests close it and
    // open it again on the same sheet. Callers check the result for null before they use it.
    IInplaceEditor *Editor() { return grid.Editing().OpenEditor(); }
    QWidget &EditorWidget() { return *Editor()->Widget(); }

    TVorGrid grid;
    // Declared after the grid because it is built from it; members are destroyed in reverse order,
    // so the log also goes first.
    TEventLog log{grid};
};

} // namespace

// Each case runs two edits on one cell. The first is closed normally after a setter changed the
// text from "a" to "b"; the second gets "c" from the setter, then a typed letter, and is
// cancelled.
TEST(EditorFollowsCell, ATextSetWhileEditingIsShownAndKept)
{
    struct TCase
    {
        TKind Kind;
        // What closing the editor raises after the setter's text.
        Events OnClose;
    };
    const TCase cases[] = {
        {List, {"SetText 1,1 b"}},
        {Memo, {"SetText 1,1 b"}},
        {Rich, {}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Kind.Name);
        TEditedSheet sheet;
        TCellInfo &cell = sheet.Open(c.Kind.Type, QStringLiteral("a"));
        ASSERT_NE(sheet.Editor(), nullptr);
        ASSERT_EQ(sheet.Editor()->Text(), "a");
        // Discards what opening the editor logged, so that the next Take answers the setter's
        // events alone.
        sheet.log.Take();

        cell.SetText(QStringLiteral("b"));
        EXPECT_EQ(sheet.Editor()->Text(), "b") << "the editor shows the new text";
        EXPECT_EQ(cell.GetText(), "b");
        EXPECT_EQ(sheet.log.Take(), (Events{"Change 1,1", "UpdateData 1,1"})) << "the setter's events alone";
        if (c.Kind.Type != ctRichEdit) {
            EXPECT_EQ(sheet.grid.Editing().EditStartText(), "b");
        }
        sheet.grid.HideEditor();
        EXPECT_FALSE(sheet.grid.GetEditorMode());
        EXPECT_EQ(cell.GetText(), "b") << "the commit keeps the setter's text";
        EXPECT_EQ(sheet.log.Take(), c.OnClose) << "an edit that changed nothing";
        // A rich text cell holds its text in two forms, so the RTF is read back as well: a commit
        // that updated only the plain text would pass the check above.
        if (c.Kind.Type == ctRichEdit) {
            EXPECT_EQ(PlainOf(cell.GetRichText()), "b");
        }

        // Esc comes back to the text set while editing, not to the one the
        // edit began with.
        sheet.grid.BeginEdit();
        // This edit begins with "b". After the setter and the typed "x", Esc must give "c": "b"
        // would mean the old start text was kept, and a text with "x" that the typing was not
        // undone.
        cell.SetText(QStringLiteral("c"));
        Type(sheet.grid, "x");
        Key(sheet.grid, Qt::Key_Escape);
        EXPECT_FALSE(sheet.grid.GetEditorMode());
        EXPECT_EQ(cell.GetText(), "c");
    }
}

TEST(EditorFollowsCell, ReadsWhileEditingAnswerTheEditorsText)
{
    struct TCase
    {
        TKind Kind;
        TValueType ValueType;
        const char *Text;
        const char *Typed;
        // What the cell reads while the editor is open.
        const char *Read;
    };
    // In the number cases nothing is typed, so opening the editor is enough to change the answer
    // from "1,234.5" to "1234.5". The rich text case types "XY" after "abc" and expects both
    // parts.
    const TCase cases[] = {
        // The one-line editor and the memo show a number without its
        // thousands separators.
        {List, vtFloat, "1,234.5", "", "1234.5"},
        {Memo, vtFloat, "1,234.5", "", "1234.5"},
        {Rich, vtString, "abc", "XY", "abcXY"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Kind.Name);
        TEditedSheet sheet;
        // The value type is set before Open writes the text, so the editor opens on a cell that is
        // already a number.
        sheet.Cell().SetValueType(c.ValueType);
        TCellInfo &cell = sheet.Open(c.Kind.Type, QString::fromUtf8(c.Text));
        ASSERT_NE(sheet.Editor(), nullptr);
        QStringList seen;
        // The handler reads the cell from inside the change event, which shows that the typed text
        // can already be read at that moment. It is attached after opening, so it sees nothing of
        // the setup.
        sheet.grid.OnChange = [&](TObject *, int row, int col) {
            seen << sheet.grid.EnsureCell(row, col)->GetText();
        };
        Type(sheet.grid, QString::fromUtf8(c.Typed));
        EXPECT_EQ(cell.GetText(), c.Read);
        // An empty string has a zero first character, so this skips the cases without typing. If
        // no event came, value() with index -1 answers an empty string, and the check fails
        // instead of reading out of range.
        if (*c.Typed) {
            EXPECT_EQ(seen.value(seen.size() - 1), c.Read) << "a change handler reads what was typed";
        }
        if (c.Kind.Type != ctRichEdit)
            continue;
        // A control loading the cell's rich text gets the editor's, and the
        // cell keeps it.
        TCellRichEdit reader;
        // The editor is still open here, so "XY" has not been committed by closing it. Both the
        // loaded control and the cell's own RTF must include it all the same.
        cell.LoadRichTextIntoEditor(&reader);
        EXPECT_EQ(reader.PlainText(), c.Read);
        EXPECT_EQ(PlainOf(cell.GetRichText()), c.Read);
    }
}

// An editor opens in the colour its cell paints: the cell's own, or the
// one a cell-data handler gives it.
TEST(EditorFollowsCell, AnEditorOpensInItsCellsColour)
{
    struct TCase
    {
        TKind Kind;
        bool Handler;
        TColor Expected;
    };
    const TCase cases[] = {{List, false, clYellow}, {List, true, clLime}, {Memo, false, clYellow}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(std::string(c.Kind.Name) + (c.Handler ? " with a handler" : ""));
        TEditedSheet sheet;
        sheet.Cell().SetBackColor(clYellow);
        // The cell is yellow in this case too, so lime in the editor proves that the handler's
        // colour wins over the cell's own.
        if (c.Handler) {
            sheet.grid.OnGetCellData = [](TObject *, int, int, TCellData &data) {
                data.Assign(cdBackColor);
                data.BackColor = clLime;
            };
        }
        sheet.Open(c.Kind.Type, QStringLiteral("a"));
        ASSERT_NE(sheet.Editor(), nullptr);
        // Base is the palette role that Qt's text widgets use for their background.
        EXPECT_EQ(sheet.EditorWidget().palette().color(QPalette::Base), ToQColor(c.Expected));
    }
}

// Every case opens a fresh sheet on a cell with "a", runs one setter while the editor is open, and
// then looks at the editor itself. The helpers take the sheet as a parameter because each case has
// its own.
TEST(EditorFollowsCell, LookSettersReachTheOpenEditor)
{
    const auto base = [](TEditedSheet &s) { return s.EditorWidget().palette().color(QPalette::Base); };
    // These three casts answer null for an editor of another kind, so a case may use only the
    // helper that fits its Kind.
    const auto lineEdit = [](TEditedSheet &s) { return dynamic_cast<TInplaceEditor *>(s.Editor()); };
    const auto memo = [](TEditedSheet &s) { return dynamic_cast<TInplaceMemo *>(s.Editor()); };
    const auto rich = [](TEditedSheet &s) { return dynamic_cast<TInplaceRichEdit *>(s.Editor()); };
    // Column 1 is the column of the edited cell. The column cases don't set the same property on
    // the cell, so what the editor shows must have come from the column.
    const auto column = [](TEditedSheet &s) { return s.grid.GetColumn(1); };
    // Reads the damage gathered since the log was last cleared, and does not clear it.
    const auto repainted = [](TEditedSheet &s) { return !DamageOf(s.grid).Damage().Cells.isEmpty(); };
    // The font is a copy: the new size takes effect only when the whole font is set back.
    const auto biggerFont = [](TEditedSheet &s) {
        FontData font = s.Cell().GetFont();
        font.Size = 20;
        s.Cell().SetFont(font);
    };
    // The expected font is made from the cell's font at the vertical screen resolution, so a size
    // left over from before the setter would differ.
    const auto showsCellFont = [](TEditedSheet &s) {
        EXPECT_EQ(s.EditorWidget().font(), FontMapper::ToQFont(s.Cell().GetFont(), ScreenDpi::Y()));
    };
    struct TCase
    {
        const char *Setter;
        TKind Kind;
        // Set runs the setter and Expect holds the checks. Both may refer to the helper lambdas
        // above, which live until the test ends.
        std::function<void(TEditedSheet &)> Set;
        // What the editor shows afterwards.
        std::function<void(TEditedSheet &)> Expect;
    };
    const TCase cases[] = {
        {"BackColor", List, [](TEditedSheet &s) { s.Cell().SetBackColor(clYellow); },
         [&](TEditedSheet &s) { EXPECT_EQ(base(s), ToQColor(clYellow)); }},
        {"BackColor", Memo, [](TEditedSheet &s) { s.Cell().SetBackColor(clYellow); },
         [&](TEditedSheet &s) { EXPECT_EQ(base(s), ToQColor(clYellow)); }},
        {"BackColor", Rich, [](TEditedSheet &s) { s.Cell().SetBackColor(clYellow); },
         [&](TEditedSheet &s) { EXPECT_EQ(rich(s)->GetColor(), clYellow); }},
        {"MaxLength", List, [](TEditedSheet &s) { s.Cell().SetMaxLength(3); },
         [&](TEditedSheet &s) { EXPECT_EQ(lineEdit(s)->maxLength(), 3); }},
        {"MaxLength", Memo, [](TEditedSheet &s) { s.Cell().SetMaxLength(3); },
         [&](TEditedSheet &s) {
             // One character is there already, so a limit of 3 lets in "w" and "x" and drops "y"
             // and "z".
             Type(s.grid, "wxyz");
             EXPECT_EQ(memo(s)->Text(), "awx") << "typing stops at the limit";
         }},
        {"MaxLength", Rich, [](TEditedSheet &s) { s.Cell().SetMaxLength(3); },
         [&](TEditedSheet &s) {
             Type(s.grid, "wxyz");
             EXPECT_EQ(rich(s)->Text(), "awx");
         }},
        {"PasswordChar", List, [](TEditedSheet &s) { s.Cell().SetPasswordChar('*'); },
         [&](TEditedSheet &s) {
             // The line edit must hide its text through Qt's password mode; the test doesn't look
             // at which character is drawn.
             EXPECT_EQ(lineEdit(s)->echoMode(), QLineEdit::Password);
             EXPECT_FALSE(repainted(s)) << "the editor covers the cell: no repaint";
             s.grid.HideEditor();
             s.Cell().SetPasswordChar(0);
             EXPECT_TRUE(repainted(s)) << "without an editor the cell repaints";
         }},
        {"WordWrap", Memo, [](TEditedSheet &s) { s.Cell().SetWordWrap(false); },
         [&](TEditedSheet &s) { EXPECT_EQ(memo(s)->lineWrapMode(), QPlainTextEdit::NoWrap); }},
        {"WordWrap", Rich, [](TEditedSheet &s) { s.Cell().SetWordWrap(false); },
         [&](TEditedSheet &s) { EXPECT_FALSE(rich(s)->GetWordWrap()); }},
        {"Font", List, biggerFont, showsCellFont},
        {"Font", Memo, biggerFont, showsCellFont},
        {"Mask", List, [](TEditedSheet &s) { s.Cell().SetMask(QStringLiteral("999")); },
         [&](TEditedSheet &s) { EXPECT_EQ(lineEdit(s)->GetEditMask(), "999"); }},
        {"ItemIndex", Combo, [](TEditedSheet &s) { s.Cell().SetItemIndex(2); },
         [&](TEditedSheet &s) {
             // Indexes count from 0, so item 2 of a, b, c is "c". Closing the editor must keep
             // both the text and the index.
             EXPECT_EQ(s.Editor()->Text(), "c");
             EXPECT_EQ(s.grid.Editing().EditStartText(), "c") << "the edit starts from the item";
             s.grid.HideEditor();
             EXPECT_EQ(s.Cell().GetText(), "c");
             EXPECT_EQ(s.Cell().GetItemIndex(), 2);
         }},
        {"column BackColor", List, [&](TEditedSheet &s) { column(s)->SetBackColor(clAqua); },
         [&](TEditedSheet &s) { EXPECT_EQ(base(s), ToQColor(clAqua)); }},
        {"column BackColor", Memo, [&](TEditedSheet &s) { column(s)->SetBackColor(clAqua); },
         [&](TEditedSheet &s) { EXPECT_EQ(base(s), ToQColor(clAqua)); }},
        {"column BackColor", Rich, [&](TEditedSheet &s) { column(s)->SetBackColor(clAqua); },
         [&](TEditedSheet &s) { EXPECT_EQ(rich(s)->GetColor(), clAqua); }},
        {"column PasswordChar", List, [&](TEditedSheet &s) { column(s)->SetPasswordChar('#'); },
         [&](TEditedSheet &s) { EXPECT_EQ(lineEdit(s)->echoMode(), QLineEdit::Password); }},
        {"column Mask", List, [&](TEditedSheet &s) { column(s)->SetMask(QStringLiteral("000")); },
         [&](TEditedSheet &s) { EXPECT_EQ(lineEdit(s)->GetEditMask(), "000"); }},
        {"column MaxLength", List, [&](TEditedSheet &s) { column(s)->SetMaxLength(2); },
         [&](TEditedSheet &s) { EXPECT_EQ(lineEdit(s)->maxLength(), 2); }},
        {"column MaxLength", Memo, [&](TEditedSheet &s) { column(s)->SetMaxLength(2); },
         [&](TEditedSheet &s) {
             // The limit of 2 leaves room for one more character after "a", so only "w" gets in.
             Type(s.grid, "wxyz");
             EXPECT_EQ(memo(s)->Text(), "aw");
         }},
        {"column MaxLength", Rich, [&](TEditedSheet &s) { column(s)->SetMaxLength(2); },
         [&](TEditedSheet &s) { EXPECT_EQ(rich(s)->GetMaxLength(), 2); }},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(std::string(c.Setter) + " on the " + c.Kind.Name + " editor");
        TEditedSheet sheet;
        // A wrapping cell, so that the editor starts wrapped; a pick list
        // for the combo.
        sheet.Cell().SetWordWrap(true);
        sheet.Cell().SetItems({"a", "b", "c"});
        sheet.Open(c.Kind.Type, QStringLiteral("a"));
        ASSERT_NE(sheet.Editor(), nullptr);
        // Events still pending from the opening are handled first and the log is cleared after
        // that. In the other order, their repaints could be taken for the setter's.
        QApplication::processEvents();
        DamageOf(sheet.grid).Clear();
        c.Set(sheet);
        // If the setter had closed the editor, the checks would work on a null pointer, so the
        // test stops here.
        ASSERT_TRUE(sheet.grid.GetEditorMode()) << "the setter keeps the edit open";
        c.Expect(sheet);
    }
}
