// Compiled formulas against the text substitution they stand for: generated
// sheets with generated formulas, evaluated both ways, must come to the same
// values, the same NumericResult and the same failures, before and after every
// kind of change to the sheet (texts, inserted and deleted lines, merges,
// hidden lines, IncludeHiddenData, grouping, title rows, bound data).

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>

#include "model/CellRefs.h"
#include "model/Formula_p.h"
#include "model/SheetModel.h"
#include "platform/Prompts.h"

namespace {

// A data seam that binds some positions without cell objects to texts of
// their own and answers the grouping question as it is told.
class TwinSeam : public TGridDataBinding
{
public:
    // Set before the seam is handed to a sheet. Grouping changes how the sheet treats rows, such
    // as refusing to delete them.
    bool Grouped = false;
    // Answers for positions whose row and column leave the same remainder by 5. An odd sum gives a
    // number and an even one a text: row 5, column 0 reads "50", and row 1, column 1 reads "f1".
    // The answer depends on the position alone, so the separate seams of the two sheets agree.
    bool MasterFieldText(int row, int col, QString &text) const override
    {
        if ((row * 7 + col * 3) % 5 != 0)
            return false;
        text = (row + col) % 2 ? QString::number(row * 10 + col) : QStringLiteral("f%1").arg(col);
        return true;
    }
    bool IsGrouped() const override { return Grouped; }
};

// Two sheets that receive the same edits, one evaluating compiled, the other by
// text substitution.
class Twin
{
public:
    TSheetModel Compiled;
    TSheetModel Text;
    QStringList CompiledCalls;
    QStringList TextCalls;

    // Only the Text sheet is switched; the other keeps the evaluation a new sheet starts with. The
    // handlers hold references to the two call lists, so a Twin has to stay where it was built.
    Twin()
    {
        Text.Formulas().SetEvaluation(TFormulaEvaluation::TextSubstitution);
        Hook(Compiled, CompiledCalls);
        Hook(Text, TextCalls);
    }

    // The edit runs once per sheet, so it must not draw random numbers or keep state between the
    // runs. Callers draw first and capture the results; otherwise the sheets would receive
    // different edits.
    void Both(const std::function<void(TSheetModel &)> &edit)
    {
        edit(Compiled);
        edit(Text);
    }

private:
    // Unknown names: NOW is a number, TXT a text, anything else the count of
    // its arguments plus the first one's number. Every call is logged with
    // its arguments as they arrived.
    static void Hook(TSheetModel &sheet, QStringList &calls)
    {
        sheet.Events().OnEvaluate = [&calls](TCalcExpression *, const QString &name, std::span<const Variant> args,
                                             int argCount, Variant &value, bool &done) {
            // Arguments are logged through Describe, so the later comparison covers their kind and
            // exact bits besides the order and number of calls.
            QString entry = name;
            for (const Variant &arg : args)
                entry += u'|' + Describe(arg);
            calls.append(entry);
            if (name.compare(QLatin1String("NOW"), Qt::CaseInsensitive) == 0) {
                value = Variant::FromDouble(45000.25);
            } else if (name.compare(QLatin1String("TXT"), Qt::CaseInsensitive) == 0) {
                value = Variant::FromWide(QStringLiteral("t") + (argCount > 0 ? args[0].AsWide() : QString()));
            } else if (name.compare(QLatin1String("SUM"), Qt::CaseInsensitive) == 0) {
                done = true; // reached with eoEventFirst only: the built-in runs
            } else {
                double first = 0;
                if (argCount > 0 && args[0].IsNumeric())
                    first = args[0].AsDouble();
                // ZAP(3,4) gives 2 + 3 = 5. A first argument that is not numeric adds nothing.
                value = Variant::FromDouble(argCount + first);
                // Done is reported for an odd number of arguments only, so the evaluator meets
                // both answers from the handler.
                done = argCount % 2 == 1;
            }
        };
    }

public:
    // Every bit of the value, so that 0.1 + 0.2 and 0.3 differ.
    static QString Describe(const Variant &value)
    {
        switch (value.GetKind()) {
        case Variant::Kind::Empty:
            return QStringLiteral("empty");
        case Variant::Kind::Integer:
            return QStringLiteral("int:%1").arg(value.AsInteger());
        case Variant::Kind::Double: {
            const double d = value.AsDouble();
            quint64 bits = 0;
            // Copying the bytes exposes the bit pattern, which tells -0 from 0 and shows
            // differences in the last place.
            std::memcpy(&bits, &d, sizeof bits);
            return QStringLiteral("double:%1:%2").arg(d, 0, 'g', 17).arg(bits, 16, 16, QLatin1Char('0'));
        }
        case Variant::Kind::AnsiText:
            // Written as hex, so that bytes of any code page compare exactly and stay printable.
            return QStringLiteral("ansi:") + QString::fromLatin1(value.AsAnsi().toHex());
        case Variant::Kind::WideText:
            return QStringLiteral("wide:") + value.AsWide();
        }
        return QString();
    }
};

// Texts, numbers and formulas as a designer types them, odd ones included.
class Generator
{
public:
    // The seed fixes the sequence of mt19937, so a failing seed named in a message can be run
    // again.
    explicit Generator(quint32 seed) : m_random(seed) {}

