/*
 * Checks the word normaliser and stemmer with gtest parameter tables, where each row gives a text
 * and the words or stems it must yield. The parameterised tests pass each row through
 * NormaliseWords, through FoldText then NormaliseWords, and through NormaliseWords then StemWord.
 * A threaded test compares StemWord results from four concurrent threads with results computed on
 * one thread first. An exhaustive test puts every Basic Multilingual Plane character into a fixed
 * sentence and requires the same words whether or not a trailing ligature word is added.
 */
#include "TextNormaliser.h"
#include "TextFold.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <thread>
#include <vector>

namespace {

// Turns a row's UTF-16 literals into a QStringList so expectations compare with one EXPECT_EQ; an
// empty vector gives an empty list, which the NoWords and Empty rows rely on.
QStringList listOf(const std::vector<const char16_t*>& texts)
{
    QStringList list;
    for (const char16_t* text : texts)
        list.append(QString::fromUtf16(text));
    return list;
}

struct WordsCase
{
    const char* name;
    const char16_t* text;
    std::vector<const char16_t*> words;
};

// gtest finds this overload by argument lookup when it prints a failing parameter; printing only
// the name keeps raw UTF-16 text out of the failure message.
void PrintTo(const WordsCase& c, std::ostream* os)
{
    *os << c.name;
}

class NormaliseWordsTest : public testing::TestWithParam<WordsCase>
{
};

TEST_P(NormaliseWordsTest, GivesTheWords)
{
    const QString text = QString::fromUtf16(GetParam().text);
    const QStringList expected = listOf(GetParam().words);
    EXPECT_EQ(NormaliseWords(text), expected);
    // The words never contradict the archive's folding of names: a folded text has the same words.
    EXPECT_EQ(NormaliseWords(FoldText(text)), expected);
}

// Each row's name becomes the test name's suffix through the lambda below, so names must stay
// unique and contain only letters, digits or underscores, as gtest requires.
const WordsCase kWordsCases[] = {
    {"HamzaOnAlef", u"أحمد إبراهيم آمال", {u"احمد", u"ابراهيم", u"امال"}},
    {"AlefWasla", u"ٱلله", {u"الله"}},
    {"HamzaOnWawAndYeh", u"مسؤول رئيس", {u"مسوول", u"رييس"}},
    {"TaMarbuta", u"مدرسة المدرسه", {u"مدرسه", u"المدرسه"}},
    {"AlefMaqsura", u"مستشفى على", {u"مستشفي", u"علي"}},
    {"PersianYehAndKeheh", u"کتابی", {u"كتابي"}},
    {"Harakat", u"كَتَبَ مُحَمَّدٌ", {u"كتب", u"محمد"}},
    {"SuperscriptAlef", u"هٰذا", {u"هذا"}},
    {"QuranicMarks", u"الرَّحِيمِۖ", {u"الرحيم"}},
    {"Tatweel", u"كـــتـاب", {u"كتاب"}},
    {"PresentationForms", u"ﺍﻟﻜﺘﺎﺏ ﻻ", {u"الكتاب", u"لا"}},
    {"PresentationFormWithHamza", u"ﺃﺣﻤﺪ", {u"احمد"}},
    {"LatinLigatureAndFullWidth", u"ﬁle ＡＢＣ", {u"file", u"abc"}},
    {"ArabicIndicDigits", u"رقم ٢٠٢٤", {u"رقم", u"2024"}},
    {"EasternArabicIndicDigits", u"۱۲۳۴۵", {u"12345"}},
    {"DigitsInsideAWord", u"تقرير2024 covid19", {u"تقرير2024", u"covid19"}},
    {"MarksInsideAWord", u"الو\u200Fثيقة do\u200Ecu\u061Cment", {u"الوثيقه", u"document"}},
    {"EmbeddingsAndIsolates",
     u"\u202Bنص\u202C \u2068report\u2069 \u2067a\u2066b\u2069",
     {u"نص", u"report", u"ab"}},
    {"JoinersAndSoftHyphen", u"می\u200Cخواهم hy\u00ADphen", {u"ميخواهم", u"hyphen"}},
    {"WawBeforeArticle", u"والكتاب", {u"الكتاب"}},
    {"FehBeforeArticle", u"فالمدرسة", {u"المدرسه"}},
    {"WawBeforeArticleWithHamza", u"والأمم", {u"الامم"}},
    {"WawOfTheWordItself", u"والد والي والده", {u"والد", u"والي", u"والده"}},
    {"WawWithoutArticle", u"وكتاب", {u"وكتاب"}},
    {"ArticleInsideAWord", u"الوالي", {u"الوالي"}},
    {"EnglishCase", u"Hello WORLD ÉCOLE Straße", {u"hello", u"world", u"ecole", u"straße"}},
    {"Punctuation",
     u"e-mail, don't (x_y) a.b؛ج،د؟",
     {u"e", u"mail", u"don", u"t", u"x", u"y", u"a", u"b", u"ج", u"د"}},
    {"MixedScripts", u"Report التقرير 2024", {u"report", u"التقرير", u"2024"}},
    {"OtherScripts", u"Ελληνικά 日本語", {u"ελληνικα", u"日本語"}},
    {"NoWords", u" \t\n\f—…!", {}},
    {"Empty", u"", {}},
};

INSTANTIATE_TEST_SUITE_P(Rules, NormaliseWordsTest, testing::ValuesIn(kWordsCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct StemCase
{
    const char* name;
    const char16_t* text;
    std::vector<const char16_t*> stems;
};

void PrintTo(const StemCase& c, std::ostream* os)
{
    *os << c.name;
}

class StemWordTest : public testing::TestWithParam<StemCase>
{
};

// Stems the normalised words rather than the raw text, so each stem row also depends on
// normalisation; for example, "Documents" is lowered to "documents" before it is stemmed to
// "document".
QStringList stemsOf(const QString& text)
{
    QStringList stems;
    for (const QString& word : NormaliseWords(text))
        stems.append(StemWord(word));
    return stems;
}

TEST_P(StemWordTest, GivesTheStems)
{
    EXPECT_EQ(stemsOf(QString::fromUtf16(GetParam().text)), listOf(GetParam().stems));
}

const StemCase kStemCases[] = {
    {"EnglishPlurals", u"Documents archives", {u"document", u"archiv"}},
    {"EnglishVerbs", u"Running searched", {u"run", u"search"}},
    {"ArabicArticleAndPlural", u"الوثائق", {u"وثايق"}},
    {"ArabicSoundPlural", u"المعلمون المعلمين", {u"معلم", u"معلم"}},
    {"ArabicWithConjunction", u"والكتاب الكتاب", {u"كتاب", u"كتاب"}},
    {"DigitsUnchanged", u"2024", {u"2024"}},
    {"OtherScriptUnchanged", u"Ελληνικά", {u"ελληνικα"}},
    {"MixedScriptWordUnchanged", u"abcعربي", {u"abcعربي"}},
};

INSTANTIATE_TEST_SUITE_P(Snowball, StemWordTest, testing::ValuesIn(kStemCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Snowball stemmers keep state between calls; threads stemming at once must not see each other's.
TEST(StemWordThreads, ThreadsStemAtOnce)
{
    // The words are normalised once, and the expected stems are computed on this thread before any
    // other thread starts, so they serve as the single-threaded reference.
    const QStringList words =
        NormaliseWords(QStringView(u"الوثائق المعلمون documents running archives والكتاب"));
    QStringList expected;
    for (const QString& word : words)
        expected.append(StemWord(word));

    std::vector<std::thread> threads;
    // Each thread counts only into its own element, so the counters never race; comparing the
    // whole vector shows which thread saw a wrong stem.
    std::vector<int> mismatches(4, 0);
    for (int t = 0; t < 4; ++t) {
        // t is captured by value because the loop variable changes; the other captures stay valid
        // because every thread is joined before this test returns.
        threads.emplace_back([&, t] {
            // Each thread makes 2000 rounds × 6 words = 12000 calls, 48000 in all, so that calls
            // from different threads interleave.
            for (int round = 0; round < 2000; ++round) {
                for (qsizetype i = 0; i < words.size(); ++i) {
                    if (StemWord(words[i]) != expected[i])
                        ++mismatches[t];
                }
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

} // namespace

TEST(NormaliseWords, EveryCharacterGivesTheSameWordsBesideAnyOther)
{
    using namespace Qt::Literals::StringLiterals;
    // Text of the most common characters takes a shorter way through the rules than the rest. A
    // word of a character outside them ("ﬁ") sends the whole text the long way: with or without
    // it, each character of the plane, between Latin and between Arabic letters, alone and before
    // a conjunction on an article, must give the same words.
    const QString longWay = u" \uFB01"_s;
    // Covers U+0001 to U+FFFF; lone surrogate halves are skipped because a single one is not a
    // character.
    for (char32_t u = 1; u <= 0xFFFF; ++u) {
        if (QChar::isSurrogate(u))
            continue;
        const QString c = QString(QChar(char16_t(u)));
        // The character appears between Latin letters, inside an Arabic word, as a word of its
        // own, before a conjunction on an article, and before a second such word.
        const QString text = u"a"_s + c + u"b كت"_s + c + u"ب "_s + c + u" والكتاب "_s + c + u"فالمدرسة"_s;
        // The ligature word must come out last as "fi"; takeLast removes it, leaving the words the
        // text alone has to give.
        QStringList expected = NormaliseWords(text + longWay);
        ASSERT_EQ(expected.takeLast(), u"fi"_s);
        // ASSERT stops at the first differing character, and the hex code point names it in the
        // failure message.
        ASSERT_EQ(NormaliseWords(text), expected) << "U+" << std::hex << quint32(u);
    }
}
