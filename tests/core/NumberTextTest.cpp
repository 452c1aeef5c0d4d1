/*
 * Tests the NumberText helpers and IsLeapYear, mostly by tables: reading decimal text with a comma
 * or a point, keeping out-of-range values finite, formatting by pattern under Czech and English
 * locales, and rounding ties to even. Each row streams its input on failure, so the broken case is
 * named.
 */
#include "core/NumberText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(DecimalTextToNumber, ReadsCommaOrPointAndSkipsBlanks) {
    // Reading stops at the first character that cannot continue the number. "-3,25x" gives -3.25,
    // "12.5.3" stops at its second point and gives 12.5, and "7E" drops an exponent with no
    // digits. A blank inside "1 000,5" is skipped, and text with no number, or no text at all,
    // reads as 0.
    const struct {
        const char* text;
        float value;
    } cases[] = {
        {"95,5", 95.5f},  {"95.5", 95.5f},    {"abc", 0.0f},       {"1 000,5", 1000.5f},
        {"", 0.0f},       {"-3,25x", -3.25f}, {" 140,5 ", 140.5f}, {"12.5.3", 12.5f},
        {"1E3", 1000.0f}, {"7E", 7.0f},       {"+4", 4.0f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(NumberText::DecimalTextToNumber(QString::fromUtf8(c.text)), c.value)
            << c.text;
}

// A number too large for a single (or even a double) reads as the largest finite value of its
// sign, one too small as 0: no reader hands inf or nan on.
TEST(DecimalTextToNumber, OutOfRangeNumbersStayFinite) {
    constexpr float maxSingle = std::numeric_limits<float>::max();
    constexpr double maxDouble = std::numeric_limits<double>::max();
    // The single column clamps at float's largest value while the double column still holds 1e39.
    // Only from 1e400 upward does the double clamp too. Underflow reads as 0 in both.
    const struct {
        const char* text;
        float single;
        double value; // DecimalTextToDouble
    } cases[] = {
        {"1e39", maxSingle, 1e39},
        {"-1E39", -maxSingle, -1e39},
        {"1e400", maxSingle, maxDouble},
        {"-2,5e99999999999999999999", -maxSingle, -maxDouble},
        {"1e-400", 0.0f, 0.0},
        {"0,0000000000000000000000000000000000000001e-300", 0.0f, 0.0},
        {"+1e309", maxSingle, maxDouble},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(NumberText::DecimalTextToNumber(text), c.single) << c.text;
        EXPECT_EQ(NumberText::DecimalTextToDouble(text), c.value) << c.text;
        // LeadingNumber is only required to stay finite here; its exact value is not fixed.
        EXPECT_TRUE(std::isfinite(NumberText::LeadingNumber(text))) << c.text;
    }
    // Four hundred nines exceed the double range and clamp to its maximum. A 7 after 400 zeros
    // underflows to 0.
    const QString digits = QString(400, u'9');
    EXPECT_EQ(NumberText::DecimalTextToDouble(digits), maxDouble);
    EXPECT_EQ(NumberText::DecimalTextToDouble(QStringLiteral("0.") + QString(400, u'0') + u'7'),
              0.0);
    // ToSingle maps NaN to 0 and negative infinity to the most negative finite single.
    EXPECT_EQ(NumberText::ToSingle(std::numeric_limits<double>::quiet_NaN()), 0.0f);
    EXPECT_EQ(NumberText::ToSingle(-std::numeric_limits<double>::infinity()), -maxSingle);
}

TEST(IsLeapYear, GregorianRule) {
    EXPECT_TRUE(IsLeapYear(2000));
    EXPECT_FALSE(IsLeapYear(1900));
    EXPECT_TRUE(IsLeapYear(2024));
    EXPECT_FALSE(IsLeapYear(2023));
}

// The two locales differ only in the decimal separator. Rounding is half up here: 2.5 under "#0"
// gives "3", unlike RoundHalfEven. The scientific pattern always writes a signed two-digit
// exponent, so 0.05 becomes 5.0E-02.
TEST(NumberFormat, PatternsUnderCzechAndEnglishLocales) {
    const QLocale cs(QLocale::Czech, QLocale::CzechRepublic);
    const QLocale en(QLocale::English, QLocale::UnitedStates);
    const struct {
        double value;
        const char* pattern;
        const char* czech;
        const char* english;
    } cases[] = {
        {94.996, "#0.00", "95,00", "95.00"},
        {0.0, "#0.00", "0,00", "0.00"},
        {-1.234, "#0.00", "-1,23", "-1.23"},
        {0.756, "#0.000", "0,756", "0.756"},
        {1.5, "#0.000", "1,500", "1.500"},
        {12.345, "#0.0", "12,3", "12.3"},
        {2.5, "#0", "3", "3"},
        {1234.0, "0.0E+00", "1,2E+03", "1.2E+03"},
        {0.0, "0.0E+00", "0,0E+00", "0.0E+00"},
        {0.05, "0.0E+00", "5,0E-02", "5.0E-02"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NumberText::Format(c.value, c.pattern, cs), QString::fromUtf8(c.czech))
            << c.value << " " << c.pattern;
        EXPECT_EQ(NumberText::Format(c.value, c.pattern, en), QString::fromUtf8(c.english))
            << c.value << " " << c.pattern;
    }
    // PlainDecimal writes no trailing zero decimals: 800.0f becomes "800". A float such as 0.1f
    // prints as "0.1", not its full binary expansion.
    EXPECT_EQ(NumberText::PlainDecimal(1.5f, cs), QStringLiteral("1,5"));
    EXPECT_EQ(NumberText::PlainDecimal(0.1f, en), QStringLiteral("0.1"));
    EXPECT_EQ(NumberText::PlainDecimal(800.0f, cs), QStringLiteral("800"));
}

TEST(RoundHalfEven, TiesGoToEven) {
    EXPECT_EQ(NumberText::RoundHalfEven(2.5), 2);
    EXPECT_EQ(NumberText::RoundHalfEven(3.5), 4);
    EXPECT_EQ(NumberText::RoundHalfEven(-2.5), -2);
    // A value beyond int's range saturates at 2147483647 rather than wrapping.
    EXPECT_EQ(NumberText::RoundHalfEven(1e12), 2147483647);
}