    // Gives 0 to n - 1. n must be above zero, since it is the divisor.
    int Below(int n) { return int(m_random() % quint32(n)); }
    bool Chance(int percent) { return Below(100) < percent; }
    // Taking the array by reference lets the compiler supply its length, so a list can grow
    // without a count to maintain.
    template <class T, size_t N>
    T Pick(const T (&items)[N])
    {
        return items[Below(int(N))];
    }

    QString PlainText()
    {
        // Many of these sit on the border between number and text: spaces around digits, -0,
        // exponents, 1E400 beyond the range of a double, 1e-320 below its normal range, and more
        // digits than a double holds. Others carry characters with a meaning in formulas, such as
        // %, quotes, brackets and a cell name, which matter once a text is substituted into a
        // formula line.
        static const char16_t *const texts[] = {u"12",
                                                u"-7",
                                                u"0",
                                                u"3.25",
                                                u"-0.5",
                                                u"1,200",
                                                u"1E3",
                                                u"2.5e-3",
                                                u" 8",
                                                u"5 ",
                                                u"-0",
                                                u"1E400",
                                                u"1e-320",
                                                u"0.1",
                                                u"99999999",
                                                u"ab",
                                                u"x y",
                                                u"中文",
                                                u"50%",
                                                u"a%b%",
                                                u"-",
                                                u" ",
                                                u"A1",
                                                u"[x]",
                                                u"say \"hi\"",
                                                u"3.14159265358979323846",
                                                u"1.5E300",
                                                u"123456789012345678",
                                                u"7.77777777777777E-307"};
        return QString::fromUtf16(Pick(texts));
    }

    QString Formula(int rows, int cols) { return u'=' + Expression(rows, cols, 0); }

private:
    QString Blank() { return Chance(15) ? QStringLiteral(" ") : QString(); }

    QString Reference(int rows, int cols)
    {
        // Mostly inside the sheet, some just outside it, a few that name no cell.
        if (Chance(4)) {
            static const char16_t *const odd[] = {u"A0", u"B0", u"A99999999999", u"AAAAAAAAAAAAAAA1", u"a1", u"b2"};
            return QString::fromUtf16(Pick(odd));
        }
        // Reaches two rows and one column past the end: with 6 rows the last name can be A8.
        // References to places outside the sheet are thus covered, and they can become real cells
        // after an insertion.
        return CellName(Below(rows + 2), Below(cols + 1));
    }

    QString Range(int rows, int cols)
    {
        // The corners are drawn independently, so a range may run backwards or cover a single
        // cell.
        QString range = Reference(rows, cols) + u':' + Reference(rows, cols);
        // Now and then a third corner is added, as in "A1:B2:C3", which is not an ordinary range.
        if (Chance(5))
            range += u':' + Reference(rows, cols);
        return range;
    }

    QString Number()
    {
        static const char16_t *const numbers[] = {u"1",   u"2",    u"0",    u"10",  u"0.5", u"3.75",
                                                  u"1E3", u"1E-3", u"1E+3", u"1e3", u"100", u"7"};
        return QString::fromUtf16(Pick(numbers));
    }

    QString Quoted()
    {
        static const char16_t *const texts[] = {u"\"ab\"", u"\"\"",      u"\"x - A1\"", u"\"5\"",      u"\"中\"",
                                                u"\"a%\"", u"\"Above\"", u"\"1,5\"",    u"\"(A1:A2)\""};
        return QString::fromUtf16(Pick(texts));
    }

    QString Arguments(int rows, int cols, int depth, int count)
    {
        QString args;
        for (int i = 0; i < count; ++i) {
            if (i > 0)
                args += u',' + Blank();
            // Ranges are also passed to functions that take single values, so both evaluations
            // have to deal with them there. An expression as argument goes one level deeper.
            args += Chance(40) ? Range(rows, cols) : Expression(rows, cols, depth + 1);
        }
        return args;
    }

