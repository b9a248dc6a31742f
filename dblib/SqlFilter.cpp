/*
 * Turns a filter fragment written by a client into a parameterized SQL condition checked against
 * the archive schema. tokenize splits the text and refuses comments, ';' and stray characters
 * before any grammar is applied. Parser then reads the tokens by recursive descent into a Node
 * tree, resolving every column against the scope and typing every literal as soon as it is read.
 * Renderer walks that tree and writes SQL with one "?" per literal, collecting the bound values in
 * placeholder order and wrapping text comparisons in vx_fold. ParseFilter picks the grammar for
 * each FilterKind and assembles the result; RequireTable and RequireColumn check lone names.
 */
#include "SqlFilter.h"

#include "TextFold.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

using namespace Qt::Literals::StringLiterals;

// fail passes the 1-based character position of the offending token, so callers get it apart from
// the message text.
SqlFilterError::SqlFilterError(const QString& message, int position)
    : std::runtime_error(message.toStdString()), m_position(position)
{}

namespace {

// Columns no filter may touch: a condition on them would let a client probe their content row by
// row even though no provider returns them.
bool isHiddenColumn(const TableDef& table, const ColumnDef& column)
{
    // Both names are compared case-insensitively, so "SECUSERS.user_pass" is refused as well; the
    // check runs on the resolved schema definitions, so an alias does not get round it.
    return table.name.compare(u"secUsers"_s, Qt::CaseInsensitive) == 0 &&
           column.name.compare(u"User_pass"_s, Qt::CaseInsensitive) == 0;
}

// The tables "Doc_id IN (SELECT Doc_id FROM ...)" may read: rows there always belong to the
// document whose Doc_id they carry, so the sub-select cannot reveal anything about another one.
bool isSubSelectTable(const TableDef& table)
{
    // Matched against the schema name of the table, not the spelling the client wrote; any other
    // table, even one the archive knows, makes parseSubSelect refuse the sub-select.
    for (const auto name : {u"Doc_Store", u"Doc_Ver", u"Keywords", u"VellumexInfo"})
        if (table.name.compare(QStringView(name), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool isDocIdColumn(const ColumnDef& column)
{
    // Only the name decides, whatever table the column belongs to, so both sides of "Doc_id IN
    // (SELECT Doc_id ...)" pass this test.
    return column.name.compare(u"Doc_id"_s, Qt::CaseInsensitive) == 0;
}

// SQL words that have no place in a filter. They would fail as unknown columns anyway; naming them
// as keywords makes the refusal readable.
const QSet<QString>& foreignKeywords()
{
    // Built once on first use. Entries are upper-case because callers upper-case the token before
    // the lookup.
    static const QSet<QString> words = {
        u"ALL"_s,       u"ALTER"_s,   u"ANY"_s,    u"AS"_s,       u"ATTACH"_s,    u"BACKUP"_s,
        u"BEGIN"_s,     u"BULK"_s,    u"CASE"_s,   u"CAST"_s,     u"COLLATE"_s,   u"COMMIT"_s,
        u"CONVERT"_s,   u"COPY"_s,    u"CREATE"_s, u"CROSS"_s,    u"DBCC"_s,      u"DECLARE"_s,
        u"DELETE"_s,    u"DENY"_s,    u"DETACH"_s, u"DISTINCT"_s, u"DROP"_s,      u"ELSE"_s,
        u"END"_s,       u"EXCEPT"_s,  u"EXEC"_s,   u"EXECUTE"_s,  u"EXISTS"_s,    u"FALSE"_s,
        u"FETCH"_s,     u"FULL"_s,    u"GLOB"_s,   u"GOTO"_s,     u"GRANT"_s,     u"GROUP"_s,
        u"HAVING"_s,    u"IF"_s,      u"INNER"_s,  u"INSERT"_s,   u"INTERSECT"_s, u"INTO"_s,
        u"ISNULL"_s,    u"JOIN"_s,    u"KILL"_s,   u"LEFT"_s,     u"LIMIT"_s,     u"MATCH"_s,
        u"MERGE"_s,     u"NOTNULL"_s, u"OFFSET"_s, u"ON"_s,       u"OPENQUERY"_s, u"OPENROWSET"_s,
        u"OUTER"_s,     u"PRAGMA"_s,  u"PRINT"_s,  u"REGEXP"_s,   u"REPLACE"_s,   u"RESTORE"_s,
        u"RETURNING"_s, u"REVOKE"_s,  u"RIGHT"_s,  u"ROLLBACK"_s, u"SET"_s,       u"SHUTDOWN"_s,
        u"SOME"_s,      u"THEN"_s,    u"TOP"_s,    u"TRUE"_s,     u"TRUNCATE"_s,  u"UNION"_s,
        u"UPDATE"_s,    u"USE"_s,     u"VACUUM"_s, u"VALUES"_s,   u"WAITFOR"_s,   u"WHEN"_s,
        u"WHILE"_s,     u"WITH"_s,
    };
    return words;
}

const QSet<QString>& grammarKeywords()
{
    // Words the grammar consumes itself. checkNotKeyword refuses them as names too, so a column
    // called "Order" must be written "[Order]".
    static const QSet<QString> words = {
        u"AND"_s, u"ASC"_s,  u"BETWEEN"_s, u"BY"_s,   u"DESC"_s, u"ESCAPE"_s, u"FROM"_s,   u"IN"_s,
        u"IS"_s,  u"LIKE"_s, u"NOT"_s,     u"NULL"_s, u"OR"_s,   u"ORDER"_s,  u"SELECT"_s, u"WHERE"_s};
    return words;
}

enum class Tok
{
    // Exactly one End token closes every token list; peek clamps to it, so looking ahead past the
    // text yields End rather than reading beyond the vector.
    End,
    Word,   // unbracketed name or keyword
    Name,   // [bracketed] name, never a keyword
    Number, // digits with an optional fraction, sign not included
    String, // the value, quotes removed and '' undoubled
    Symbol, // ( ) , . + - and the comparison operators
};

// One lexical unit of the fragment.
struct Token
{
    Tok type = Tok::End;
    QString text;   // see Tok
    QString source; // as written, for messages
    int pos = 0;    // 1-based
};

QString quoted(const QString& source)
{
    // Keeps messages short: a 50-character source shows its first 40 characters followed by "...",
    // all inside single quotes.
    constexpr int kShown = 40;
    QString shown = source.size() > kShown ? source.left(kShown) + u"..."_s : source;
    return u"'"_s + shown + u"'"_s;
}

// Every parse refusal goes through here; fail(u"unknown column 'x'", 12) throws "unknown column
// 'x' at position 12" with position 12 kept on the exception.
[[noreturn]] void fail(const QString& message, int position)
{
    throw SqlFilterError(message + u" at position "_s + QString::number(position), position);
}

bool isNameStart(QChar c)
{
    // QChar::isLetter also accepts non-ASCII letters, so such names get through the tokenizer and
    // are refused later only if the schema does not know them.
    return c.isLetter() || c == u'_';
}

bool isNamePart(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// Splits the fragment into tokens, refusing at once everything that cannot be part of a filter.
std::vector<Token> tokenize(const QString& text)
{
    std::vector<Token> tokens;
    // Sizes and positions count UTF-16 code units, so a character outside the BMP takes two
    // positions.
    const qsizetype n = text.size();
    qsizetype i = 0;
    // Returns the unquoted value and moves the outer cursor i past the closing character as a side
    // effect; for the input 'it''s' it returns it's with i just after the last quote.
    auto readQuoted = [&](qsizetype start, QChar close, const QString& what) {
        // From the opening character at `start`; a doubled closing character stands for itself.
        QString value;
        qsizetype j = start + 1;
        for (;;) {
            // Running off the end without a closing character is reported at the position of the
            // opening character, not at the end of the text.
            if (j >= n)
                fail(u"unterminated "_s + what + u" "_s + quoted(text.mid(start)), int(start) + 1);
            if (text[j] == close) {
                if (j + 1 < n && text[j + 1] == close) {
                    value += close;
                    j += 2;
                    continue;
                }
                break;
            }
            value += text[j++];
        }
        i = j + 1;
        return value;
    };

    while (i < n) {
        const QChar c = text[i];
        const int pos = int(i) + 1;
        if (c.isSpace()) {
            ++i;
            continue;
        }
        Token t;
        t.pos = pos;
        const qsizetype start = i;
        // Tested before names so that N'abc' becomes one text token instead of the word N followed
        // by a string; the prefix is dropped from the value but stays in source because start was
        // taken before ++i.
        if ((c == u'N' || c == u'n') && i + 1 < n && text[i + 1] == u'\'') {
            ++i;
            t.type = Tok::String;
            t.text = readQuoted(i, u'\'', u"text"_s);
        } else if (isNameStart(c)) {
            while (i < n && isNamePart(text[i]))
                ++i;
            t.type = Tok::Word;
            t.text = text.mid(start, i - start);
        } else if (c.isDigit()) {
            // QChar::isDigit also accepts digits of other scripts, which the ASCII-only loops
            // below would stop at at once, so they are refused here.
            if (c.unicode() > 0x7F)
                fail(u"character "_s + quoted(QString(c)) + u" is not allowed"_s, pos);
            while (i < n && text[i].unicode() >= u'0' && text[i].unicode() <= u'9')
                ++i;
            // A fraction is taken only when the dot is followed by a digit: "3.5" is one number,
            // while in "3." the dot is left for the check below.
            if (i + 1 < n && text[i] == u'.' && text[i + 1].unicode() >= u'0' &&
                text[i + 1].unicode() <= u'9') {
                ++i;
                while (i < n && text[i].unicode() >= u'0' && text[i].unicode() <= u'9')
                    ++i;
            }
            // Catches a number running into letters or dots: "12abc", "3.x" and "1.5.2" are each
            // refused whole as a malformed number instead of splitting into two tokens.
            if (i < n && (isNamePart(text[i]) || text[i] == u'.')) {
                qsizetype j = i;
                while (j < n && (isNamePart(text[j]) || text[j] == u'.'))
                    ++j;
                fail(u"malformed number "_s + quoted(text.mid(start, j - start)), pos);
            }
            t.type = Tok::Number;
            t.text = text.mid(start, i - start);
        } else if (c == u'\'') {
            t.type = Tok::String;
            t.text = readQuoted(i, u'\'', u"text"_s);
        } else if (c == u'[') {
            t.type = Tok::Name;
            t.text = readQuoted(i, u']', u"name"_s);
            if (t.text.trimmed().isEmpty())
                fail(u"empty name "_s + quoted(text.mid(start, i - start)), pos);
        } else {
            t.type = Tok::Symbol;
            const QChar next = i + 1 < n ? text[i + 1] : QChar();
            // Checked before the single-character symbols, since '-' alone is a valid sign and
            // would otherwise let "--" pass as two tokens.
            if ((c == u'-' && next == u'-') || (c == u'/' && next == u'*'))
                fail(u"comment "_s + quoted(QString(c) + next) + u" is not allowed"_s, pos);
            if (c == u';')
                fail(u"';' is not allowed: a filter is one condition, not statements"_s, pos);
            // Two-character operators are read first so "<=" is not split into '<' and '='; "!="
            // is accepted here and turned into "<>" by parsePredicate.
            if ((c == u'<' && (next == u'=' || next == u'>')) || (c == u'>' && next == u'=') ||
                (c == u'!' && next == u'=')) {
                t.text = QString(c) + next;
                i += 2;
            } else if (QStringView(u"(),.=<>+-").contains(c)) {
                t.text = QString(c);
                ++i;
            } else if (c.isPrint()) {
                fail(u"character "_s + quoted(QString(c)) + u" is not allowed"_s, pos);
            } else {
                fail(u"character U+"_s + QString::number(c.unicode(), 16).toUpper().rightJustified(4, u'0') +
                         u" is not allowed"_s,
                     pos);
            }
        }
        // source keeps the text exactly as written, quotes and N prefix included, so messages
        // repeat what the client typed.
        t.source = text.mid(start, i - start);
        tokens.push_back(std::move(t));
    }
    // The End token sits one past the last character, so "unexpected end of text" points just
    // after the fragment.
    Token end;
    end.pos = int(n) + 1;
    end.source = u"end of text"_s;
    tokens.push_back(std::move(end));
    return tokens;
}

// A name of the fragment's scope: the alias, or the table's schema name when it has none.
struct BoundTable
{
    // The name columns of this table are qualified with in the rendered SQL.
    QString name;
    const TableDef* table = nullptr;
};

// A column resolved against the scope: rendered as qualifier.column with the schema's spelling.
struct ColumnRef
{
    // The scope's spelling of the alias or table, not the one the client wrote, so "D.doc_id"
    // renders with the scope's qualifier and the schema's column spelling.
    QString qualifier;
    const TableDef* table = nullptr;
    const ColumnDef* column = nullptr;
};

// A column or a literal. A literal's bound value is fixed once the column it meets is known.
struct Operand
{
    int pos = 0;
    QString source;
    std::optional<ColumnRef> column;
    bool isText = false;  // literal written as text
    // Used when a number meets a text column: "-5" compared with a text column binds the string
    // "-5" rather than the integer.
    QString signedSource; // number literal with its sign, as written
    QVariant value;       // literal as written: qint64, double or QString
    // Stays empty for columns and until bindTo has seen the column the literal is compared with.
    QVariant bound;       // literal as bound

    bool isColumn() const { return column.has_value(); }
};

struct Node;
using NodePtr = std::unique_ptr<Node>;

// The condition tree. Names and types are already checked when a node exists.
struct Node
{
    enum class Kind
    {
        And,
        Or,
        Not,
        Compare,
        Like,
        In,
        InSelect,
        Between,
        IsNull,
    };
    Kind kind = Kind::Compare;
    bool negated = false; // NOT LIKE, NOT IN, NOT BETWEEN, IS NOT NULL
    QString op;           // Compare
    Operand lhs;
    Operand rhs;                 // Compare, Like
    std::vector<Operand> values; // In, Between
    QString escape;              // Like: the pattern's escape character, empty when it has none
    std::vector<NodePtr> children;
    ColumnRef selected; // InSelect: the sub-select's column; its WHERE is children[0] when present
};

// Recursive descent over the tokens. Names are resolved and literals typed as they are read, so
// every refusal points at the token that caused it.
class Parser
{
public:
    // Tokenizing happens in the constructor, so character-level refusals are thrown before any
    // grammar is checked; m_scope leaves the outer scope only while a sub-select is parsed.
    Parser(const QString& text, std::vector<BoundTable> scope)
        : m_tokens(tokenize(text)), m_outer(std::move(scope)), m_scope(&m_outer)
    {}

    const Token& peek(int ahead = 0) const
    {
        const size_t at = std::min(m_at + size_t(ahead), m_tokens.size() - 1);
        return m_tokens[at];
    }
    bool atEnd() const { return peek().type == Tok::End; }

    // Only Word tokens can be keywords, so "[AND]" is always read as a name.
    bool isKeyword(const Token& t, QStringView word) const
    {
        return t.type == Tok::Word && t.text.compare(word, Qt::CaseInsensitive) == 0;
    }
    bool acceptKeyword(QStringView word)
    {
        if (!isKeyword(peek(), word))
            return false;
        ++m_at;
        return true;
    }
    bool isSymbol(const Token& t, QStringView symbol) const
    {
        return t.type == Tok::Symbol && t.text == symbol;
    }
    bool acceptSymbol(QStringView symbol)
    {
        if (!isSymbol(peek(), symbol))
            return false;
        ++m_at;
        return true;
    }

    // Picks the most specific message: a forbidden SQL word, a SELECT outside "Doc_id IN (...)",
    // the end of the text, or else the generic "expected" text.
    [[noreturn]] void unexpected(const Token& t, const QString& expected) const
    {
        if (t.type == Tok::Word) {
            const QString upper = t.text.toUpper();
            if (foreignKeywords().contains(upper))
                fail(u"keyword "_s + quoted(t.source) + u" is not allowed"_s, t.pos);
            if (upper == u"SELECT"_s)
                fail(u"sub-select "_s + quoted(t.source) + u" is allowed only as 'Doc_id IN (SELECT ...)'"_s,
                     t.pos);
        }
        if (t.type == Tok::End)
            fail(u"unexpected end of text, expected "_s + expected, t.pos);
        fail(u"unexpected "_s + quoted(t.source) + u", expected "_s + expected, t.pos);
    }

    void expectKeyword(QStringView word)
    {
        if (!acceptKeyword(word))
            unexpected(peek(), word.toString().toUpper());
    }
    void expectSymbol(QStringView symbol)
    {
        if (!acceptSymbol(symbol))
            unexpected(peek(), u"'"_s + symbol.toString() + u"'"_s);
    }
    void expectEnd(const QString& after)
    {
        if (!atEnd())
            unexpected(peek(), u"the end of the text after "_s + after);
    }

    // Bounds the recursion of nested parentheses, NOT and sub-selects.
    class Nesting
    {
    public:
        Nesting(Parser& parser, int pos) : m_parser(parser)
        {
            // The depth rises before the nested part is parsed and falls when this object is
            // destroyed, also while an error unwinds the stack.
            if (++m_parser.m_depth > kMaxFilterDepth)
                fail(u"nesting deeper than "_s + QString::number(kMaxFilterDepth) + u" levels"_s, pos);
        }
        ~Nesting() { --m_parser.m_depth; }
        Nesting(const Nesting&) = delete;
        Nesting& operator=(const Nesting&) = delete;

    private:
        Parser& m_parser;
    };

    // Precedence from loosest to tightest is OR, AND, NOT, predicate: "a = 1 OR b = 2 AND c = 3"
    // becomes Or(a = 1, And(b = 2, c = 3)).
    NodePtr parseOr()
    {
        NodePtr left = parseAnd();
        if (!isKeyword(peek(), u"OR"))
            return left;
        return parseChain(Node::Kind::Or, std::move(left), u"OR", [this] { return parseAnd(); });
    }

    NodePtr parseAnd()
    {
        NodePtr left = parseNot();
        if (!isKeyword(peek(), u"AND"))
            return left;
        return parseChain(Node::Kind::And, std::move(left), u"AND", [this] { return parseNot(); });
    }

    // Children of the same kind are lifted into the chain: "(a = 1 OR b = 2) OR c = 3" gives one
    // Or with three children, which lets Renderer drop their parentheses.
    template <typename Next> NodePtr parseChain(Node::Kind kind, NodePtr first, QStringView word, Next next)
    {
        auto chain = std::make_unique<Node>();
        chain->kind = kind;
        auto add = [&](NodePtr child) {
            if (child->kind == kind) {
                for (NodePtr& grandChild : child->children)
                    chain->children.push_back(std::move(grandChild));
            } else {
                chain->children.push_back(std::move(child));
            }
        };
        add(std::move(first));
        while (acceptKeyword(word))
            add(next());
        return chain;
    }

    NodePtr parseNot()
    {
        // NOT is handled here only at the start of a condition; "x NOT LIKE ..." after an operand
        // belongs to parsePredicate.
        const Token& t = peek();
        if (!isKeyword(t, u"NOT"))
            return parsePrimary();
        // Each NOT counts one level, so "NOT NOT NOT a = 1" uses three levels of kMaxFilterDepth.
        Nesting nesting(*this, t.pos);
        ++m_at;
        auto node = std::make_unique<Node>();
        node->kind = Node::Kind::Not;
        node->children.push_back(parseNot());
        return node;
    }

    NodePtr parsePrimary()
    {
        const Token& t = peek();
        if (isSymbol(t, u"(")) {
            // A parenthesis followed by SELECT is refused at the SELECT token, where unexpected
            // gives the message about the one allowed sub-select form.
            if (isKeyword(peek(1), u"SELECT"))
                unexpected(peek(1), QString());
            Nesting nesting(*this, t.pos);
            ++m_at;
            NodePtr inner = parseOr();
            expectSymbol(u")");
            return inner;
        }
        // The left side may still be a literal; checkComparison or requireColumn decide later
        // whether that is acceptable.
        Operand lhs = parseOperand();
        return parsePredicate(std::move(lhs));
    }

    // What follows the left operand of a predicate; also the whole of a comparison tail.
    NodePtr parsePredicate(Operand lhs)
    {
        auto node = std::make_unique<Node>();
        const Token& t = peek();
        // "!=" is kept in the list for reading but stored as "<>", so only standard operators
        // reach the SQL.
        static const QStringList comparisons = {u"="_s, u"<>"_s, u"!="_s, u"<"_s, u"<="_s, u">"_s, u">="_s};
        if (t.type == Tok::Symbol && comparisons.contains(t.text)) {
            ++m_at;
            node->kind = Node::Kind::Compare;
            node->op = t.text == u"!="_s ? u"<>"_s : t.text;
            node->lhs = std::move(lhs);
            node->rhs = parseOperand();
            // Runs after both sides are read so the literal is typed by whichever side is the
            // column: "5 = Doc_id" works like "Doc_id = 5".
            checkComparison(node->lhs, node->rhs, t);
            return node;
        }
        if (isKeyword(t, u"IS")) {
            ++m_at;
            node->kind = Node::Kind::IsNull;
            node->negated = acceptKeyword(u"NOT");
            expectKeyword(u"NULL");
            // Checked after NULL is read, so "5 IS NULL" is refused at the position of 5.
            requireColumn(lhs, u"IS NULL"_s);
            node->lhs = std::move(lhs);
            return node;
        }
        // After an operand, NOT can only start NOT LIKE, NOT IN or NOT BETWEEN; op is the token
        // after it, and the cursor skips two tokens in that case.
        const bool negated = isKeyword(t, u"NOT");
        const Token& op = negated ? peek(1) : t;
        node->negated = negated;
        if (isKeyword(op, u"LIKE")) {
            m_at += negated ? 2 : 1;
            node->kind = Node::Kind::Like;
            requireColumn(lhs, u"LIKE"_s);
            // LIKE is allowed only on text columns; a number pattern such as LIKE 12 is then bound
            // as the text "12" by bindTo.
            if (!lhs.column->column->isText())
                fail(u"LIKE needs a text column, not "_s + quoted(lhs.source), lhs.pos);
            node->rhs = parseLiteral(u"a text pattern after LIKE"_s);
            bindTo(node->rhs, *lhs.column);
            if (acceptKeyword(u"ESCAPE"))
                node->escape = parseEscape();
            node->lhs = std::move(lhs);
            return node;
        }
        if (isKeyword(op, u"BETWEEN")) {
            m_at += negated ? 2 : 1;
            node->kind = Node::Kind::Between;
            requireColumn(lhs, u"BETWEEN"_s);
            // The AND between the bounds is consumed here, so parseAnd, which called down to this
            // predicate, never sees it as a conjunction.
            node->values.push_back(parseLiteral(u"a value after BETWEEN"_s));
            expectKeyword(u"AND");
            node->values.push_back(parseLiteral(u"a value after BETWEEN ... AND"_s));
            for (Operand& value : node->values)
                bindTo(value, *lhs.column);
            node->lhs = std::move(lhs);
            return node;
        }
        if (isKeyword(op, u"IN")) {
            m_at += negated ? 2 : 1;
            requireColumn(lhs, u"IN"_s);
            // The position of '(' is kept for the nesting check of a sub-select; the reference
            // stays valid because m_tokens never changes after construction.
            const Token& open = peek();
            expectSymbol(u"(");
            if (isKeyword(peek(), u"SELECT")) {
                parseSubSelect(*node, lhs, open.pos);
            } else {
                node->kind = Node::Kind::In;
                // "IN ()" is refused; an empty list would be invalid SQL on the engines anyway.
                if (isSymbol(peek(), u")"))
                    fail(u"an IN list needs at least one value"_s, peek().pos);
                do {
                    node->values.push_back(parseLiteral(u"a value of the IN list"_s));
                    // Every list value is typed against the column and counts towards
                    // kMaxFilterParams.
                    bindTo(node->values.back(), *lhs.column);
                } while (acceptSymbol(u","));
                expectSymbol(u")");
            }
            node->lhs = std::move(lhs);
            return node;
        }
        if (negated)
            unexpected(op, u"LIKE, IN or BETWEEN after NOT"_s);
        unexpected(t, u"a comparison after "_s + quoted(lhs.source));
    }

    void parseSubSelect(Node& node, const Operand& lhs, int pos)
    {
        // Only one level is allowed: while inside a sub-select m_scope points at the inner scope,
        // never at m_outer.
        if (m_scope != &m_outer)
            fail(u"sub-selects may not be nested"_s, peek().pos);
        if (!isDocIdColumn(*lhs.column->column))
            fail(u"IN (SELECT ...) needs a Doc_id column on its left, not "_s + quoted(lhs.source), lhs.pos);
        Nesting nesting(*this, pos);
        expectKeyword(u"SELECT");
        // The selected column cannot be resolved until FROM has named its table, so it is first
        // only checked for shape, then read again once the table is known.
        const size_t selectAt = m_at;
        skipColumnRef();
        expectKeyword(u"FROM");
        const Token& from = peek();
        if (from.type != Tok::Word && from.type != Tok::Name)
            unexpected(from, u"a table name after FROM"_s);
        if (from.type == Tok::Word)
            checkNotKeyword(from, u"a table name after FROM"_s);
        ++m_at;
        const TableDef* table = FindArchiveTable(from.text);
        if (!table)
            fail(u"unknown table "_s + quoted(from.source), from.pos);
        if (!isSubSelectTable(*table))
            fail(u"a sub-select may read only Doc_Store, Doc_Ver, Keywords or VellumexInfo, not "_s +
                     quoted(from.source),
                 from.pos);

        // The inner scope holds only the sub-select's table under its schema name; outer aliases
        // cannot be reached, so a reference to the outer query fails as an unknown or foreign
        // table.
        std::vector<BoundTable> inner = {{table->name, table}};
        m_scope = &inner;
        const size_t afterFrom = m_at;
        // Rewinds to the column after SELECT, resolves it against the inner scope, then jumps back
        // past the table name: in "Doc_id IN (SELECT Doc_id FROM Keywords WHERE ...)" the second
        // Doc_id is resolved against Keywords.
        m_at = selectAt;
        Operand selected = parseOperand();
        m_at = afterFrom;
        // skipColumnRef already ensured a name stood there, so parseOperand returned a column and
        // selected.column is set.
        if (!isDocIdColumn(*selected.column->column))
            fail(u"a sub-select must select Doc_id, not "_s + quoted(selected.source), selected.pos);
        node.kind = Node::Kind::InSelect;
        node.selected = *selected.column;
        // The WHERE condition resolves its columns against the sub-select's table alone; its
        // literals count towards the same parameter limit as the outer ones.
        if (acceptKeyword(u"WHERE"))
            node.children.push_back(parseOr());
        // The outer scope is restored before ')' is read, so an ORDER BY that follows resolves
        // against the outer tables again.
        m_scope = &m_outer;
        expectSymbol(u")");
    }

    // Only the shape "name" or "qualifier.name" is checked here; resolution happens after FROM.
    void skipColumnRef()
    {
        const Token& t = peek();
        if (t.type != Tok::Word && t.type != Tok::Name)
            unexpected(t, u"the column the sub-select yields"_s);
        if (t.type == Tok::Word)
            checkNotKeyword(t, u"the column the sub-select yields"_s);
        ++m_at;
        if (acceptSymbol(u".")) {
            if (peek().type != Tok::Word && peek().type != Tok::Name)
                unexpected(peek(), u"a column name after '.'"_s);
            ++m_at;
        }
    }

    // Applies to Word tokens only; callers skip it for bracketed names, which may spell a keyword.
    void checkNotKeyword(const Token& t, const QString& expected) const
    {
        const QString upper = t.text.toUpper();
        if (grammarKeywords().contains(upper) || foreignKeywords().contains(upper))
            unexpected(t, expected);
    }

    // One sign that the folding leaves alone and that is no wildcard, so that it means the same
    // before and after the pattern is folded.
    QString parseEscape()
    {
        // Accepts '\' or N'\'; refuses numbers, letters, digits, blanks, '%', '_', the quote, and
        // any sign FoldText would change, e.g. 'a' and '%'.
        const Token& t = peek();
        const Operand value = parseLiteral(u"an escape character after ESCAPE"_s);
        const QString text = value.value.toString();
        if (!value.isText || text.size() != 1 || text.at(0).isLetterOrNumber() || text.at(0).isSpace() ||
            text == u"%"_s || text == u"_"_s || text == u"'"_s || FoldText(text) != text)
            fail(u"ESCAPE takes one sign such as '\\', not "_s + quoted(t.source), t.pos);
        return text;
    }

    // Numbers, signed numbers and strings pass; a column is refused at the position where it
    // begins.
    Operand parseLiteral(const QString& expected)
    {
        const Token& t = peek();
        Operand value = parseOperand(expected);
        if (value.isColumn())
            fail(u"expected "_s + expected + u", not the column "_s + quoted(value.source), t.pos);
        return value;
    }

    // Dispatches on the token type; every branch either returns an operand with the cursor past it
    // or throws.
    Operand parseOperand(const QString& expected = u"a column or a value"_s)
    {
        const Token& t = peek();
        Operand op;
        op.pos = t.pos;
        op.source = t.source;
        switch (t.type) {
        case Tok::Number:
            ++m_at;
            setNumber(op, t.text, t);
            return op;
        case Tok::String:
            ++m_at;
            op.isText = true;
            op.value = t.text;
            return op;
        case Tok::Symbol:
            // A sign joins the next number even with blanks between: "- 5" becomes -5 with source
            // "-5"; "+5" keeps "5" as its signed text, since a plus adds nothing.
            if (t.text == u"-"_s || t.text == u"+"_s) {
                const Token& number = peek(1);
                if (number.type != Tok::Number)
                    fail(u"a sign may only precede a number, not "_s + quoted(number.source), number.pos);
                m_at += 2;
                op.source = t.text + number.text;
                setNumber(op, t.text == u"-"_s ? op.source : number.text, number);
                return op;
            }
            // "(SELECT" in operand position gets the sub-select message from unexpected instead of
            // a generic one.
            if (t.text == u"("_s && isKeyword(peek(1), u"SELECT"))
                unexpected(peek(1), expected);
            unexpected(t, expected);
        case Tok::Word:
            // Unbracketed words must not be keywords; past that they are read the same way as
            // bracketed names.
            checkNotKeyword(t, expected);
            [[fallthrough]];
        case Tok::Name:
            op.column = parseColumnRef();
            op.source = columnSource(t.pos);
            return op;
        case Tok::End:
            unexpected(t, expected);
        }
        unexpected(t, expected);
    }

    // Walks back from the cursor joining token sources until the token at startPos; blanks are
    // dropped, so "d . Doc_id" is shown as "d.Doc_id".
    QString columnSource(int startPos) const
    {
        QString source;
        for (size_t i = m_at; i-- > 0;) {
            source.prepend(m_tokens[i].source);
            if (m_tokens[i].pos == startPos)
                break;
        }
        return source;
    }

    void setNumber(Operand& op, const QString& text, const Token& t)
    {
        bool ok = false;
        op.signedSource = text;
        // A dot means a double, which must be finite; otherwise qint64 with the sign included, so
        // -9223372036854775808 is accepted while 9223372036854775808 is out of range.
        if (text.contains(u'.')) {
            const double value = text.toDouble(&ok);
            if (!ok || !std::isfinite(value))
                fail(u"number "_s + quoted(text) + u" is out of range"_s, t.pos);
            op.value = value;
        } else {
            const qint64 value = text.toLongLong(&ok);
            if (!ok)
                fail(u"number "_s + quoted(text) + u" is out of range"_s, t.pos);
            op.value = value;
        }
    }

    // Reads one or two name parts; three parts are refused, and a '(' after the name is refused as
    // a function call, e.g. "lower(x)" reports 'lower'.
    ColumnRef parseColumnRef()
    {
        const Token& first = peek();
        ++m_at;
        const Token* qualifier = nullptr;
        const Token* name = &first;
        if (acceptSymbol(u".")) {
            const Token& second = peek();
            if (second.type != Tok::Word && second.type != Tok::Name)
                unexpected(second, u"a column name after '.'"_s);
            ++m_at;
            qualifier = &first;
            name = &second;
            if (isSymbol(peek(), u"."))
                fail(u"names of more than two parts are not allowed"_s, peek().pos);
        }
        if (isSymbol(peek(), u"("))
            fail(u"function calls are not allowed: "_s + quoted(columnSource(first.pos)), first.pos);
        return resolve(qualifier, *name);
    }

    ColumnRef resolve(const Token* qualifier, const Token& name) const
    {
        ColumnRef ref;
        if (qualifier) {
            // A qualifier matches a scope name case-insensitively; if two entries share a name,
            // the first one wins.
            for (const BoundTable& bound : *m_scope) {
                if (bound.name.compare(qualifier->text, Qt::CaseInsensitive) == 0) {
                    ref.qualifier = bound.name;
                    ref.table = bound.table;
                    break;
                }
            }
            if (!ref.table) {
                // Distinguishes an archive table that simply is not part of this query from a name
                // the schema does not know at all.
                if (FindArchiveTable(qualifier->text))
                    fail(u"table "_s + quoted(qualifier->source) + u" is not part of this query"_s,
                         qualifier->pos);
                fail(u"unknown table or alias "_s + quoted(qualifier->source), qualifier->pos);
            }
            ref.column = ref.table->column(name.text);
            if (!ref.column)
                fail(u"unknown column "_s + quoted(qualifier->source + u"."_s + name.source), name.pos);
        } else {
            // An unqualified name is looked up in every scope table; if two entries d and k both
            // have it, the message is "ambiguous column ...: name its table (d, k)".
            QStringList owners;
            for (const BoundTable& bound : *m_scope) {
                if (const ColumnDef* column = bound.table->column(name.text)) {
                    if (!ref.table) {
                        ref.qualifier = bound.name;
                        ref.table = bound.table;
                        ref.column = column;
                    }
                    owners << bound.name;
                }
            }
            if (owners.isEmpty())
                fail(u"unknown column "_s + quoted(name.source), name.pos);
            if (owners.size() > 1)
                fail(u"ambiguous column "_s + quoted(name.source) + u": name its table ("_s +
                         owners.join(u", "_s) + u")"_s,
                     name.pos);
        }
        // Runs after resolution, so the hidden column is refused whether it was qualified,
        // unqualified or bracketed.
        if (isHiddenColumn(*ref.table, *ref.column))
            fail(u"column "_s + quoted(name.source) + u" may not be used in a filter"_s, name.pos);
        return ref;
    }

    void requireColumn(const Operand& op, const QString& what) const
    {
        if (!op.isColumn())
            fail(what + u" needs a column on its left, not "_s + quoted(op.source), op.pos);
    }

    // Fixes the bound value of a literal compared with `column`: text columns take the literal as
    // text, number columns refuse text.
    void bindTo(Operand& literal, const ColumnRef& column)
    {
        // 5 against a text column binds the string "5"; '5' against a number column is refused; a
        // number column binds the qint64 or double as read.
        if (column.column->isText())
            literal.bound = literal.isText ? literal.value : QVariant(literal.signedSource);
        else if (literal.isText)
            fail(u"text "_s + quoted(literal.source) + u" compared with the number column "_s +
                     quoted(column.column->name),
                 literal.pos);
        else
            literal.bound = literal.value;
        // Counts every bound literal of the whole fragment, including sub-select conditions; the
        // ESCAPE character Renderer adds is not counted.
        if (++m_boundCount > kMaxFilterParams)
            fail(u"more than "_s + QString::number(kMaxFilterParams) + u" values"_s, literal.pos);
    }

    void checkComparison(Operand& lhs, Operand& rhs, const Token& op)
    {
        // Two columns bind nothing but must agree on text or number; two literals such as "1 = 1"
        // are refused because neither side is a column.
        if (lhs.isColumn() && rhs.isColumn()) {
            if (lhs.column->column->isText() != rhs.column->column->isText())
                fail(u"text and number columns compared with "_s + quoted(op.source), op.pos);
        } else if (lhs.isColumn()) {
            bindTo(rhs, *lhs.column);
        } else if (rhs.isColumn()) {
            bindTo(lhs, *rhs.column);
        } else {
            fail(u"a comparison needs a column on one side: "_s + quoted(lhs.source + op.source + rhs.source),
                 op.pos);
        }
    }

    // Each item is a column with an optional DESC or ASC; the bool is true only for DESC, so ASC
    // and no keyword render the same.
    std::vector<std::pair<ColumnRef, bool>> parseOrderBy()
    {
        std::vector<std::pair<ColumnRef, bool>> items;
        do {
            const Token& t = peek();
            if (t.type != Tok::Word && t.type != Tok::Name)
                unexpected(t, u"a column after ORDER BY"_s);
            if (t.type == Tok::Word)
                checkNotKeyword(t, u"a column after ORDER BY"_s);
            ColumnRef column = parseColumnRef();
            bool descending = false;
            if (acceptKeyword(u"DESC"))
                descending = true;
            else
                acceptKeyword(u"ASC");
            items.emplace_back(column, descending);
        } while (acceptSymbol(u","));
        return items;
    }

    Operand parseSubject(const QString& subject)
    {
        // The subject comes from the scope, not the client text; it is read by a separate Parser
        // over the same outer scope, so it resolves and is checked like any filter column.
        if (subject.trimmed().isEmpty())
            throw SqlFilterError(u"this kind of filter needs a subject column in its scope"_s);
        Parser sub(subject, m_outer);
        Operand op = sub.parseOperand(u"the subject column"_s);
        sub.expectEnd(u"the subject column"_s);
        if (!op.isColumn())
            throw SqlFilterError(u"the subject "_s + quoted(subject) + u" is not a column"_s);
        op.pos = peek().pos; // errors about the subject point at the start of the text
        return op;
    }

    std::vector<Token> m_tokens;
    // Index of the next unread token in m_tokens.
    size_t m_at = 0;
    int m_depth = 0;
    // Number of literals bound so far, checked against kMaxFilterParams in bindTo.
    int m_boundCount = 0;
    std::vector<BoundTable> m_outer;
    // Points at m_outer, or at the local inner scope of parseSubSelect while a sub-select is read.
    const std::vector<BoundTable>* m_scope;
};

// Writes the tree in the common dialect, collecting the bound values in the order of their "?".
class Renderer
{
public:
    // One entry per "?" in the text, appended in the order the text is written, so every caller
    // must build SQL left to right.
    QList<QVariant> params;

    QString column(const ColumnRef& ref, bool fold) const
    {
        // Names are written bare, without quoting; only resolved schema spellings and scope names
        // ever reach here.
        const QString name = ref.qualifier + u"."_s + ref.column->name;
        return fold ? u"vx_fold("_s + name + u")"_s : name;
    }

    QString operand(const Operand& op, bool fold)
    {
        if (op.isColumn())
            return column(*op.column, fold);
        // The literal's bound value goes into params at the moment its "?" is produced; under fold
        // both the column and the value are folded, so the comparison sees the same folding on
        // each side.
        params.append(op.bound);
        return fold ? u"vx_fold(?)"_s : u"?"_s;
    }

    static bool isText(const Operand& op) { return op.isColumn() && op.column->column->isText(); }

    QString node(const Node& n)
    {
        switch (n.kind) {
        case Node::Kind::And:
        case Node::Kind::Or: {
            QStringList parts;
            for (const NodePtr& child : n.children) {
                // Same-kind children were lifted by parseChain, so a child that needs parentheses
                // has the other kind: Or(a, And(b, c)) becomes "a OR (b AND c)".
                const bool wrap = child->kind == Node::Kind::And || child->kind == Node::Kind::Or;
                parts << (wrap ? u"("_s + node(*child) + u")"_s : node(*child));
            }
            return parts.join(n.kind == Node::Kind::And ? u" AND "_s : u" OR "_s);
        }
        case Node::Kind::Not:
            return u"NOT ("_s + node(*n.children.front()) + u")"_s;
        case Node::Kind::Compare: {
            // Folding is used when either side is a text column, e.g. "vx_fold(d.Title) =
            // vx_fold(?)"; number comparisons stay plain.
            const bool fold = isText(n.lhs) || isText(n.rhs);
            // The left side is rendered into its own variable first, because the operands of a
            // chained operator+ are not evaluated in a fixed order and params must follow the
            // text.
            const QString left = operand(n.lhs, fold);
            return left + u" "_s + n.op + u" "_s + operand(n.rhs, fold);
        }
        case Node::Kind::Like: {
            const QString left = operand(n.lhs, true);
            QString sql = left + (n.negated ? u" NOT LIKE "_s : u" LIKE "_s) + operand(n.rhs, true);
            if (!n.escape.isEmpty()) {
                // Appended after the pattern's value, matching the order of the two "?"
                // placeholders; the character itself is not folded, which parseEscape made sure
                // does not matter.
                params.append(n.escape);
                sql += u" ESCAPE ?"_s;
            }
            return sql;
        }
        case Node::Kind::In: {
            const bool fold = isText(n.lhs);
            const QString left = operand(n.lhs, fold);
            QStringList items;
            for (const Operand& value : n.values)
                items << operand(value, fold);
            return left + (n.negated ? u" NOT IN ("_s : u" IN ("_s) + items.join(u", "_s) + u")"_s;
        }
        case Node::Kind::InSelect: {
            // Doc_id is never folded; the sub-select's table is written by its schema name, which
            // is also the qualifier its selected column and WHERE columns carry.
            QString sql = operand(n.lhs, false) + (n.negated ? u" NOT IN (SELECT "_s : u" IN (SELECT "_s) +
                          column(n.selected, false) + u" FROM "_s + n.selected.table->name;
            if (!n.children.empty())
                sql += u" WHERE "_s + node(*n.children.front());
            return sql + u")"_s;
        }
        case Node::Kind::Between: {
            const bool fold = isText(n.lhs);
            const QString left = operand(n.lhs, fold);
            // low is rendered before the upper bound so params keep the order of the two
            // placeholders.
            const QString low = operand(n.values[0], fold);
            return left + (n.negated ? u" NOT BETWEEN "_s : u" BETWEEN "_s) + low + u" AND "_s +
                   operand(n.values[1], fold);
        }
        case Node::Kind::IsNull:
            // IS NULL adds no parameter.
            return operand(n.lhs, false) + (n.negated ? u" IS NOT NULL"_s : u" IS NULL"_s);
        }
        return QString();
    }
};

// Collects columns whose rows are held to fixed values: "col = literal" or a non-negated IN list,
// at the root or directly under a root AND; "d.Doc_id = 7 AND (a = 1 OR b = 2)" pins only Doc_id
// with [7], since under OR or NOT a condition does not hold for every row.
QList<PinnedColumn> pinnedColumns(const Node& root)
{
    QList<PinnedColumn> pinned;
    auto visit = [&](const Node& n) {
        const Operand* column = nullptr;
        QList<QVariant> values;
        if (n.kind == Node::Kind::Compare && n.op == u"="_s && n.lhs.isColumn() != n.rhs.isColumn()) {
            column = n.lhs.isColumn() ? &n.lhs : &n.rhs;
            values << (n.lhs.isColumn() ? n.rhs.bound : n.lhs.bound);
        } else if (n.kind == Node::Kind::In && !n.negated) {
            column = &n.lhs;
            for (const Operand& value : n.values)
                values << value.bound;
        }
        if (column)
            pinned.append({column->column->qualifier, column->column->table->name,
                           column->column->column->name, values});
    };
    if (root.kind == Node::Kind::And) {
        for (const NodePtr& child : root.children)
            visit(*child);
    } else {
        visit(root);
    }
    return pinned;
}

// Each scope entry must name an archive table; an entry without an alias is addressed by the
// table's schema spelling.
std::vector<BoundTable> bindScope(const FilterScope& scope)
{
    std::vector<BoundTable> bound;
    for (const ScopeTable& entry : scope.tables) {
        const TableDef* table = FindArchiveTable(entry.table);
        if (!table)
            throw SqlFilterError(u"the filter scope names the unknown table "_s + quoted(entry.table));
        bound.push_back({entry.alias.isEmpty() ? table->name : entry.alias, table});
    }
    return bound;
}

// A lone name as Get_Next_ID and NameExistCount receive it: "Classes", " [ClassFields] ".
QString bareName(const QString& text, const QString& what)
{
    // One pair of surrounding brackets is stripped without undoubling "]]"; the rest must be a
    // plain name, so "[a b]", "[]" and "1x" are all refused.
    QString name = text.trimmed();
    if (name.size() >= 2 && name.startsWith(u'[') && name.endsWith(u']'))
        name = name.mid(1, name.size() - 2);
    const bool plain = !name.isEmpty() && isNameStart(name.front()) &&
                       std::all_of(name.begin(), name.end(), [](QChar c) { return isNamePart(c); });
    if (!plain)
        throw SqlFilterError(u"invalid "_s + what + u" name "_s + quoted(text));
    return name;
}

} // namespace

RenderedFilter ParseFilter(FilterKind kind, const QString& text, const FilterScope& scope)
{
    // Checked before tokenizing, so an oversized text costs no parsing; the limit counts UTF-16
    // code units.
    if (text.size() > kMaxFilterLength)
        throw SqlFilterError(u"the filter is longer than "_s + QString::number(kMaxFilterLength) +
                             u" characters"_s);

    Parser parser(text, bindScope(scope));
    RenderedFilter result;
    NodePtr root;
    std::vector<std::pair<ColumnRef, bool>> order;

    switch (kind) {
    case FilterKind::Criteria:
        // An empty Criteria filter is no error: the result stays empty, with no condition,
        // parameters or SQL.
        if (parser.atEnd())
            return result;
        root = parser.parseOr();
        parser.expectEnd(u"the condition"_s);
        break;
    case FilterKind::Condition:
    case FilterKind::ConditionWithOrder:
        if (parser.atEnd())
            fail(u"the filter is empty"_s, 1);
        root = parser.parseOr();
        if (kind == FilterKind::ConditionWithOrder && parser.acceptKeyword(u"ORDER")) {
            parser.expectKeyword(u"BY");
            order = parser.parseOrderBy();
        }
        parser.expectEnd(u"the condition"_s);
        break;
    case FilterKind::WhereClause:
        // The text must start with WHERE; an empty text fails as "unexpected end of text, expected
        // WHERE".
        parser.expectKeyword(u"WHERE");
        root = parser.parseOr();
        parser.expectEnd(u"the condition"_s);
        break;
    case FilterKind::ComparisonTail:
        if (parser.atEnd())
            fail(u"the filter is empty"_s, 1);
        // The text is only the predicate tail, such as "= 5" or "LIKE 'a%'"; its left operand is
        // the subject column of the scope.
        root = parser.parsePredicate(parser.parseSubject(scope.subject));
        parser.expectEnd(u"the comparison"_s);
        break;
    case FilterKind::Value: {
        // The whole text is one literal, compared for equality with the subject; it is read first,
        // then typed once the subject's column is known.
        Operand value = parser.parseLiteral(u"a value"_s);
        parser.expectEnd(u"the value"_s);
        root = std::make_unique<Node>();
        root->kind = Node::Kind::Compare;
        root->op = u"="_s;
        root->lhs = parser.parseSubject(scope.subject);
        root->rhs = std::move(value);
        parser.bindTo(root->rhs, *root->lhs.column);
        break;
    }
    }

    Renderer renderer;
    result.condition = renderer.node(*root);
    result.params = std::move(renderer.params);
    // Computed from the finished tree, so the pinned values are the same bound values that went
    // into params.
    result.pinned = pinnedColumns(*root);
    if (!order.empty()) {
        QStringList items;
        // Order columns are never folded and use the scope's qualifier; only DESC is written, as
        // ascending is the SQL default.
        for (const auto& [column, descending] : order)
            items << renderer.column(column, false) + (descending ? u" DESC"_s : QString());
        result.orderBy = u"ORDER BY "_s + items.join(u", "_s);
    }
    // Only WhereClause gets the keyword back; ORDER BY can be non-empty only for
    // ConditionWithOrder.
    if (kind == FilterKind::WhereClause)
        result.sql = u"WHERE "_s + result.condition;
    else if (result.orderBy.isEmpty())
        result.sql = result.condition;
    else
        result.sql = result.condition + u" "_s + result.orderBy;
    return result;
}

const TableDef& RequireTable(const QString& name)
{
    // bareName accepts surrounding blanks and one pair of brackets; the error quotes the trimmed
    // input as given.
    const TableDef* table = FindArchiveTable(bareName(name, u"table"_s));
    if (!table)
        throw SqlFilterError(u"unknown table "_s + quoted(name.trimmed()));
    return *table;
}

const ColumnDef& RequireColumn(const TableDef& table, const QString& name)
{
    const ColumnDef* column = table.column(bareName(name, u"column"_s));
    if (!column)
        throw SqlFilterError(u"unknown column "_s + quoted(name.trimmed()) + u" of table "_s + table.name);
    // The same hidden-column rule as in filters, so a lone column name cannot reach it either.
    if (isHiddenColumn(table, *column))
        throw SqlFilterError(u"column "_s + quoted(column->name) + u" may not be used in a filter"_s);
    return *column;
}
