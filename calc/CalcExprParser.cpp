// Tokenizer, tree building and compilation of formula texts.
//
// The tree is built by the classic "root operator" rule: strip enclosing
// parentheses, take the loosest operator at parenthesis depth 0 (rightmost of
// equals) and split there, else read a function call, else fail. Done naively
// that rescans every sub-range and recurses once per operator, which is
// quadratic on a long sum and overflows the stack on deep nesting. Here every
// node is a token range, and the scans become lookups in tables built once per
// text (depth prefix sums, matching parentheses, operator positions grouped by
// depth), so a text of n tokens builds in O(n log n) with an explicit work
// stack and no recursion. The tree is then flattened into postfix code.

#include "calc/CalcExpr_p.h"

#include <QtGlobal>

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <locale.h>

namespace {

const char OperatorChars[] = "+-*/^!"; // loosest first

bool IsDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

bool IsLetter(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

int OperatorRank(char c)
{
    const char *p = std::strchr(OperatorChars, c);
    return c && p ? int(p - OperatorChars) : -1;
}

// Class of one character; `first` selects the identifier set of a token's
// first character.
quint8 ClassOf(unsigned char c, bool first)
{
    if (c == '(' || c == ')')
        return tkParenthesis;
    if (c == ',')
        return tkComma;
    if (c == '[' || c == ']')
        return tkLiteral;
    if (OperatorRank(char(c)) >= 0)
        return tkOperator;
    if (IsDigit(c) || c == '.')
        return tkNumber;
    if (IsLetter(c) || c == '_')
        return tkIdentifier;
    if (!first && (c == '$' || c == '#' || c == '@'))
        return tkIdentifier;
    return tkIllegal;
}

QString MsgIllegalCharacter(const AnsiString &character, int position)
{
    return QStringLiteral("Parse error: illegal character \"%1\" at position %2.")
        .arg(FromAnsi(character))
        .arg(position);
}

locale_t CLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return locale;
}

} // namespace

QString CalcMsgSyntaxTreeFault()
{
    return QStringLiteral("Calculate error: syntax tree fault.");
}

AnsiString AsciiUpper(const AnsiString &Text)
{
    AnsiString result = Text;
    for (char &c : result)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return result;
}

AnsiString TrimAnsi(const AnsiString &Text)
{
    qsizetype begin = 0;
    qsizetype end = Text.size();
    while (begin < end && static_cast<unsigned char>(Text[begin]) <= ' ')
        ++begin;
    while (end > begin && static_cast<unsigned char>(Text[end - 1]) <= ' ')
        --end;
    return begin == 0 && end == Text.size() ? Text : Text.mid(begin, end - begin);
}

bool ParseCalcNumber(const char *Begin, const char *End, double *Value)
{
    const char *p = Begin;
    while (p < End && *p == ' ')
        ++p;
    const char *numberStart = p;
    if (p < End && (*p == '+' || *p == '-'))
        ++p;
    int digits = 0;
    while (p < End && IsDigit(*p))
        ++p, ++digits;
    bool point = false;
    if (p < End && *p == '.') {
        point = true;
        ++p;
        while (p < End && IsDigit(*p))
            ++p, ++digits;
    }
    if (!digits && !point)
        return false;
    if (p < End && (*p == 'E' || *p == 'e')) {
        ++p;
        if (p < End && (*p == '+' || *p == '-'))
            ++p;
        const char *expDigits = p;
        while (p < End && IsDigit(*p))
            ++p;
        if (p == expDigits)
            return false;
    }
    if (p != End)
        return false;
    if (!Value)
        return true;
    if (!digits) {
        *Value = 0;
        return true;
    }
    // from_chars takes neither "+" nor a missing leading digit nor a trailing point
    // in every form; strtod in the C locale takes them all and saturates to
    // +-INF or 0 on overflow and underflow.
    char buffer[64];
    const qsizetype length = End - numberStart;
    if (length < qsizetype(sizeof buffer)) {
        std::memcpy(buffer, numberStart, size_t(length));
        buffer[length] = 0;
        *Value = strtod_l(buffer, nullptr, CLocale());
    } else {
        const std::string copy(numberStart, size_t(length));
        *Value = strtod_l(copy.c_str(), nullptr, CLocale());
    }
    return true;
}