    QString Operand(int rows, int cols, int depth)
    {
        // From depth 3 on only references, numbers and quoted texts can be chosen, which ends the
        // recursion. References take three of the choices and so are the most frequent operand.
        const int choice = Below(depth >= 3 ? 5 : 13);
        switch (choice) {
        case 0:
        case 1:
        case 2:
            return Reference(rows, cols);
        case 3:
            return Number();
        case 4:
            return Quoted();
        case 5:
        case 6: {
            // The lower-case "sum" checks that function names are matched the same way by both
            // evaluations.
            static const char *const functions[] = {"SUM", "AVG", "MAX", "MIN", "CONCATENATE", "sum"};
            return QLatin1String(Pick(functions)) + u'(' + Arguments(rows, cols, depth, 1 + Below(3)) + u')';
        }
        case 7: {
            // Mixes built-in functions with SQ, which Build defines, and TXT, which the event
            // handler answers.
            static const char *const unary[] = {"LEN", "ROUND", "ABS", "INT", "SQ", "TXT", "LOG10", "TRIM", "UPPER"};
            return QLatin1String(Pick(unary)) + u'(' + Expression(rows, cols, depth + 1) + u')';
        }
        case 8: {
            // TWICE is defined with one parameter but gets two arguments here, and ZAP is left to
            // the event handler.
            static const char *const binary[] = {"POWER", "MOD", "TWICE", "LEFT", "POS", "ZAP"};
            return QLatin1String(Pick(binary)) + u'(' + Arguments(rows, cols, depth, 2) + u')';
        }
        case 9:
            return Chance(50) ? QStringLiteral("SUM(Above)") : QStringLiteral("Above");
        case 10:
            return u'(' + Expression(rows, cols, depth + 1) + u')';
        case 11:
            return Chance(50) ? QStringLiteral("NOW") : QStringLiteral("PI()");
        default: {
            // Forms the rewriting abandons or the evaluator refuses.
            static const char16_t *const odd[] = {u"A1:A2", u"SUM(1:3)",  u"SUM( A1:A2)", u"()",
                                                  u"1,000", u"2 3",       u"A1>B1",       u"#",
                                                  u"%",     u"SUM(A1:B)", u"(",           u"\\*_*\\"};
            return QString::fromUtf16(Pick(odd));
        }
        }
    }

    QString Expression(int rows, int cols, int depth)
    {
        QString text = Blank() + Operand(rows, cols, depth) + Blank();
        // At most three further terms at the top and two inside, which together with the depth
        // limit keeps formulas to a moderate size.
        const int terms = Below(depth == 0 ? 4 : 3);
        for (int i = 0; i < terms; ++i) {
            // Plus and minus are listed twice, which gives them two chances in eight each.
            static const char16_t ops[] = {u'+', u'-', u'*', u'/', u'^', u'&', u'+', u'-'};
            text += QChar(Pick(ops)) + Blank() + Operand(rows, cols, depth) + Blank();
        }
        // Adds a trailing "!" or "%" to one expression in twenty on average, since "%" is
        // rewritten within the line.
        if (Chance(5))
            text += Chance(50) ? u'!' : u'%';
        return text;
    }

    std::mt19937 m_random;
};

class CompiledFormulaTest : public ::testing::Test
{
protected:
    // A grouped sheet refuses deletions with a message.
    ScriptedPrompts prompts;

    // Fills both sheets alike.
    void Build(Twin &twin, Generator &gen)
    {
        const int rows = 6 + gen.Below(8);
        const int cols = 3 + gen.Below(4);
        // Drawn outside the edit, so both sheets get the same evaluation order.
        const bool eventFirst = gen.Chance(20);
        twin.Both([&](TSheetModel &sheet) {
            // Automatic calculation is off so that storing a text does not evaluate at once;
            // Compare decides when both sheets are calculated.
            sheet.SetOptions(WithOption(sheet.GetOptions(), vgoAutoCalFormula, false));
            sheet.SetRows(rows);
            sheet.SetCols(cols);
            TCalcExpression &expression = sheet.Formulas().Expression();
            expression.SetFunctions({"SQ(X)=X*X", "TWICE(A)=A+A"});
            expression.SetEvaluateOrder(eventFirst ? eoEventFirst : eoInternalFirst);
        });
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c)
                SetRandomText(twin, gen, r, c);
    }

    // Of 100 draws, 15 do nothing, 10 store an empty text, 30 a plain text and 45 a formula. Doing
    // nothing leaves a gap while building, but when called from Change it keeps the cell that is
    // already there.
    void SetRandomText(Twin &twin, Generator &gen, int row, int col)
    {
        const int rows = twin.Text.GetRows();
        const int cols = twin.Text.GetCols();
        const int kind = gen.Below(100);
        if (kind < 15)
            return; // no cell object
        QString text;
        if (kind < 25)
            text = QString();
        else if (kind < 55)
            text = gen.PlainText();
        else
            text = gen.Formula(rows, cols);
        const bool rich = gen.Chance(2);
        twin.Both([&](TSheetModel &sheet) {
            TCellInfo *cell = sheet.EnsureCell(row, col);
            // The text goes in before the type changes, so the two cells in a hundred that become
            // rich text convert an existing text.
            cell->SetText(text);
            if (rich)
                cell->SetCellType(ctRichEdit);
        });
    }

