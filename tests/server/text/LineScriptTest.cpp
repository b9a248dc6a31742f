#include "LineScript.h"
#include "PixPtr.h"

#include <gtest/gtest.h>

#include <leptonica/allheaders.h>

#include <QFont>
#include <QImage>
#include <QPainter>

#include <memory>

namespace {

// One line of text in black on white, grey as scanned.
PixPtr renderedLine(const QString& text, const QString& family, int pixelSize, bool rightToLeft)
{
    QImage image(2600, pixelSize * 3, QImage::Format_Grayscale8);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        QFont font(family);
        font.setPixelSize(pixelSize);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(image.rect().adjusted(20, 0, -20, 0),
                         Qt::AlignVCenter | (rightToLeft ? Qt::AlignRight : Qt::AlignLeft), text);
    }
    PixPtr grey(pixCreate(image.width(), image.height(), 8));
    for (int y = 0; y < image.height(); ++y) {
        const uchar* from = image.constScanLine(y);
        l_uint32* to = pixGetData(grey.get()) + y * pixGetWpl(grey.get());
        for (int x = 0; x < image.width(); ++x)
            SET_DATA_BYTE(to, x, from[x]);
    }
    return grey;
}

const QStringList kArabicLines = {
    QStringLiteral("بسم الله الرحمن الرحيم، تقرير الإدارة المالية عن العام الماضي"),
    QStringLiteral("وقد وافقت اللجنة على شراء أجهزة الحاسوب الجديدة للقسم"),
    QStringLiteral("في يوم من الأيام كان هناك رجل يعيش في قرية صغيرة قرب النهر"),
    QStringLiteral("تم توقيع العقد بين الطرفين في ١٥ مارس ٢٠٢٤ بحضور الشهود"),
    QStringLiteral("مُحَمَّدٌ رَسُولُ اللَّهِ وَالَّذِينَ مَعَهُ"),
};
const QStringList kLatinLines = {
    QStringLiteral("The quick brown fox jumps over the lazy dog near the river bank"),
    QStringLiteral("Minutes of the meeting held on 12 March 2024: budget, staff, premises."),
    QStringLiteral("INVOICE NUMBER 4471 - PAYMENT TERMS THIRTY DAYS FROM RECEIPT"),
    QStringLiteral("willingly mimicking the lilliputian illumination of lilies"),
    QStringLiteral("Reference: contract/2024/17 (signed), see clause 4.2; annex i, ii, iii"),
};
// Fonts with Arabic letters and Latin ones installed with the system; sizes of 6 to 19 point type
// at 300 dpi (25 to 80 pixels), the resolution lines are told apart at.
const QStringList kArabicFonts = {QStringLiteral("Noto Sans Arabic"), QStringLiteral("Noto Naskh Arabic"),
                                  QStringLiteral("Noto Kufi Arabic"), QStringLiteral("DejaVu Sans")};
const QStringList kLatinFonts = {QStringLiteral("DejaVu Sans"), QStringLiteral("DejaVu Serif"),
                                 QStringLiteral("Noto Sans"), QStringLiteral("Noto Serif"),
                                 QStringLiteral("DejaVu Sans Mono")};
const int kSizes[] = {25, 33, 40, 50, 80};

TEST(LineScript, TellsArabicAndLatinLinesApartInSeveralFontsAndSizes)
{
    // Thresholded as Tesseract gives a page, too.
    const PixPtr binary(
        pixThresholdToBinary(renderedLine(kArabicLines[1], kArabicFonts[0], 40, true).get(), 128));
    EXPECT_EQ(GuessLineScript(binary.get(), 0, 0, pixGetWidth(binary.get()), pixGetHeight(binary.get())),
              LineScript::Arabic);
    for (const bool arabic : {true, false}) {
        for (const QString& family : arabic ? kArabicFonts : kLatinFonts) {
            for (const int size : kSizes) {
                for (const QString& text : arabic ? kArabicLines : kLatinLines) {
                    const PixPtr line = renderedLine(text, family, size, arabic);
                    const LineScript told =
                        GuessLineScript(line.get(), 0, 0, pixGetWidth(line.get()), pixGetHeight(line.get()));
                    // Never the wrong script; from 8 point type on, always the right one (smaller
                    // lines of capitals alone may be too low to tell).
                    EXPECT_TRUE(told == (arabic ? LineScript::Arabic : LineScript::Latin) ||
                                (size < 33 && told == LineScript::Unknown))
                        << family.toStdString() << ' ' << size << "px: " << text.toStdString();
                }
            }
        }
    }
}

TEST(LineScript, SaysUnknownWhenTheLineHoldsTooLittle)
{
    const PixPtr two = renderedLine(QStringLiteral("OK"), QStringLiteral("DejaVu Sans"), 28, false);
    EXPECT_EQ(GuessLineScript(two.get(), 0, 0, pixGetWidth(two.get()), pixGetHeight(two.get())),
              LineScript::Unknown);
    // Too small to tell a dot from dust: 4 point type at 300 dpi.
    const PixPtr tiny = renderedLine(kArabicLines.front(), QStringLiteral("Noto Sans Arabic"), 16, true);
    EXPECT_EQ(GuessLineScript(tiny.get(), 0, 0, pixGetWidth(tiny.get()), pixGetHeight(tiny.get())),
              LineScript::Unknown);
    const PixPtr blank = renderedLine(QString(), QStringLiteral("DejaVu Sans"), 28, false);
    EXPECT_EQ(GuessLineScript(blank.get(), 0, 0, pixGetWidth(blank.get()), pixGetHeight(blank.get())),
              LineScript::Unknown);
    // Only the given part of the page is looked at: the Arabic line below this box is not.
    const PixPtr arabic = renderedLine(kArabicLines.front(), QStringLiteral("Noto Sans Arabic"), 28, true);
    EXPECT_EQ(GuessLineScript(arabic.get(), 0, 0, pixGetWidth(arabic.get()), 10), LineScript::Unknown);
}

} // namespace
