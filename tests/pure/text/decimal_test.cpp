#include "text/decimal.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>

namespace vexmorine {
namespace {

// The expected values are written in hexadecimal: exactly the double meant.
TEST(ParseDecimal, ReadsDecimalsCorrectlyRounded) {
  struct Case {
    std::string_view text;
    double value;
  };
  const Case cases[] = {
      // The forms a number takes.
      {"0", 0.0},
      {"7", 7.0},
      {"-7", -7.0},
      {"+7", 7.0},
      {"007", 7.0},
      {"5.", 5.0},
      {".5", 0.5},
      {"+.5", 0.5},
      {"-0.25", -0.25},
      {"1e5", 100000.0},
      {"1E5", 100000.0},
      {"1e+5", 100000.0},
      {"25e-1", 2.5},
      {".5e1", 5.0},
      {"0e99999999999999999999", 0.0},
      // Decimals that round: to nearest, ties to even.
      {"0.1", 0x1.999999999999ap-4},
      {"0.30000000000000004", 0x1.3333333333334p-2},
      {"123456789012345678901234567890", 0x1.8ee90ff6c373ep+96},
      {"9007199254740993", 0x1p+53},                                     // halfway: down to the even neighbour
      {"9007199254740995", 0x1.0000000000002p+53},                       // halfway: up to the even neighbour
      {"1.00000000000000011102230246251565404236316680908203125", 1.0},  // 1 + 2^-53, halfway
      {"1.000000000000000111022302462515654042363166809082031250000000001", 0x1.0000000000001p+0},
      // Around the smallest normal double.
      {"2.2250738585072011e-308", 0x0.fffffffffffffp-1022},
      {"2.2250738585072012e-308", 0x1p-1022},
      // Subnormals, and values that round to zero: numbers, with their sign.
      {"4.9e-324", 0x0.0000000000001p-1022},
      {"2.4703282292062328e-324", 0x0.0000000000001p-1022},  // just above half the smallest
      {"2.4703282292062327e-324", 0.0},                      // just below it
      {"1e-320", 0x0.00000000007e8p-1022},
      {"1e-400", 0.0},
      {"1e-99999999999999999999", 0.0},
      // The largest double, and a decimal that still rounds down to it.
      {"1.7976931348623157e308", DBL_MAX},
      {"1.7976931348623158e308", DBL_MAX},
  };
  for (const Case& c : cases) {
    const std::optional<double> value = parse_decimal(c.text);
    ASSERT_TRUE(value.has_value()) << c.text;
    EXPECT_EQ(*value, c.value) << c.text;
    EXPECT_EQ(std::signbit(*value), std::signbit(c.value)) << c.text;
  }
  // Zero keeps its sign too.
  for (const std::string_view text : {"-0", "-0.0", "-1e-400"}) {
    const std::optional<double> value = parse_decimal(text);
    ASSERT_TRUE(value.has_value()) << text;
    EXPECT_EQ(*value, 0.0) << text;
    EXPECT_TRUE(std::signbit(*value)) << text;
  }
}

TEST(ParseDecimal, RefusesAnythingElse) {
  const std::string huge = "1" + std::string(400, '0');
  const std::string_view cases[] = {// Not a number at all, or not all of it.
                                    "", "+", "-", ".", "-.", "e5", ".e5", "1e", "1e+", "1e-", "++1", "+-1", "--1",
                                    "1e+-5", "1.5.2", "1e5.5", "1e5e5", "1_000", "1,5", "0.5abc",
                                    std::string_view("1\0", 2),
                                    // White space, which strtod would skip or stop at.
                                    " 1", "1 ", "\t1", "1\n",
                                    // Forms strtod reads that are not decimals.
                                    "0x10", "0x1p3", "inf", "-inf", "infinity", "nan", "NAN(1)",
                                    // A digit of another script.
                                    "\xd9\xa1",
                                    // Too large for a double.
                                    "1e309", "-1e309", "1.7976931348623159e308", "1e99999999999999999999", huge};
  for (const std::string_view text : cases) {
    EXPECT_FALSE(parse_decimal(text).has_value()) << "'" << text << "'";
  }
}

// A text longer than any buffer of a fixed size, and past the point where
// strtod changes its way of reading.
TEST(ParseDecimal, ReadsLongTexts) {
  EXPECT_EQ(parse_decimal("0." + std::string(5000, '0') + "1"), 0.0);
  EXPECT_EQ(parse_decimal(std::string(5000, '0') + "1.5"), 1.5);
  EXPECT_EQ(parse_decimal("1." + std::string(5000, '0') + "1"), 1.0);
}

TEST(ParseDecimal, LeavesErrnoAlone) {
  errno = 0;
  EXPECT_EQ(parse_decimal("1e-400"), 0.0);
  EXPECT_EQ(parse_decimal("1e999"), std::nullopt);
  EXPECT_EQ(errno, 0);
}

}  // namespace
}  // namespace vexmorine