    // One random change of the kinds that can change a formula's value.
    void Change(Twin &twin, Generator &gen)
    {
        const int rows = twin.Text.GetRows();
        const int cols = twin.Text.GetCols();
        const int row = gen.Below(rows);
        const int col = gen.Below(cols);
        switch (gen.Below(13)) {
        case 0:
        case 1:
        case 2:
            SetRandomText(twin, gen, row, col);
            break;
        case 3:
            // Toggles between hidden and 18 pixels, so a row hidden in one round can come back in
            // a later one.
            twin.Both([&](TSheetModel &sheet) { sheet.SetRowHeight(row, sheet.RowHeight(row) > 0 ? 0 : 18); });
            break;
        case 4:
            twin.Both([&](TSheetModel &sheet) { sheet.SetColWidth(col, sheet.ColWidth(col) > 0 ? 0 : 60); });
            break;
        case 5:
            twin.Both([&](TSheetModel &sheet) { sheet.SetIncludeHiddenData(!sheet.GetIncludeHiddenData()); });
            break;
        case 6: {
            // Extends the merge by up to two lines and cuts it at the sheet's edge.
            const int bottom = qMin(rows - 1, row + gen.Below(3));
            const int right = qMin(cols - 1, col + gen.Below(3));
            twin.Both([&](TSheetModel &sheet) { sheet.MergeCells(row, col, bottom, right); });
            break;
        }
        case 7: {
            const int count = 1 + gen.Below(2);
            twin.Both([&](TSheetModel &sheet) { sheet.InsertRows(row, count, false); });
            break;
        }
        case 8:
            twin.Both([&](TSheetModel &sheet) { sheet.InsertCols(col, 1); });
            break;
        case 9:
            // Keeps at least three rows, and the column case at least two columns. Without a lower
            // limit the sheet could run empty, and Below would be asked for a number under zero
            // lines.
            if (rows > 3)
                twin.Both([&](TSheetModel &sheet) { sheet.DeleteRow(row); });
            break;
        case 10:
            if (cols > 2)
                twin.Both([&](TSheetModel &sheet) { sheet.DeleteCol(col); });
            break;
        case 11: {
            const int titleRows = gen.Below(3);
            // Varies between zero and two title rows, which "Above" leaves out.
            twin.Both([&](TSheetModel &sheet) { sheet.SetTitleAndFooterRowsQuiet(titleRows, 0); });
            break;
        }
        default: {
            const int what = gen.Below(3);
            twin.Both([&](TSheetModel &sheet) {
                if (what == 0) {
                    // The seam is created inside the edit because its ownership moves into the
                    // sheet; a single one could not serve both.
                    auto seam = std::make_unique<TwinSeam>();
                    seam->Grouped = !sheet.GetGrouped();
                    sheet.SetDataSeams(std::move(seam));
                } else if (what == 1) {
                    TRowInfo *info = sheet.GetRowInfo(row);
                    // Switches an ordinary row to kind 1 or 2, and any other kind back to 0.
                    info->Kind = info->Kind == 0 ? 1 + (row % 2) : 0;
                } else {
                    sheet.ClearDataSeams();
                }
            });
            break;
        }
        }
    }

    // What one evaluation leaves behind. The defaulted comparison covers all three fields, so
    // equal values with different error messages still count as a difference.
    struct TOutcome
    {
        QString Value;
        bool Numeric = false;
        QString Error;
        bool operator==(const TOutcome &) const = default;
    };

    // With direct false it just reads what the last recalculation stored. With direct true it
    // evaluates the cell and keeps the message of a failure; the value is read afterwards in both
    // cases, so what remains after a failed evaluation must match as well.
    static TOutcome OutcomeOf(TCellInfo &cell, bool direct)
    {
        TOutcome outcome;
        if (direct) {
            try {
                cell.EvaluateCellFormula();
            } catch (const Exception &e) {
                outcome.Error = e.Message();
            }
        }
        outcome.Value = Twin::Describe(cell.GetCellValue());
        outcome.Numeric = cell.GetNumericResult();
        return outcome;
    }