void TExpParser::SetText(const AnsiString &Text)
{
    m_text = TrimAnsi(Text);
    m_tokens.clear();
    m_pos = 0;
}

void TExpParser::ReadAll()
{
    m_tokens.clear();
    m_pos = 0;
    m_slotCount = 0;
    m_listCount = 0;
    m_tokens.reserve(size_t(m_text.size() / 2 + 1));
    while (NextToken()) {
    }
}

bool TExpParser::NextToken()
{
    const int length = int(m_text.size());
    const char *text = m_text.constData();
    while (m_pos < length && text[m_pos] == ' ')
        ++m_pos;
    if (m_pos >= length)
        return false;

    const unsigned char first = static_cast<unsigned char>(text[m_pos]);
    if (m_slots && first == CalcSlotMark && m_pos + 1 < length && text[m_pos + 1] == CalcNumberSlotKind) {
        m_tokens.push_back({tkNumber, m_pos, 2, m_slotCount++});
        m_pos += 2;
        return true;
    }
    if (m_slots && first == CalcSlotMark && m_pos + 1 < length && text[m_pos + 1] == CalcListSlotKind) {
        m_tokens.push_back({tkNumber, m_pos, 2, -1, m_listCount++});
        m_pos += 2;
        return true;
    }
    const quint8 kind = ClassOf(first, true);
    if (kind == tkIllegal) {
        // A double-byte character is named whole, at the position of its first byte.
        const int charLength = IsAnsiLeadByte(first) && m_pos + 1 < length ? 2 : 1;
        throw ECalcError(MsgIllegalCharacter(m_text.mid(m_pos, charLength), m_pos + 1));
    }
    if (kind == tkParenthesis || kind == tkOperator) {
        m_tokens.push_back({kind, m_pos, 1});
        ++m_pos;
        return true;
    }

    if (kind == tkLiteral) {
        // Any bracket ends a literal and is dropped; an unclosed one runs to the
        // end. A double-byte character is taken whole, so that its second byte
        // (which may be "[" or "]" in code page 936) does not end the literal.
        const int start = ++m_pos;
        while (m_pos < length) {
            const unsigned char c = static_cast<unsigned char>(text[m_pos]);
            if (c == '[' || c == ']')
                break;
            m_pos += IsAnsiLeadByte(c) && m_pos + 1 < length ? 2 : 1;
        }
        const bool slot = m_slots && m_pos - start == 2 && static_cast<unsigned char>(text[start]) == CalcSlotMark &&
                          text[start + 1] == CalcTextSlotKind;
        m_tokens.push_back({tkLiteral, start, m_pos - start, slot ? m_slotCount++ : -1});
        if (m_pos < length)
            ++m_pos;
        return true;
    }

    const int start = m_pos++;
    bool exponent = false;
    while (m_pos < length) {
        const unsigned char c = static_cast<unsigned char>(text[m_pos]);
        const quint8 cls = ClassOf(c, false);
        bool take = cls == kind || (kind == tkIdentifier && cls == tkNumber);
        if (!take && kind == tkNumber) {
            if (c == 'E' && !exponent) {
                exponent = true;
                take = true;
            } else if (c == '-' && exponent && text[m_pos - 1] == 'E') {
                // Only the sign of the exponent: "1E-6-1" is a subtraction.
                take = true;
            }
        }
        if (!take)
            break;
        ++m_pos;
    }
    m_tokens.push_back({kind, start, m_pos - start});
    return true;
}

namespace {

enum class Shape : quint8 { Leaf, Operator, Call };

struct TExpNode
{
    int L = 0; // token range [L, R)
    int R = 0;
    int Main = -1; // the operator or function-name token
    Shape Form = Shape::Leaf;
    int ChildBegin = 0; // into TreeBuilder::m_children
    int ChildCount = 0;
    bool ListArgument = false; // a list token that is a whole argument of a call
};

class TreeBuilder
{
public:
    explicit TreeBuilder(const TExpParser &parser)
        : m_parser(parser), m_tokens(parser.GetTokens()), m_n(int(m_tokens.size()))
    {
    }

