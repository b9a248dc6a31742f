/*
 * Tests the report engine from the definition text up: parse errors and where they point, quoted
 * variable expressions, display masks, band layout across pages, the Code 39 encoder, barcode
 * labels read back from rendered PDFs, and the shaping of folder-details rows. Definitions are
 * built in memory with wrap and parsed by ReportDefinition::parse. The result is wrapped in a
 * Report, given rows with bindDataset, and only then laid out by prepare, which is also where
 * field references are checked against the bound columns. Shipped definitions are read from the
 * reports folder fixed at build time.
 */
#include "BarcodeLabel.h"
#include "Code39.h"
#include "FolderDetails.h"
#include "PdfTools.h"
#include "Report.h"
#include "ReportPainter.h"
#include "TestLanguage.h"

#include <QDir>
#include <QTemporaryDir>

#include <set>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Joins a file name onto the reports folder given at build time.
QString shipped(const QString& name)
{
    return QStringLiteral(VELLUMEX_REPORTS_DIR) + u'/' + name;
}

QByteArray wrap(const QByteArray& bands, const QByteArray& report = "margins=\"10\"")
{
    return "<?xml version=\"1.0\"?>\n<report " + report + ">\n" + bands + "</report>\n";
}

// A broken definition, and where and how the error must point at it.
struct BrokenCase
{
    // Also becomes the suffix of the test name, through the name generator at the end of the
    // instantiation.
    const char* name;
    QByteArray text;
    // The line the error must name, counted from 1 in the definition text.
    int line;
    // A fragment the error message must contain.
    const char* says;
};

class BrokenDefinition : public ::testing::TestWithParam<BrokenCase>
{
};