    // Both sheets recalculated, then every formula cell evaluated on its own;
    // answers the number of cells compared.
    int Compare(Twin &twin, const QString &where)
    {
        twin.Both([](TSheetModel &sheet) { sheet.RecalcFormulas(true); });
        int compared = 0;
        // The stored results are compared first, because the direct evaluations of the second
        // round overwrite them. Each formula cell therefore counts twice in the total.
        for (const bool direct : {false, true}) {
            for (int r = 0; r < twin.Text.GetRows(); ++r) {
                for (int c = 0; c < twin.Text.GetCols(); ++c) {
                    TCellInfo *text = twin.Text.GetCell(r, c);
                    TCellInfo *compiled = twin.Compiled.GetCell(r, c);
                    // A change must leave both sheets with cell objects at the same places.
                    EXPECT_EQ(text == nullptr, compiled == nullptr);
                    if (!text || !compiled || !StartsAsFormula(text->GetStoredText()))
                        continue;
                    const TOutcome expected = OutcomeOf(*text, direct);
                    const TOutcome actual = OutcomeOf(*compiled, direct);
                    EXPECT_EQ(actual, expected)
                        << where.toStdString() << " " << CellName(r, c).toStdString() << " "
                        << text->GetStoredText().toStdString() << "\n  text:     " << expected.Value.toStdString()
                        << " numeric " << expected.Numeric << " error " << expected.Error.toStdString()
                        << "\n  compiled: " << actual.Value.toStdString() << " numeric " << actual.Numeric << " error "
                        << actual.Error.toStdString();
                    ++compared;
                }
            }
        }
        // Equal values are not enough: the event handler must have been called with the same
        // arguments in the same order. Clearing the lists afterwards keeps the next comparison to
        // its own calls.
        EXPECT_EQ(twin.CompiledCalls, twin.TextCalls) << where.toStdString();
        twin.CompiledCalls.clear();
        twin.TextCalls.clear();
        return compared;
    }
};

} // namespace

TEST_F(CompiledFormulaTest, GeneratedSheetsGiveWhatTheTextSubstitutionGives)
{
    int compared = 0;
    // Stops at the first failing seed, since the two sheets may keep drifting apart after a
    // mismatch and later messages would say little.
    for (quint32 seed = 1; seed <= 150 && !HasFailure(); ++seed) {
        Generator gen(seed);
        Twin twin;
        Build(twin, gen);
        compared += Compare(twin, QStringLiteral("seed %1 built").arg(seed));
        for (int round = 0; round < 8 && !HasFailure(); ++round) {
            // One to three changes are made before the next comparison, so that their effects can
            // also combine.
            const int changes = 1 + gen.Below(3);
            for (int i = 0; i < changes; ++i)
                Change(twin, gen);
            compared += Compare(twin, QStringLiteral("seed %1 round %2").arg(seed).arg(round));
        }
    }
    // Thousands of formula evaluations, each both ways.
    EXPECT_GT(compared, 20000);
}

TEST_F(CompiledFormulaTest, FollowsTextChangesOfReferencedAndReferencingCells)
{
    TSheetModel sheet;
    // With automatic calculation on, each SetText below must bring the dependent cells up to date
    // by itself.
    sheet.SetOptions(WithOption(sheet.GetOptions(), vgoAutoCalFormula, true));
    sheet.EnsureCell(0, 0)->SetText("4");
    sheet.EnsureCell(1, 0)->SetText("=A1*2");
    TCellInfo &sum = *sheet.EnsureCell(2, 0);
    sum.SetText("=SUM(Above)");
    // A1 is 4 and A2 is 4 x 2 = 8, so the sum is 12.
    EXPECT_EQ(sum.GetCellValue().AsDouble(), 12);
    sheet.EnsureCell(0, 0)->SetText("x");
    EXPECT_EQ(sum.GetCellValue().AsDouble(), 0); // SUM("x", "x" * 2): texts count 0
    EXPECT_FALSE(sum.GetNumericResult());
    sheet.EnsureCell(0, 0)->SetText("-1.5");
    // -1.5 and its double -3 make -4.5.
    EXPECT_EQ(sum.GetCellValue().AsDouble(), -4.5);
    sum.SetText("=A1^2");
    // The negative value is squared as a whole. Pasting its bare text before "^2" could bind the
    // minus last and give -2.25.
    EXPECT_EQ(sum.GetCellValue().AsDouble(), 2.25);
    // The cell moves down: "Above" means the rows above its new place.
    sum.SetText("=SUM(Above)");
    sheet.InsertRows(0, 1, false);
    EXPECT_EQ(sheet.GetCell(3, 0)->GetCellValue().AsDouble(), -4.5);
    sheet.EnsureCell(0, 0)->SetText("10");
    // The new first row now lies above the sum as well: 10 - 1.5 - 3 = 5.5.
    EXPECT_EQ(sheet.GetCell(3, 0)->GetCellValue().AsDouble(), 5.5);
    // Row 0 becomes a title row, so its 10 drops out of "Above". The quiet setter is followed by
    // an explicit recalculation.
    sheet.SetTitleAndFooterRowsQuiet(1, 0);
    sheet.RecalcFormulas(true);
    EXPECT_EQ(sheet.GetCell(3, 0)->GetCellValue().AsDouble(), -4.5);
}