    void Build();
    void Emit(CalcProgram &program, const QList<AnsiString> &params) const;

private:
    bool IsOpen(int i) const { return Is(i, tkParenthesis, '('); }
    bool IsClose(int i) const { return Is(i, tkParenthesis, ')'); }
    bool Is(int i, quint8 kind, char c) const
    {
        return m_tokens[size_t(i)].Kind == kind && m_parser.FirstChar(m_tokens[size_t(i)]) == c;
    }
    quint8 KindAt(int i) const { return m_tokens[size_t(i)].Kind; }

    void PrepareTables();
    // Positions of operator class `cls` (0..5, or 6 for commas) at absolute depth `depth`.
    std::pair<const int *, const int *> Bucket(int depth, int cls) const;
    int NewNode(int l, int r);
    void BuildNode(int id, std::vector<int> &tasks);
    void EmitLeaf(const TExpNode &node, CalcProgram &program, const QList<AnsiString> &params) const;
    int AddCall(const TExpToken &token, CalcProgram &program, const QList<AnsiString> &params) const;

    const TExpParser &m_parser;
    const std::vector<TExpToken> &m_tokens;
    const int m_n;

    std::vector<int> m_depth;     // m_depth[i]: parenthesis depth before token i (n + 1 entries)
    std::vector<int> m_match;     // for "(": index of its ")", else -1
    std::vector<int> m_nextLower; // m_nextLower[i]: first j > i with m_depth[j] < m_depth[i], else -1
    int m_minDepth = 0;
    std::vector<int> m_bucketStart; // per (depth, class): start into m_bucketPos
    std::vector<int> m_bucketPos;

