/*
 * Parses every fuzz input, read as UTF-8, under each filter kind and scope that targets lists, and
 * aborts when a returned RenderedFilter breaks the rules that check tests. Only SqlFilterError is
 * caught, so any other exception leaves the fuzz function and ends the run.
 */
#include "SqlFilter.h"

#include <QString>

#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace Qt::Literals::StringLiterals;

// Every input is parsed as each kind of fragment. ParseFilter must return or throw SqlFilterError;
// what it returns must be built from schema names, keywords and placeholders only, so no character
// of the client's text can reach the SQL.

namespace {

struct Target
{
    FilterKind kind;
    FilterScope scope;
};

const std::vector<Target>& targets()
{
    // Built once on first use. Each entry pairs a filter kind with the tables a fragment may name;
    // for ComparisonTail and Value the scope's last member is a field name, and the other kinds
    // leave it empty.
    static const std::vector<Target> all = {
        {FilterKind::Condition,
         {{{u"Doc_Store"_s},
           {u"Doc_Ver"_s},
           {u"secUsers"_s},
           {u"SecFolderDoc"_s},
           {u"secUsers"_s, u"Sec1"_s},
           {u"Folders"_s},
           {u"Classes"_s}},
          {}}},
        {FilterKind::WhereClause,
         {{{u"Doc_Store"_s}, {u"Keywords"_s}, {u"Folders"_s}, {u"Classes"_s}, {u"SecFolderDoc"_s}}, {}}},
        {FilterKind::ConditionWithOrder,
         {{{u"Folders"_s}, {u"Doc_Store"_s}, {u"SecFolderDoc"_s}, {u"Folders"_s, u"F"_s}}, {}}},
        {FilterKind::Criteria, {{{u"VellumexInfo"_s}}, {}}},
        {FilterKind::ComparisonTail, {{{u"ClassFields"_s}, {u"CustomFields"_s}}, u"ClassFields.Class_id"_s}},
        {FilterKind::ComparisonTail, {{{u"Classes"_s}}, u"Class_name"_s}},
        {FilterKind::Value, {{{u"ValueListsD"_s}}, u"ValueListsD.List_id"_s}},
        {FilterKind::Value, {{{u"CustomFields"_s}}, u"Field_name"_s}},
    };
    return all;
}

// Quotes, semicolons, minus signs and all non-ASCII characters fall outside this set, so a
// client's literal can reach the query only as a bound parameter.
bool allowedInSql(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') ||
           QStringView(u"_ .,()=<>?").contains(c);
}

void check(const RenderedFilter& r)
{
    for (QChar c : r.sql) {
        if (!allowedInSql(c))
            std::abort();
    }
    // Each "?" must have exactly one parameter: "A = ? AND B = ?" with one bound value aborts.
    if (r.sql.contains(u"--"_s) || r.sql.count(u'?') != r.params.size())
        std::abort();
    if (!r.sql.contains(r.condition) || !r.sql.contains(r.orderBy))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const Target& target : targets()) {
        try {
            check(ParseFilter(target.kind, text, target.scope));
        } catch (const SqlFilterError&) {
        }
    }
    return 0;
}