TEST_F(CompiledFormulaTest, ValuesTheProgramCannotHoldAreWrittenAsText)
{
    // A text holding "%" (the line's first "%" reads "/100"), a number
    // without digits, and a line that fails with a position in its message.
    TSheetModel sheet;
    sheet.SetOptions(WithOption(sheet.GetOptions(), vgoAutoCalFormula, false));
    // The product exceeds the range of a double and is written as "INF", which has no digits and
    // reads as a name in the formula that refers to it.
    sheet.EnsureCell(0, 0)->SetText("=1E308*10");
    sheet.EnsureCell(0, 1)->SetText("50%");
    sheet.EnsureCell(1, 0)->SetText("=A1+1");
    sheet.EnsureCell(1, 1)->SetText("=B1&\"x\"");
    // Both operands hold "50%", but just the first "%" of the line becomes "/100", hence
    // "50/10050%".
    sheet.EnsureCell(2, 0)->SetText("=B1&B1");
    TCellInfo &position = *sheet.EnsureCell(2, 1);
    position.SetText("=A3&中");
    // This pass completes although B3 cannot be evaluated; its exception surfaces when the cell is
    // evaluated directly below.
    sheet.RecalcFormulas(true);
    EXPECT_EQ(sheet.GetCell(1, 0)->GetCellValue().AsDouble(), 1); // "INF+1": INF is a call of an unknown name
    EXPECT_EQ(sheet.GetCell(1, 1)->GetCellValue().AsWide(), QStringLiteral("50/100x"));
    EXPECT_EQ(sheet.GetCell(2, 0)->GetCellValue().AsWide(), QStringLiteral("50/10050%"));
    try {
        position.EvaluateCellFormula();
        ADD_FAILURE() << "evaluated";
    } catch (const Exception &e) {
        // [50/10050/100]+中: the literal took the line's first "%".
        EXPECT_EQ(e.Message(), QStringLiteral("Parse error: illegal character \"中\" at position 16."));
    }
}

TEST_F(CompiledFormulaTest, KeptOperandsFollowEveryChangeOfWhatTheyRead)
{
    // Numbers in column B (rows 2 to 5), formulas in column D reading them:
    // the first pass keeps the operands, each change comes after it, and the
    // second pass must read what the cells hold now. The text substitution
    // reads every text afresh: it is the measure.
    struct Case
    {
        const char *Name;
        std::function<void(TSheetModel &)> Change;
        // The values 1, 2, 3 and 4.6 fill one decimal place each, giving 1234.6, so a stale or
        // misplaced operand shows up in its own digit.
        double Digits; // "=B2*1000+B3*100+B4*10+B5" afterwards
    };
    const auto cell = [](TSheetModel &sheet, int row, int col) { return sheet.EnsureCell(row, col); };
    // The changes to B2 to B5 show in their place: "x" in B4 counts 0 and gives 1204.6, and B5
    // rounded to no digits gives 1235. Inserting, deleting, moving or sorting lines must leave
    // 1234.6, because the references follow the cells.
    const std::vector<Case> cases = {
        {"text set", [&](TSheetModel &s) { cell(s, 1, 1)->SetText("5"); }, 5234.6},
        {"text emptied", [&](TSheetModel &s) { cell(s, 2, 1)->SetText(""); }, 1034.6},
        {"number becomes text", [&](TSheetModel &s) { cell(s, 3, 1)->SetText("x"); }, 1204.6},
        {"value type", [&](TSheetModel &s) { cell(s, 4, 1)->SetValueType(vtNegFloat); }, 1230},
        {"digits",
         [&](TSheetModel &s) {
             cell(s, 4, 1)->SetValueType(vtFloat);
             cell(s, 4, 1)->SetDigits(0);
         },
         1235},
        {"rich text and back",
         [&](TSheetModel &s) {
             // B2 stays rich and B3 goes there and back. Neither trip may change the number a
             // formula reads.
             cell(s, 1, 1)->SetCellType(ctRichEdit);
             cell(s, 2, 1)->SetCellType(ctRichEdit);
             cell(s, 2, 1)->SetCellType(ctEdit);
         },
         1234.6},
        {"field name", [&](TSheetModel &s) { cell(s, 1, 1)->SetFieldName("F"); }, 234.6},
        {"column type", [&](TSheetModel &s) { s.GetColumn(1)->SetCellType(ctRichEdit); }, 1234.6},
        {"cell freed", [&](TSheetModel &s) { s.FreeCell(2, 1); }, 1034.6},
        {"stored while loading",
         [&](TSheetModel &s) {
             s.SetLoading(true);
             // Stores the text while the sheet is loading; the operand kept from the first pass
             // must give way all the same, and B4 then reads 7.
             cell(s, 3, 1)->SetStoredText("7");
             s.SetLoading(false);
         },
         1274.6},
        {"row inserted", [&](TSheetModel &s) { s.InsertRows(2, 1, false); }, 1234.6},
        {"row deleted", [&](TSheetModel &s) { s.DeleteRow(0); }, 1234.6},
        {"column inserted", [&](TSheetModel &s) { s.InsertCols(0, 1); }, 1234.6},
        {"column deleted", [&](TSheetModel &s) { s.DeleteCol(0); }, 1234.6},
        {"row moved", [&](TSheetModel &s) { s.MoveRows(4, 1, 1); }, 1234.6},
        {"column moved", [&](TSheetModel &s) { s.MoveCols(1, 1, 2); }, 1234.6},
        {"rows placed as a sort places them", [&](TSheetModel &s) { s.PlaceRows({1, 2, 3, 4}, {4, 3, 2, 1}); },
         1234.6},
    };
    for (const Case &c : cases) {
        Twin twin;
        twin.Both([&](TSheetModel &sheet) {
            sheet.SetOptions(WithOption(sheet.GetOptions(), vgoAutoCalFormula, false));
            sheet.SetRows(7);
            sheet.SetCols(5);
            const char *numbers[] = {"1", "2", "3", "4.6"};
            for (int i = 0; i < 4; ++i)
                sheet.EnsureCell(1 + i, 1)->SetText(numbers[i]);
            // Reads the same four cells as one range, while the next formula reads them as single
            // references, so both kinds of operand are covered.
            sheet.EnsureCell(0, 3)->SetText("=SUM(B2:B5)");
            sheet.EnsureCell(1, 3)->SetText("=B2*1000+B3*100+B4*10+B5");
        });
        // Taken before the change and used after it. Rows and columns may move, so the pointer
        // follows the cell object where a lookup by position would find another cell.
        TCellInfo *digits = twin.Compiled.GetCell(1, 3);
        // This pass is what makes the sheet keep its operands. Without it the change would meet
        // nothing that could be out of date.
        Compare(twin, QStringLiteral("before ") + c.Name);
        ASSERT_DOUBLE_EQ(digits->GetCellValue().AsDouble(), 1234.6);
        twin.Both(c.Change);
        EXPECT_GT(Compare(twin, QLatin1String(c.Name)), 0) << c.Name;
        EXPECT_DOUBLE_EQ(digits->GetCellValue().AsDouble(), c.Digits) << c.Name;
    }
}