    std::vector<TExpNode> m_nodes;
    std::vector<int> m_children;
};

// Special task marking a call whose argument list closes early; see BuildNode.
constexpr int RaiseFunctionParseError = -1;

void TreeBuilder::PrepareTables()
{
    m_depth.assign(size_t(m_n) + 1, 0);
    m_match.assign(size_t(m_n), -1);
    std::vector<int> open;
    int minDepth = 0;
    int maxDepth = 0;
    for (int i = 0; i < m_n; ++i) {
        int d = m_depth[size_t(i)];
        if (IsOpen(i)) {
            ++d;
            open.push_back(i);
        } else if (IsClose(i)) {
            --d;
            if (!open.empty()) {
                m_match[size_t(open.back())] = i;
                open.pop_back();
            }
        }
        m_depth[size_t(i) + 1] = d;
        minDepth = std::min(minDepth, d);
        maxDepth = std::max(maxDepth, d);
    }
    m_minDepth = minDepth;

    m_nextLower.assign(size_t(m_n) + 1, -1);
    std::vector<int> pending; // indexes whose depths rise strictly from bottom to top
    for (int j = 0; j <= m_n; ++j) {
        while (!pending.empty() && m_depth[size_t(j)] < m_depth[size_t(pending.back())]) {
            m_nextLower[size_t(pending.back())] = j;
            pending.pop_back();
        }
        pending.push_back(j);
    }

    // Counting sort of operator and comma positions by (depth, class); each
    // bucket keeps its positions in ascending order.
    const size_t buckets = size_t(maxDepth - minDepth + 1) * 7;
    m_bucketStart.assign(buckets + 1, 0);
    auto classOf = [&](int i) -> int {
        const TExpToken &t = m_tokens[size_t(i)];
        if (t.Kind == tkOperator)
            return OperatorRank(m_parser.FirstChar(t));
        if (t.Kind == tkComma)
            return 6;
        return -1;
    };
    for (int i = 0; i < m_n; ++i)
        if (const int cls = classOf(i); cls >= 0)
            ++m_bucketStart[size_t(m_depth[size_t(i)] - minDepth) * 7 + size_t(cls) + 1];
    for (size_t b = 1; b <= buckets; ++b)
        m_bucketStart[b] += m_bucketStart[b - 1];
    m_bucketPos.assign(size_t(m_bucketStart[buckets]), 0);
    std::vector<int> fill(m_bucketStart.begin(), m_bucketStart.end() - 1);
    for (int i = 0; i < m_n; ++i)
        if (const int cls = classOf(i); cls >= 0)
            m_bucketPos[size_t(fill[size_t(m_depth[size_t(i)] - minDepth) * 7 + size_t(cls)]++)] = i;
}

std::pair<const int *, const int *> TreeBuilder::Bucket(int depth, int cls) const
{
    const size_t b = size_t(depth - m_minDepth) * 7 + size_t(cls);
    const int *base = m_bucketPos.data();
    return {base + m_bucketStart[b], base + m_bucketStart[b + 1]};
}

int TreeBuilder::NewNode(int l, int r)
{
    TExpNode node;
    node.L = l;
    node.R = r;
    m_nodes.push_back(node);
    return int(m_nodes.size()) - 1;
}

void TreeBuilder::Build()
{
    PrepareTables();
    m_nodes.reserve(size_t(m_n) * 2 + 1);
    m_children.reserve(size_t(m_n) * 2);
    NewNode(0, m_n);
    // Depth-first in the order a recursive build would take (for an operator the
    // right operand first, for a call the arguments in order), so that the first
    // error met is the one reported.
    std::vector<int> tasks{0};
    while (!tasks.empty()) {
        const int id = tasks.back();
        tasks.pop_back();
        if (id == RaiseFunctionParseError)
            throw ECalcError(QStringLiteral("Function parse error."));
        BuildNode(id, tasks);
    }
}

void TreeBuilder::BuildNode(int id, std::vector<int> &tasks)
{
    int l = m_nodes[size_t(id)].L;
    int r = m_nodes[size_t(id)].R;
    if (r - l < 2)
        return;
    // Enclosing parentheses: the "(" at l must close at r - 1 (or not at all).
    while (r - l >= 2 && IsOpen(l) && IsClose(r - 1) && (m_match[size_t(l)] < 0 || m_match[size_t(l)] >= r - 1)) {
        ++l;
        --r;
    }
    m_nodes[size_t(id)].L = l;
    m_nodes[size_t(id)].R = r;
    if (r - l < 2)
        return;

    if (id == 0) {
        // Only the whole text can close more parentheses than it opened: every
        // range below is cut at depth 0 of a range that never goes below 0.
        for (int i = l; i < r; ++i)
            if (m_depth[size_t(i) + 1] < m_depth[size_t(l)])
                throw ECalcError(QStringLiteral("Compile error: parenthesis mismatch."));
    }

    const int depth = m_depth[size_t(l)];
    for (int cls = 0; cls < 6; ++cls) {
        const auto [begin, end] = Bucket(depth, cls);
        const int *it = std::lower_bound(begin, end, r);
        if (it == begin || *(it - 1) < l)
            continue;
        const int at = *(it - 1);
        const int left = NewNode(l, at);
        const int right = at + 1 < r ? NewNode(at + 1, r) : -1;
        TExpNode &node = m_nodes[size_t(id)];
        node.Form = Shape::Operator;
        node.Main = at;
        node.ChildBegin = int(m_children.size());
        node.ChildCount = right >= 0 ? 2 : 1;
        m_children.push_back(left);
        tasks.push_back(left);
        if (right >= 0) {
            m_children.push_back(right);
            tasks.push_back(right);
        }
        return;
    }

    if (r - l >= 4 && KindAt(l) == tkIdentifier && KindAt(l + 1) == tkParenthesis && KindAt(r - 1) == tkParenthesis) {
        // Arguments: tokens between the second and the last, cut at commas of
        // depth 0. Should the depth fall below 0 inside (the list closed early),
        // the pieces cut before that point are built, then the error is raised.
        const int a = l + 2;
        const int b = r - 1;
        const int lower = m_nextLower[size_t(a)];
        const int early = lower >= 0 && lower - 1 < b ? lower - 1 : -1;
        const int scanEnd = early >= 0 ? early : b;
        std::vector<std::pair<int, int>> pieces;
        int start = a;
        const auto [begin, end] = Bucket(m_depth[size_t(a)], 6);
        for (const int *it = std::lower_bound(begin, end, a); it != end && *it < scanEnd; ++it) {
            pieces.emplace_back(start, *it);
            start = *it + 1;
        }
        if (early < 0 && start < b) // a trailing empty piece is dropped
            pieces.emplace_back(start, b);

        TExpNode &node = m_nodes[size_t(id)];
        node.Form = Shape::Call;
        node.Main = l;
        node.ChildBegin = int(m_children.size());
        node.ChildCount = int(pieces.size());
        for (const auto &[pl, pr] : pieces) {
            const int child = NewNode(pl, pr);
            m_nodes[size_t(child)].ListArgument = pr - pl == 1 && m_tokens[size_t(pl)].List >= 0;
            m_children.push_back(child);
        }
        if (early >= 0)
            tasks.push_back(RaiseFunctionParseError);
        const int firstChild = m_nodes[size_t(id)].ChildBegin;
        for (int i = int(pieces.size()) - 1; i >= 0; --i)
            tasks.push_back(m_children[size_t(firstChild + i)]);
        return;
    }

    if (KindAt(l) == tkLiteral)
        return; // stays a leaf of several tokens, which reads 0
    throw ECalcError(QStringLiteral("Compile error: syntax fault."));
}

int TreeBuilder::AddCall(const TExpToken &token, CalcProgram &program, const QList<AnsiString> &params) const
{
    CalcCallSite site;
    site.Name = m_parser.TokenText(token);
    site.UpperName = AsciiUpper(site.Name);
    site.WideName = QString::fromLatin1(site.Name);
    site.Param = int(params.indexOf(site.UpperName));
    site.Builtin = site.Param >= 0 ? -1 : FindCalcBuiltin(site.UpperName);
    program.Calls.push_back(std::move(site));
    return int(program.Calls.size()) - 1;
}

void TreeBuilder::EmitLeaf(const TExpNode &node, CalcProgram &program, const QList<AnsiString> &params) const
{
    if (node.R - node.L != 1) {
        program.Code.push_back({CalcOp::PushZero});
        return;
    }
    const TExpToken &token = m_tokens[size_t(node.L)];
    if (token.Slot >= 0) {
        program.Code.push_back({CalcOp::PushSlot, token.Slot});
        return;
    }
    if (token.List >= 0) {
        // Its values would be read as anything but arguments: operands of
        // an operator, a parenthesised list.
        if (!node.ListArgument)
            throw ECalcError(QStringLiteral("Compile error: a list of values outside an argument list."));
        program.Code.push_back({CalcOp::PushList, token.List});
        return;
    }
    const AnsiString &text = m_parser.GetText();
    switch (token.Kind) {
    case tkNumber: {
        double value = 0;
        if (!ParseCalcNumber(text.constData() + token.Start, text.constData() + token.Start + token.Length, &value))
            value = 0; // "1E", "1.2.3"
        program.Constants.push_back(Variant::FromDouble(value));
        program.Code.push_back({CalcOp::PushConst, int(program.Constants.size()) - 1});
        break;
    }
    case tkLiteral:
        program.Constants.push_back(Variant::FromAnsi(m_parser.TokenText(token)));
        program.Code.push_back({CalcOp::PushConst, int(program.Constants.size()) - 1});
        break;
    case tkIdentifier:
        program.Code.push_back({CalcOp::Call, AddCall(token, program, params), 0});
        break;
    case tkOperator:
        program.Code.push_back({CalcOp::Fault}); // an operator without operands
        break;
    default:
        program.Code.push_back({CalcOp::PushZero});
        break;
    }
}

void TreeBuilder::Emit(CalcProgram &program, const QList<AnsiString> &params) const
{
    // Postfix order: children left to right, then the node. An operator node
    // with the wrong number of operands faults when it is reached, before its
    // operands are evaluated, so it is emitted in place of its whole subtree.
    struct Frame
    {
        int Node;
        int Next;
    };
    std::vector<Frame> stack{{0, 0}};
    int height = 0;
    auto grow = [&](int by) {
        height += by;
        program.MaxStack = std::max(program.MaxStack, height);
    };
    program.Code.reserve(m_nodes.size());
    while (!stack.empty()) {
        Frame &frame = stack.back();
        const TExpNode &node = m_nodes[size_t(frame.Node)];
        if (node.Form == Shape::Leaf) {
            EmitLeaf(node, program, params);
            grow(1);
            stack.pop_back();
            continue;
        }
        const char c = m_parser.FirstChar(m_tokens[size_t(node.Main)]);
        if (node.Form == Shape::Operator && node.ChildCount != (c == '!' ? 1 : 2)) {
            program.Code.push_back({CalcOp::Fault});
            grow(1);
            stack.pop_back();
            continue;
        }
        if (node.Form == Shape::Call && frame.Next == 0 && node.ChildCount == 1) {
            const TExpNode &only = m_nodes[size_t(m_children[size_t(node.ChildBegin)])];
            if (only.ListArgument) {
                // The list is the argument list as it stands: no copy.
                program.Code.push_back({CalcOp::CallList, AddCall(m_tokens[size_t(node.Main)], program, params),
                                        m_tokens[size_t(only.L)].List});
                grow(1);
                stack.pop_back();
                continue;
            }
        }
        if (frame.Next < node.ChildCount) {
            const int child = m_children[size_t(node.ChildBegin + frame.Next)];
            ++frame.Next;
            stack.push_back({child, 0}); // invalidates `frame`
            continue;
        }
        if (node.Form == Shape::Call) {
            const int site = AddCall(m_tokens[size_t(node.Main)], program, params);
            int count = node.ChildCount;
            for (int i = 0; i < node.ChildCount; ++i) {
                const TExpNode &child = m_nodes[size_t(m_children[size_t(node.ChildBegin + i)])];
                if (child.ListArgument) {
                    program.Calls[size_t(site)].Lists.push_back(m_tokens[size_t(child.L)].List);
                    --count;
                }
            }
            program.Code.push_back({CalcOp::Call, site, count});
            grow(1 - node.ChildCount);
        } else {
            static const CalcOp ops[] = {CalcOp::Add,    CalcOp::Subtract, CalcOp::Multiply,
                                         CalcOp::Divide, CalcOp::Power,    CalcOp::Factorial};
            program.Code.push_back({ops[OperatorRank(c)]});
            grow(c == '!' ? 0 : -1);
        }
        stack.pop_back();
    }
}

} // namespace

