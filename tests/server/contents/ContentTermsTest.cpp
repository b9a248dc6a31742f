// How texts become index terms and queries become words, and where snippets are cut.
#include "ContentTerms.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

TEST(IndexTerms, WordsOnceThenTheirMarkedStems)
{
    const QStringList terms = IndexTerms(u"Documents, documents and DOCUMENTS!"_s);
    EXPECT_EQ(terms.count(u"documents"_s), 1);
    EXPECT_EQ(terms.count(u"_document"_s), 1);
    EXPECT_LT(terms.indexOf(u"documents"_s), terms.indexOf(u"_document"_s));
    // A word that is its own stem has its stem term too, to meet the words that stem to it.
    EXPECT_TRUE(terms.contains(u"and"_s));
    EXPECT_TRUE(terms.contains(u"_and"_s));
    for (const QString& t : terms) {
        for (const QChar c : QStringView(t).mid(t.startsWith(kStemMarker) ? 1 : 0))
            EXPECT_TRUE(c.isLetterOrNumber()) << t.toStdString();
    }
}

TEST(QueryWords, MeetTheTermsOfTheSameWordsAsWrittenDifferently)
{
    // The query is written another way than the text (hamza, ta marbuta, harakat, digits), yet
    // every word of it is a term of the text.
    const QStringList terms = IndexTerms(u"أَحْمَد يدرس في المدرسة منذ ٢٠٢٤"_s);
    const QList<TextQueryWord> words = QueryWords(u"احمد المدرسه 2024 2024"_s);
    ASSERT_EQ(words.size(), 3) << "a repeated word is asked once";
    for (const TextQueryWord& w : words) {
        EXPECT_TRUE(terms.contains(w.word)) << w.word.toStdString();
        if (!w.stem.isEmpty()) {
            EXPECT_TRUE(terms.contains(kStemMarker + w.stem)) << w.stem.toStdString();
        }
    }
    EXPECT_TRUE(QueryWords(u" ,.; "_s).isEmpty());
}

namespace {

struct SnippetCase
{
    const char* name;
    QString body;
    QString query;
    QString contains;
    bool leadingGap;
    bool trailingGap;
};

class Snippets : public ::testing::TestWithParam<SnippetCase>
{
};

const QString kFiller = u"lorem ipsum dolor sit amet "_s.repeated(12);

INSTANTIATE_TEST_SUITE_P(
    Cases, Snippets,
    ::testing::Values(SnippetCase{"MatchInTheMiddle", kFiller + u"the contract was signed"_s + kFiller,
                                  u"contract"_s, u"the contract was signed"_s, true, true},
                      SnippetCase{"MatchAtTheStart", u"Contract terms follow. "_s + kFiller, u"contract"_s,
                                  u"Contract terms"_s, false, true},
                      SnippetCase{"StemMatch", kFiller + u"several contracts\nwere signed"_s, u"contract"_s,
                                  u"several contracts were signed"_s, true, false},
                      SnippetCase{"ArabicWrittenAnotherWay", kFiller + u"وصلت رسالة من أحمد أمس"_s + kFiller,
                                  u"احمد"_s, u"رسالة من أحمد أمس"_s, true, true},
                      // A stem is met across the other script's words, and in a mixed query.
                      SnippetCase{"ArabicStemAfterEnglish", kFiller + u"وصل المعلمون صباحا"_s, u"معلم"_s,
                                  u"وصل المعلمون صباحا"_s, true, false},
                      SnippetCase{"EnglishStemAfterArabic",
                                  u"نص عربي طويل هنا "_s.repeated(20) + u"two contracts"_s,
                                  u"مدرسة contract"_s, u"two contracts"_s, true, false},
                      SnippetCase{"NoMatchGivesTheStart", u"First line here. "_s + kFiller, u"absent"_s,
                                  u"First line here."_s, false, true},
                      SnippetCase{"ShortBodyWhole", u"only this"_s, u"this"_s, u"only this"_s, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

TEST_P(Snippets, CutAroundTheFirstMatch)
{
    const SnippetCase& c = GetParam();
    const QString snippet = CutSnippet(c.body, QueryWords(c.query));
    EXPECT_TRUE(snippet.contains(c.contains)) << snippet.toStdString();
    EXPECT_EQ(snippet.startsWith(u"… "_s), c.leadingGap) << snippet.toStdString();
    EXPECT_EQ(snippet.endsWith(u" …"_s), c.trailingGap) << snippet.toStdString();
    EXPECT_LE(snippet.size(), kSnippetLength + 4);
    EXPECT_FALSE(snippet.contains(u'\n'));
}

TEST(SnippetCutter, OneCutterOverManyBodiesMatchesAsEachBodyAlone)
{
    // Thousands of distinct pieces, each met again in later bodies, so that what the cutter
    // remembers grows several times; each body's snippet must be the one a fresh cutter gives.
    const QList<TextQueryWord> words = QueryWords(u"contract معلم"_s);
    SnippetCutter shared(words);
    for (int doc = 0; doc < 400; ++doc) {
        QString body;
        for (int w = 0; w < 60; ++w)
            body += u"w%1x%2 "_s.arg(doc * 7 + w).arg(w % 3);
        switch (doc % 4) {
        case 0:
            body += u"the contracts were signed"_s;
            break;
        case 1:
            body += u"وصل المعلمون صباحا"_s;
            break;
        case 2: // a piece too long to be remembered, holding a word
            body += u"x"_s.repeated(80) + u"-contract-"_s + u"y"_s.repeated(10) + u" end"_s;
            break;
        default: // no match: the start of the body
            break;
        }
        const QString snippet = shared.cut(body);
        EXPECT_EQ(snippet, CutSnippet(body, words)) << doc;
        if (doc % 4 != 3)
            EXPECT_TRUE(snippet.startsWith(u"… "_s)) << doc << ' ' << snippet.toStdString();
        else
            EXPECT_FALSE(snippet.startsWith(u"… "_s)) << doc;
    }
}