TEST_F(CompiledFormulaTest, LongRangesGiveWhatTheirWrittenValuesGive)
{
    // Column A: 300 rows of short numbers, negatives, -0, numbers that are not
    // their own 15-digit form (formula results), a denormal and empty cells.
    // The formulas read the whole column as arguments, beside references that
    // bring in a plain text (empty cells then enter as texts) and a "%" text
    // (the line is written out).
    constexpr int Rows = 300;
    Twin twin;
    twin.Both([&](TSheetModel &sheet) {
        sheet.SetOptions(WithOption(sheet.GetOptions(), vgoAutoCalFormula, false));
        sheet.SetRows(Rows);
        sheet.SetCols(4);
        static const char *const texts[] = {"12", "-7",   "-0",     "3.25", "=0.1+0.2",
                                            "",   "=1/3", "1e-320", "-0.5", "1234567890123456"};
        // Each eleventh row gets no cell object, which differs from the empty text in the list. As
        // the list has ten entries, the gaps fall on a different entry each time.
        for (int r = 0; r < Rows; ++r)
            if (r % 11 != 10)
                sheet.EnsureCell(r, 0)->SetText(QString::fromLatin1(texts[r % std::size(texts)]));
        sheet.EnsureCell(0, 1)->SetText("4");
        sheet.EnsureCell(1, 1)->SetText("ab");
        sheet.EnsureCell(2, 1)->SetText("5%");
        // The set includes a reversed range, overlapping ranges, one range between two single
        // cells, and ZAP, whose logged call reveals each argument. The last formula reads the
        // 16-digit number on its own.
        const char *const formulas[] = {"=SUM(A1:A300)",         "=AVG(A1:A300)",       "=MAX(B1,A1:A300,B1)",
                                        "=SUM(A1:A300)+B2",      "=SUM(A1:A300,B2)",    "=SUM(A1:A300,B3)",
                                        "=ZAP(A1:A300)",         "=SUM(A1:A300,A2:A9)", "=SUM(A1:A300)&B2",
                                        "=CONCATENATE(A1:A300)", "=SUM(A299:A1)",       "=A10+0"};
        for (int i = 0; i < int(std::size(formulas)); ++i)
            sheet.EnsureCell(i, 3)->SetText(QString::fromLatin1(formulas[i]));
    });
    int compared = Compare(twin, QStringLiteral("built"));
    // A text of 16 digits reads as its 15-digit general form.
    EXPECT_EQ(twin.Compiled.GetCell(11, 3)->GetCellValue().AsDouble(), 1234567890123460.0);
    // A text in the middle of the range, hidden rows, then the event handler first.
    twin.Both([](TSheetModel &sheet) { sheet.EnsureCell(150, 0)->SetText("x y"); });
    compared += Compare(twin, QStringLiteral("text inside"));
    twin.Both([](TSheetModel &sheet) {
        // Replaces the text in the middle of the range by a result without digits, then hides rows
        // 21 to 40.
        sheet.EnsureCell(150, 0)->SetText("=1E308*10");
        for (int r = 20; r < 40; ++r)
            sheet.SetRowHeight(r, 0);
    });
    compared += Compare(twin, QStringLiteral("no digits, hidden rows"));
    twin.Both([](TSheetModel &sheet) {
        // Row 151 is a plain number again while the hidden rows stay hidden. From here the handler
        // is asked before the built-in functions, so even SUM passes through it.
        sheet.EnsureCell(150, 0)->SetText("2");
        sheet.Formulas().Expression().SetEvaluateOrder(eoEventFirst);
    });
    compared += Compare(twin, QStringLiteral("event first"));
    // Four comparisons of two rounds over the twelve formulas make 96; going beyond that proves
    // that the formulas within the range were compared too.
    EXPECT_GT(compared, 4 * 2 * 12); // the formulas of column A as well
}