// Each definition must throw ReportError carrying the file name passed to parse, the expected
// line, a message with the fragment, and a full text of the form "file, line N: message"; a parse
// that returns normally fails the test.
TEST_P(BrokenDefinition, NamesFileAndLine)
{
    const BrokenCase& c = GetParam();
    try {
        ReportDefinition::parse(c.text, u"Broken.fr3"_s);
        FAIL() << "the definition was accepted";
    } catch (const ReportError& e) {
        EXPECT_EQ(e.file(), u"Broken.fr3"_s);
        EXPECT_EQ(e.line(), c.line) << e.text().toStdString();
        EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.says))) << e.text().toStdString();
        EXPECT_TRUE(e.text().startsWith(u"Broken.fr3, line %1: "_s.arg(c.line))) << e.text().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Definitions, BrokenDefinition,
    ::testing::Values(
        BrokenCase{"UnclosedElement",
                   wrap("<band kind=\"detail\" height=\"5\">\n<text x=\"0\" y=\"0\" width=\"5\" "
                        "height=\"5\">a\n</band>\n"),
                   4, "tag mismatch"},
        BrokenCase{"NotAReport", "<?xml version=\"1.0\"?>\n<page/>\n", 2, "<report>"},
        BrokenCase{"UnknownAttribute", wrap("<band kind=\"detail\" height=\"5\" colour=\"red\"/>\n"), 3,
                   "colour"},
        BrokenCase{"UnknownBandKind", wrap("<band kind=\"footer\" height=\"5\"/>\n"), 3, "footer"},
        BrokenCase{"NumberNotANumber", wrap("<band kind=\"detail\" height=\"five\"/>\n"), 3, "five"},
        BrokenCase{"ObjectPastMargin",
                   wrap("<band kind=\"detail\" height=\"5\">\n\n<text x=\"180\" y=\"0\" width=\"20\" "
                        "height=\"5\">a</text>\n</band>\n"),
                   5, "right margin"},
        BrokenCase{"UnknownObject", wrap("<band kind=\"detail\" height=\"5\">\n<circle/>\n</band>\n"), 4,
                   "circle"},
        BrokenCase{
            "BarcodeOtherThanCode39",
            wrap("<band kind=\"detail\" height=\"9\">\n<barcode x=\"0\" y=\"0\" width=\"40\" height=\"9\" "
                 "type=\"qr\">1</barcode>\n</band>\n"),
            4, "Code 39"},
        BrokenCase{"GroupWithoutField", wrap("<band kind=\"group-header\" height=\"5\"/>\n"), 3, "field"},
        BrokenCase{"TwoTitles",
                   wrap("<band kind=\"title\" height=\"5\"/>\n<band kind=\"title\" height=\"5\"/>\n"), 4,
                   "second"},
        BrokenCase{"BadPageSize", "<?xml version=\"1.0\"?>\n<report page=\"B9\"/>\n", 2, "B9"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReportDefinitionTest, MissingFileAndUnknownNameAreReportedWithThePlace)
{
    try {
        Report::load(u"/nonexistent/Reports/eUserLog.fr3"_s);
        FAIL();
    } catch (const ReportError& e) {
        EXPECT_TRUE(e.text().contains(u"/nonexistent/Reports/eUserLog.fr3"_s)) << e.text().toStdString();
        EXPECT_TRUE(e.text().contains(u"does not exist"_s));
    }
    Report report(
        ReportDefinition::parse(wrap("<band kind=\"detail\" height=\"5\">\n"
                                     "<text x=\"0\" y=\"0\" width=\"50\" height=\"5\">[Doc_nme]</text>\n"
                                     "</band>\n",
                                     "dataset=\"frxDBDataset1\""),
                                u"Typo.fr3"_s));
    report.bindDataset(u"frxDBDataset1"_s, ReportData({u"Doc_name"_s}, {{u"a"_s}}));
    try {
        report.prepare();
        FAIL();
    } catch (const ReportError& e) {
        EXPECT_EQ(e.line(), 4);
        EXPECT_TRUE(e.message().contains(u"Doc_nme"_s)) << e.text().toStdString();
    }
    // Binding a dataset name the definition does not declare throws at once, even with empty data.
    EXPECT_THROW(report.bindDataset(u"frxDBDataset2"_s, {}), ReportError);
}

TEST(ReportDefinitionTest, EveryShippedDefinitionLoads)
{
    const QDir dir(QStringLiteral(VELLUMEX_REPORTS_DIR));
    const QStringList files = dir.entryList({u"*.fr3"_s}, QDir::Files);
    // The named files must be present; every other *.fr3 in the folder is loaded too, so any
    // shipped definition that fails to parse breaks this test.
    for (const char* expected : {"DocBarcodePrint.fr3", "FolderDetails.fr3", "eFolderDetails.fr3",
                                 "UserLog.fr3", "eUserLog.fr3", "DocHist.fr3", "eDocHist.fr3"})
        EXPECT_TRUE(files.contains(QString::fromUtf8(expected))) << expected;
    for (const QString& f : files)
        EXPECT_NO_THROW(ReportDefinition::load(dir.filePath(f))) << f.toStdString();
}

struct ExpressionCase
{
    const char* name;
    const char* expression;
    const char* value; // nullptr: refused
};

class VariableExpression : public ::testing::TestWithParam<ExpressionCase>
{
};

// A case with a value must evaluate to exactly that text; a case with nullptr must be refused with
// a non-empty error, and the output value is then not checked.
TEST_P(VariableExpression, Evaluates)
{
    QString value, error;
    const bool ok = ReportVariables::evaluate(QString::fromUtf8(GetParam().expression), &value, &error);
    if (GetParam().value) {
        ASSERT_TRUE(ok) << error.toStdString();
        EXPECT_EQ(value, QString::fromUtf8(GetParam().value));
    } else {
        EXPECT_FALSE(ok);
        EXPECT_FALSE(error.isEmpty());
    }
}

// Only single-quoted literals joined by + are accepted; a quote inside a literal is doubled, so
// 'O''Brien' gives O'Brien. Bare words, an open quote, a trailing + and blank input are refused.
INSTANTIATE_TEST_SUITE_P(Variables, VariableExpression,
                         ::testing::Values(ExpressionCase{"Plain", "'Annual report'", "Annual report"},
                                           ExpressionCase{"DoubledQuote", "'O''Brien'", "O'Brien"},
                                           ExpressionCase{"Empty", "''", ""},
                                           ExpressionCase{"Arabic", "'أرشيف'", "أرشيف"},
                                           ExpressionCase{"Joined", "'a' + 'b'", "ab"},
                                           ExpressionCase{"Unquoted", "Annual", nullptr},
                                           ExpressionCase{"Unclosed", "'Annual", nullptr},
                                           ExpressionCase{"TrailingPlus", "'a' +", nullptr},
                                           ExpressionCase{"Nothing", "  ", nullptr}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReportVariablesTest, QuotedRoundTripsAnyText)
{
    // quoted must escape whatever it gets so that evaluate returns it unchanged, including quotes,
    // a plus sign between quotes and the empty string.
    for (const QString& s : {u"it's"_s, u"''"_s, u"a + 'b'"_s, u""_s}) {
        QString value, error;
        ASSERT_TRUE(ReportVariables::evaluate(ReportVariables::quoted(s), &value, &error));
        EXPECT_EQ(value, s);
    }
}

TEST(ReportMaskTest, FillsPlaceholders)
{
    // Each # takes one character of the value. The second case shows a short value padded on the
    // left with 0, so 930 fills ##:## as 09:30, and an empty value gives an empty result rather
    // than a mask of zeros.
    EXPECT_EQ(ApplyReportMask(u"20261213"_s, u"####-##-##"_s), u"2026-12-13"_s);
    EXPECT_EQ(ApplyReportMask(u"930"_s, u"##:##"_s), u"09:30"_s);
    EXPECT_EQ(ApplyReportMask(u""_s, u"##:##"_s), u""_s);
    EXPECT_EQ(ApplyReportMask(u"12345678"_s, u"##:##:##:##"_s), u"12:34:56:78"_s);
}

// Rows in groups on a small page: bands stay whole, headers come before their rows and again on
// continued pages, footers close every group, and page numbers count the pages.
TEST(ReportLayoutTest, GroupsAndPagesStayWhole)
{
    // The page is 100 by 80 with margins of 5, so bands must end by 75 and the page footer of
    // height 7 must start at 68. After the title, page header and footer, page 1 has 70 − 10 − 5 −
    // 7 = 48 left, far less than the 54 details of height 6 need, so the report must run over
    // several pages.
    const QByteArray text = wrap("<band kind=\"title\" height=\"10\"/>\n"
                                 "<band kind=\"page-header\" height=\"5\"/>\n"
                                 "<band kind=\"group-header\" field=\"g\" height=\"8\" repeat=\"true\"/>\n"
                                 "<band kind=\"detail\" height=\"6\" print-if=\"doc\"/>\n"
                                 "<band kind=\"group-footer\" height=\"2\"/>\n"
                                 "<band kind=\"page-footer\" height=\"7\"/>\n",
                                 "width=\"100\" height=\"80\" margins=\"5\" dataset=\"frxDBDataset1\"");
    Report report(ReportDefinition::parse(text, u"Groups.fr3"_s));
    std::vector<QVariantList> rows;
    for (int g = 1; g <= 3; ++g) {
        for (int d = 0; d < 9 * g; ++d)
            rows.push_back({g, d + 1});
    }
    rows.push_back({4, QVariant()}); // a group without rows: its header once, no detail
    // Group 4's doc is null, so print-if drops its only detail row while its header and footer
    // still print; that is why 54 details are expected, not 55.
    report.bindDataset(u"frxDBDataset1"_s, ReportData({u"g"_s, u"doc"_s}, rows));
    const PreparedReport prepared = report.prepare();
    const ReportDefinition& def = report.definition();
    // The lowest point a band may reach: page height less the bottom margin, 80 − 5 = 75 here.
    const double limit = def.pageHeight - def.marginBottom;
    int details = 0, footers = 0, headers = 0;
    std::set<int> groups;
    ASSERT_GT(prepared.pageCount(), 3);
    for (int p = 0; p < prepared.pageCount(); ++p) {
        const auto& page = prepared.page(p);
        EXPECT_EQ(page.number, p + 1);
        EXPECT_EQ(page.pageCount, prepared.pageCount());
        // title only on the first page; page header first (after the title) and footer last
        size_t i = 0;
        if (p == 0) {
            EXPECT_EQ(def.bands[size_t(page.items[i++].band)].kind, ReportBand::Kind::Title);
        }
        EXPECT_EQ(def.bands[size_t(page.items[i].band)].kind, ReportBand::Kind::PageHeader);
        EXPECT_EQ(def.bands[size_t(page.items.back().band)].kind, ReportBand::Kind::PageFooter);
        // Height 7 is the page footer's own, so a top at 68 means the footer is pushed down to the
        // bottom margin rather than placed after the last row.
        EXPECT_NEAR(page.items.back().y + 7, limit, 1e-6);
        int lastGroup = -1;
        for (const auto& placed : page.items) {
            const ReportBand& band = def.bands[size_t(placed.band)];
            // Bands are never split, so every placed band must end within the limit; 1e-6 absorbs
            // rounding in summed heights.
            EXPECT_LE(placed.y + band.height, limit + 1e-6) << "page " << p + 1;
            if (band.kind == ReportBand::Kind::GroupHeader) {
                // Column 0 of the row is the group value g; it is kept so that later details on
                // the page can be checked against it.
                lastGroup = report.data().value(placed.row, 0).toInt();
                // The set collects each distinct group that got a header, whether the header is
                // the first or a repeat.
                groups.insert(placed.group);
                ++headers;
            }
            if (band.kind == ReportBand::Kind::Detail) {
                ++details;
                // a detail always sits under the header of its own group on the same page
                EXPECT_EQ(report.data().value(placed.row, 0).toInt(), lastGroup) << "page " << p + 1;
            }
            if (band.kind == ReportBand::Kind::GroupFooter)
                ++footers;
        }
    }
    EXPECT_EQ(details, 9 + 18 + 27);
    EXPECT_EQ(prepared.detailRows(), details);
    EXPECT_EQ(groups, (std::set<int>{1, 2, 3, 4}));
    EXPECT_GT(headers, 4); // repeated at the top of continued pages
    EXPECT_EQ(footers, 4);
}

TEST(Code39Test, RatioShapesTheWideElements)
{
    const Code39Symbol two = EncodeCode39(u"1234"_s, 2.0);
    const Code39Symbol three = EncodeCode39(u"1234"_s, 3.0);
    ASSERT_TRUE(two.valid()) << two.error.toStdString();
    // Each of the six characters (with the start and stop marks) is 3 wide and 6 narrow elements,
    // with one narrow gap between characters.
    EXPECT_DOUBLE_EQ(two.width, 6 * (3 * 2 + 6) + 5);
    // Traced: ratio 2 gives 6 × (3 × 2 + 6) + 5 = 77 narrow units and ratio 3 gives 6 × 15 + 5 =
    // 95, so only the wide elements grow with the ratio.
    EXPECT_DOUBLE_EQ(three.width, 6 * (3 * 3 + 6) + 5);
    // Lower-case letters and accented characters are outside the Code 39 set, and an empty string
    // gives no symbol either; valid() is false for both.
    EXPECT_FALSE(EncodeCode39(u"lower-case é"_s).valid());
    EXPECT_FALSE(EncodeCode39(QString()).valid());
}

// The label read back by an independent reader from the rendered PDF.
TEST(LabelTest, BarcodeDecodesToTheSerial)
{
    QTemporaryDir dir;
    // The shipped label definition sets a page of 60 by 35, checked before anything is drawn.
    const ReportDefinition label = ReportDefinition::load(shipped(u"DocBarcodePrint.fr3"_s));
    EXPECT_DOUBLE_EQ(label.pageWidth, 60);
    EXPECT_DOUBLE_EQ(label.pageHeight, 35);
    BarcodeLabel::Fields fields{u"1234"_s, QDate(2026, 12, 13), u"2 pages"_s, u"Vellumex"_s, {}};
    QString error;
    const QString one = dir.filePath(u"one.pdf"_s);
    ASSERT_TRUE(ReportPainter::writePdf(BarcodeLabel::Prepare(label, fields), one, &error))
        << error.toStdString();
    // PdfTools::barcodes reads the rendered file independently of the painter, working in the
    // given folder, and must find exactly one symbol holding the serial.
    EXPECT_EQ(PdfTools::barcodes(one, dir.path()), QStringList{u"1234"_s});
    const QString text = PdfTools::text(one);
    // The date is printed as year/month/day; the next check looks for fixed Arabic caption text in
    // the extracted text.
    EXPECT_TRUE(text.contains(u"2026/12/13"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"التاريخ"_s)) << text.toStdString();

    // The batch is read back in a new folder of its own.
    QDir(dir.path()).mkdir(u"batch"_s);
    fields.serial = u"41"_s;
    const QString batch = dir.filePath(u"batch.pdf"_s);
    // With a count of 3, Prepare makes one label per serial, counting up from 41, so the batch
    // reads 41, 42 and 43 in that order.
    ASSERT_TRUE(ReportPainter::writePdf(BarcodeLabel::Prepare(label, fields, 3), batch, &error));
    EXPECT_EQ(PdfTools::barcodes(batch, dir.filePath(u"batch"_s)), (QStringList{u"41"_s, u"42"_s, u"43"_s}));
}

TEST(LabelTest, SerialRules)
{
    struct
    {
        const char* typed;
        qint64 last;
        // 0 means accepted; any other number is the refusal code CheckSerial returns.
        int refusal;
    } cases[] = {{"42", 41, 0}, {"41", 41, 0}, {"40", 41, 1}, {"", 41, 1},
                 {"", 0, 2},    {"x", 0, 2},   {" 7 ", 0, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(BarcodeLabel::CheckSerial(QString::fromUtf8(c.typed), c.last), c.refusal)
            << '"' << c.typed << "\" after " << c.last;
}

// Rows as the provider fetches them (by parent, then folder code) walked into tree order.
TEST(FolderDetailsTest, TreeOrder)
{
    // Folder_id, Parent_id, Doc_id
    const std::vector<QVariantList> fetched{
        {5, 1, 10},          {5, 1, 11},  // the chosen folder first
        {8, 5, QVariant()},               // an empty subfolder (lower code than 7)
        {7, 5, 13},                       //
        {20, 9, 30},                      // under 9, which the user may not see
        {10, 7, 14},         {10, 7, 15}, //
        {11, 8, QVariant()},              // empty under the empty one
    };
    // The expected order is depth first from the chosen folder 5: its rows, then child 8 (lower
    // code than 7) followed at once by 8's child 11, then 7 and its child 10. Folder 20, whose
    // parent 9 never appears, is kept at the end. Null document ids read back as 0 through toInt.
    const ReportData ordered =
        FolderDetails::TreeOrder(ReportData({u"Folder_id"_s, u"Parent_id"_s, u"Doc_id"_s}, fetched));
    QList<int> folders, docs;
    for (int r = 0; r < ordered.rowCount(); ++r) {
        folders << ordered.value(r, 0).toInt();
        docs << ordered.value(r, 2).toInt();
    }
    EXPECT_EQ(folders, (QList<int>{5, 5, 8, 11, 7, 10, 10, 20}));
    EXPECT_EQ(docs, (QList<int>{10, 11, 0, 0, 13, 14, 15, 30}));
}

TEST(FolderDetailsTest, ComputedColumnsInBothLanguages)
{
    const QStringList columns{u"Doc_id"_s,   u"Locked"_s,    u"Status_id"_s,
                              u"Doc_size"_s, u"User_name"_s, u"lockUserName"_s};
    const std::vector<QVariantList> rows{
        {1, 1, 0, 2048, u"clerk"_s, u"admin"_s},
        {2, 0, 0, 1048577, u"clerk"_s, QVariant()},
        {3, 0, 1, 10, u"clerk"_s, QVariant()},
        {QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()},
    };
    for (bool arabic : {false, true}) {
        // The language applies only inside the loop body, so status texts are checked once in each
        // language while user names and sizes must stay the same.
        ScopedLanguage language(arabic);
        ReportData data(columns, rows);
        // Adds the DocStatus, CurrentUser and DocSize columns, which are looked up by name below.
        FolderDetails::AddComputedColumns(data);
        auto at = [&](int r, const char* c) {
            return data.value(r, QString::fromUtf8(c)).toString();
        };
        // Locked takes priority over Status_id: row 0 is locked, and its CurrentUser comes from
        // lockUserName.
        EXPECT_EQ(at(0, "DocStatus"), arabic ? u"مغلق"_s : u"Locked"_s);
        EXPECT_EQ(at(0, "CurrentUser"), u"admin"_s);
        // Unlocked with Status_id 0 counts as archived; 1048577 bytes, one byte over a mebibyte,
        // is shown as 1 MB.
        EXPECT_EQ(at(1, "DocStatus"), arabic ? u"في الأرشيف"_s : u"Archived"_s);
        EXPECT_EQ(at(1, "DocSize"), u"1 MB"_s);
        EXPECT_EQ(at(2, "DocStatus"), arabic ? u"خارج الأرشيف"_s : u"Checked-out"_s);
        // Checked out and not locked, CurrentUser falls back to User_name.
        EXPECT_EQ(at(2, "CurrentUser"), u"clerk"_s);
        // A row of nulls gives an empty status and size rather than an error.
        EXPECT_EQ(at(3, "DocStatus"), QString());
        EXPECT_EQ(at(3, "DocSize"), QString());
    }
}

} // namespace
