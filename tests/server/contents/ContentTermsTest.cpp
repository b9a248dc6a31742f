// How texts become index terms and queries become words, and where snippets are cut.
#include "ContentTerms.h"
#include "TextNormaliser.h"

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

TEST(SnippetCutter, FindsEveryWordThroughItsStem)
{
    // The cutter passes over pieces whose letters cannot give a query word or its stem. Words built
    // from the affixes both stemmers strip or rewrite, each asked for through its stem alone, must
    // all be found.
    const QStringList arabicPrefixes{u""_s,   u"و"_s,   u"ف"_s,   u"ب"_s,   u"ك"_s,   u"ل"_s,
                                     u"ال"_s, u"وال"_s, u"بال"_s, u"كال"_s, u"فال"_s, u"لل"_s,
                                     u"سي"_s, u"ست"_s,  u"سن"_s,  u"سا"_s,  u"ي"_s,   u"ت"_s,
                                     u"ن"_s,  u"يست"_s, u"نست"_s, u"تست"_s, u"است"_s, u"اا"_s};
    const QStringList arabicSuffixes{
        u""_s,  u"ه"_s,  u"ها"_s, u"هم"_s, u"هن"_s,  u"هما"_s, u"كم"_s, u"كما"_s, u"كن"_s, u"نا"_s,
        u"ي"_s, u"ك"_s,  u"ات"_s, u"ان"_s, u"ون"_s,  u"ين"_s,  u"يه"_s, u"ت"_s,   u"ة"_s,  u"ا"_s,
        u"و"_s, u"وا"_s, u"تم"_s, u"تن"_s, u"تما"_s, u"ني"_s,  u"ى"_s,  u"اء"_s,  u"ئ"_s,  u"ؤ"_s};
    const QStringList arabicCores{u"كتب"_s, u"درس"_s, u"علم"_s, u"سال"_s,
                                  u"قرا"_s, u"مشي"_s, u"ءمن"_s, u"خدم"_s};
    const QStringList englishCores{u"happ"_s, u"gener"_s, u"nation"_s, u"hop"_s,
                                   u"run"_s,  u"luxur"_s, u"sens"_s};
    const QStringList englishSuffixes{
        u""_s,      u"s"_s,       u"es"_s,      u"ies"_s,     u"ied"_s,     u"ing"_s,    u"ingly"_s,
        u"ed"_s,    u"edly"_s,    u"ly"_s,      u"y"_s,       u"ational"_s, u"tional"_s, u"ization"_s,
        u"ation"_s, u"ator"_s,    u"alism"_s,   u"aliti"_s,   u"iviti"_s,   u"biliti"_s, u"bli"_s,
        u"abli"_s,  u"fulness"_s, u"ousness"_s, u"iveness"_s, u"enci"_s,    u"anci"_s,   u"izer"_s,
        u"logi"_s,  u"li"_s,      u"ment"_s,    u"able"_s,    u"iated"_s,   u"at"_s,     u"bl"_s,
        u"iz"_s,    u"eedly"_s,   u"icate"_s,   u"ative"_s,   u"alize"_s};
    QStringList words{u"skis"_s,   u"skies"_s, u"dying"_s, u"lying"_s, u"tying"_s,  u"idly"_s,
                      u"gently"_s, u"ugly"_s,  u"early"_s, u"only"_s,  u"singly"_s, u"news"_s};
    for (const QString& core : arabicCores) {
        for (const QString& prefix : arabicPrefixes) {
            for (const QString& suffix : arabicSuffixes)
                words.append(prefix + core + suffix);
        }
    }
    for (const QString& core : englishCores) {
        for (const QString& suffix : englishSuffixes)
            words.append(core + suffix);
    }
    const QString filler = u"lorem ipsum dolor sit amet "_s.repeated(4);
    for (const QString& written : words) {
        for (const QString& word : NormaliseWords(written)) {
            const QString stem = StemWord(word);
            ASSERT_FALSE(stem.isEmpty()) << word.toStdString();
            // Asked for through the stem only: a word that is not in the text.
            const QString snippet = CutSnippet(filler + written, {{u"zzzz"_s, stem}});
            EXPECT_TRUE(snippet.startsWith(u"… "_s))
                << written.toStdString() << " stem " << stem.toStdString() << ": " << snippet.toStdString();
        }
    }
}