std::shared_ptr<const CalcProgram> CompileCalcExpression(const AnsiString &Text, const QList<AnsiString> &Params,
                                                         bool Slots)
{
    auto program = std::make_shared<CalcProgram>();
    try {
        TExpParser parser;
        parser.SetSlots(Slots);
        parser.SetText(Text);
        parser.ReadAll();
        for (const TExpToken &token : parser.GetTokens()) {
            program->SlotCount = std::max(program->SlotCount, token.Slot + 1);
            program->ListCount = std::max(program->ListCount, token.List + 1);
        }
        TreeBuilder builder(parser);
        builder.Build();
        builder.Emit(*program, Params);
    } catch (const ECalcError &error) {
        *program = CalcProgram();
        program->Error = error.Message();
    }
    return program;
}

std::shared_ptr<const CalcProgram> CompileCalcSlots(const AnsiString &Text)
{
    return CompileCalcExpression(CalcPercentRewrite(Text), {}, true);
}

QString CalcProgramError(const CalcProgram &Program)
{
    return Program.Error;
}

int CalcProgramSlotCount(const CalcProgram &Program)
{
    return Program.SlotCount;
}

int CalcProgramListCount(const CalcProgram &Program)
{
    return Program.ListCount;
}

QString FormulaQuotesToLiterals(const QString &Formula)
{
    QString result;
    result.reserve(Formula.size());
    bool quoted = false;
    for (const QChar c : Formula) {
        if (c == u'"') {
            result.append(quoted ? u']' : u'[');
            quoted = !quoted;
        } else if (c == u'&' && !quoted) {
            result.append(u'+');
        } else {
            result.append(c);
        }
    }
    return result;
}
