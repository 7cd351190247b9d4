// Text conversions of the window platform.
#include <gtest/gtest.h>

#include "controls/SysUtils.h"

namespace tess {
namespace {

// Checks text, number and date conversions against exact expected results. The decimal separator
// is state that the conversions share, so the float tests set it through a scoped guard, which
// saves the old character before changing it and puts it back on exit, even when a failed
// assertion returns early. Nested guards unwind in reverse order, so each one restores what it
// found.
class SeparatorGuard {
 public:
  explicit SeparatorGuard(char sep) : old_(DecimalSeparator()) { SetDecimalSeparator(sep); }
  ~SeparatorGuard() { SetDecimalSeparator(old_); }

 private:
  char old_;
};

struct FloatCase {
  long double value;
  const char* point;
  const char* comma;
};

TEST(FloatToStr, GeneralFormatWithBothSeparators) {
  // Fifteen significant digits are expected: 0.1f widens to 0.10000000149011612 and prints as
  // 0.100000001490116. Small and large values change to an exponent: 0.00005 stays fixed, but
  // 0.000001 gives 1E-6.
  const FloatCase cases[] = {
      {static_cast<long double>(0.1f), "0.100000001490116", "0,100000001490116"},
      {5.5L, "5.5", "5,5"},
      {-1.0L, "-1", "-1"},
      {108.0L / 1.0L, "108", "108"},
      {0.00005L, "0.00005", "0,00005"},
      {0.000001L, "1E-6", "1E-6"},
      {1e16L, "1E16", "1E16"},
      {1.5e20L, "1.5E20", "1,5E20"},
      {123456789012345.0L, "123456789012345", "123456789012345"},
      {0.0L, "0", "0"},
      {static_cast<long double>(11.0f), "11", "11"},
      {static_cast<long double>(72.45f), "72.4499969482422", "72,4499969482422"},
      {-0.25L, "-0.25", "-0,25"},
      {2.0L / 3.0L, "0.666666666666667", "0,666666666666667"},
  };
  for (const auto& c : cases) {
    {
      SeparatorGuard g('.');
      EXPECT_EQ(FloatToStr(c.value), c.point) << static_cast<double>(c.value);
    }
    {
      SeparatorGuard g(',');
      EXPECT_EQ(FloatToStr(c.value), c.comma) << static_cast<double>(c.value);
    }
  }
}

TEST(StrToFloat, AcceptsOnlyTheCurrentSeparator) {
  SeparatorGuard g('.');
  EXPECT_EQ(StrToFloat("5.5"), 5.5L);
  EXPECT_EQ(StrToFloat(" -1 "), -1.0L);
  EXPECT_EQ(StrToFloat("1E3"), 1000.0L);
  EXPECT_EQ(StrToFloat("3."), 3.0L);
  for (const char* bad : {"5,5", "", "abc", "1.2.3", "E5", "1e", "--1", "0x10"})
    EXPECT_THROW(StrToFloat(bad), EConvertError) << bad;
  // EXPECT_THROW checks only the exception type, so the message needs its own try block; FAIL ends
  // the test if nothing is thrown.
  try {
    StrToFloat("0,5");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'0,5' is not a valid floating point value");
  }
  SeparatorGuard c(',');
  EXPECT_EQ(StrToFloat("0,5"), 0.5L);
  EXPECT_THROW(StrToFloat("0.5"), EConvertError);
}

TEST(StrToInt, DecimalAndErrors) {
  // The lowest int is written as a subtraction because 2147483648 alone exceeds int. A leading $
  // marks hexadecimal, so $10 is 16.
  const std::pair<const char*, int> ok[] = {{"12", 12}, {"01", 1}, {"-7", -7}, {"+3", 3},
                                            {"  42", 42}, {"2147483647", 2147483647},
                                            {"-2147483648", -2147483647 - 1}, {"$10", 16}};
  for (const auto& [text, value] : ok) EXPECT_EQ(StrToInt(text), value) << text;
  // Leading spaces pass above, but a trailing one is an error here, unlike in StrToFloat.
  for (const char* bad : {"", " ", "12 ", "1.0", "abc", "2147483648", "-", "9999999999999"})
    EXPECT_THROW(StrToInt(bad), EConvertError) << bad;
  try {
    StrToInt("");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'' is not a valid integer value");
  }
}

TEST(StringReplace, FirstOrAll) {
  EXPECT_EQ(StringReplace("1,5 2,5 ", ",", ".", true), "1.5 2.5 ");
  EXPECT_EQ(StringReplace("1,5 2,5 ", ",", ".", false), "1.5 2,5 ");
  EXPECT_EQ(StringReplace("abc", "", ".", true), "abc");
}

TEST(DateTime, EncodeDecodeRoundTrip) {
  const TDateTime t = EncodeDateTime(2024, 2, 29, 13, 45, 12, 340);
  unsigned short y, m, d, h, mi, s, ms;
  DecodeDate(t, y, m, d);
  DecodeTime(t, h, mi, s, ms);
  EXPECT_EQ(y, 2024);
  EXPECT_EQ(m, 2);
  EXPECT_EQ(d, 29);
  EXPECT_EQ(h, 13);
  EXPECT_EQ(mi, 45);
  EXPECT_EQ(s, 12);
  EXPECT_EQ(ms, 340);
  // Day zero of the date count is midnight on 30 December 1899.
  EXPECT_DOUBLE_EQ(EncodeDateTime(1899, 12, 30, 0, 0, 0, 0), 0.0);
  EXPECT_GT(Now(), EncodeDateTime(2020, 1, 1, 0, 0, 0, 0));
}

}  // namespace
}  // namespace tess