// A footer row of a grouping counts nothing in a range: 1s in A1:A30 with
// 100 in A11 sum to 129, and to 29 once row 11 is a footer.
TEST_F(CompiledFormulaTest, AFooterRowCountsNothingInARange)
{
    // Both evaluations are held against fixed numbers here, so a mistake common to both would
    // show, which comparing them with each other cannot do.
    for (const TFormulaEvaluation evaluation : {TFormulaEvaluation::Compiled, TFormulaEvaluation::TextSubstitution}) {
        SCOPED_TRACE(evaluation == TFormulaEvaluation::Compiled ? "compiled" : "text");
        TSheetModel sheet;
        sheet.Formulas().SetEvaluation(evaluation);
        sheet.SetOptions(WithOption(sheet.GetOptions(), vgoAutoCalFormula, false));
        sheet.SetRows(31);
        sheet.SetCols(2);
        for (int r = 0; r < 30; ++r)
            sheet.EnsureCell(r, 0)->SetText(r == 10 ? QStringLiteral("100") : QStringLiteral("1"));
        TCellInfo *sum = sheet.EnsureCell(30, 1);
        sum->SetText(QStringLiteral("=SUM(A1:A30)"));
        sheet.RecalcFormulas(true);
        EXPECT_EQ(sum->GetCellValue().AsDouble(), 129);
        // The kind is written straight into the row record, so the sum is brought up to date by
        // the recalculation that follows.
        sheet.GetRowInfo(10)->Kind = 2;
        sheet.RecalcFormulas(true);
        EXPECT_EQ(sum->GetCellValue().AsDouble(), 29);
    }
}

TEST_F(CompiledFormulaTest, RangesOfAnyLengthShareOneProgram)
{
    TSheetModel sheet;
    sheet.SetOptions(WithOption(sheet.GetOptions(), vgoAutoCalFormula, false));
    sheet.SetRows(500);
    sheet.SetCols(3);
    // Rows divisible by 5 hold their negative number, so a range that is one row too short or too
    // long changes the sum.
    for (int r = 0; r < 500; ++r)
        sheet.EnsureCell(r, 0)->SetText(QString::number(r % 5 == 0 ? -r : r));
    // Writes 72 formulas whose ranges grow from one row to 498, with A1 as the fixed start.
    for (int r = 0; r < 500; r += 7)
        sheet.EnsureCell(r, 1)->SetText(QStringLiteral("=SUM(A1:A%1)").arg(r + 1));
    sheet.RecalcFormulas(true);
    for (int r = 0; r < 500; r += 7) {
        double expected = 0;
        // The range ends in the formula's own row, so k runs up to r inclusive. For r = 7 that is
        // 1 + 2 + 3 + 4 - 5 + 6 + 7 = 18.
        for (int k = 0; k <= r; ++k)
            expected += k % 5 == 0 ? -k : k;
        EXPECT_EQ(sheet.GetCell(r, 1)->GetCellValue().AsDouble(), expected) << r;
    }
    const TFormulaTemplates &templates = sheet.Formulas().Templates();
    // An ASSERT, because the next line reads the first entry. The formulas differ in the end of
    // their range alone and must fall together under one text.
    ASSERT_EQ(templates.ByText.size(), 1);
    // The length of a range must not create a shape of its own; otherwise a column of running sums
    // would need one program per row.
    EXPECT_EQ(templates.ByText.begin().value()->Shapes.size(), 1u);
}
