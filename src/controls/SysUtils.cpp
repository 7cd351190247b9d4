/*
 * Converts between texts, numbers and calendar date-times. Both number parsers check the text
 * character by character and throw EConvertError on whatever they cannot consume. StrToFloat and
 * FloatToStr share the separator in g_sep, so a fraction written under one separator is refused
 * after a change to another. A date-time is a double whose floor is the day and whose remainder is
 * the time of day; the two civil-date functions are inverses and work in days from 1970, which
 * kEpochOffset shifts.
 */
#include "controls/SysUtils.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace tess {

namespace {
// Atomic, so one thread may set it while others convert.
std::atomic<char> g_sep{'.'};

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return s.substr(b, e - b);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Days from 1970-01-01 for a proleptic Gregorian date.
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
  // January and February count as the end of the previous year, which puts the leap day last and
  // keeps it out of the month formula.
  y -= m <= 2;
  // Subtracting 399 makes the division round down for negative years: year -1 falls in era -1 with
  // yoe 399.
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // The month index runs from March = 0, and (153 * index + 2) / 5 is the number of days before
  // that month. For 1899-12-30 the index is 9, 275 days come before December, and doy is 304.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

void CivilFromDays(long long z, int& y, unsigned& m, unsigned& d) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // The corrections take out the leap days before dividing by 365. Without them the last day of a
  // four-year cycle would slip into the next year: doe 1460 gives 1459 / 365 = 3, not 4.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long yy = static_cast<long long>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = static_cast<int>(yy + (m <= 2));
}

// 1899-12-30 is day 0 of the platform's date-time.
const long long kEpochOffset = DaysFromCivil(1899, 12, 30);
}  // namespace

char DecimalSeparator() { return g_sep.load(); }
void SetDecimalSeparator(char sep) { g_sep.store(sep); }

void UseLocaleDecimalSeparator() {
  std::setlocale(LC_NUMERIC, "");
  const std::lconv* lc = std::localeconv();
  // The character is copied before the next setlocale call, which may overwrite what lc points to.
  char sep = (lc && lc->decimal_point && lc->decimal_point[0]) ? lc->decimal_point[0] : '.';
  // Keep the C library itself on the C locale: only our conversions use the separator.
  std::setlocale(LC_NUMERIC, "C");
  SetDecimalSeparator(sep);
}

std::string IntToStr(long long value) { return std::to_string(value); }

int StrToInt(const std::string& text) {
  const std::string bad = "'" + text + "' is not a valid integer value";
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool neg = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    neg = text[i] == '-';
    ++i;
  }
  int base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  // Refuses an empty text and a sign or base prefix with no digits after it.
  if (i >= text.size()) throw EConvertError(bad);
  long long v = 0;
  for (; i < text.size(); ++i) {
    char c = text[i];
    int digit;
    if (IsDigit(c)) digit = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else throw EConvertError(bad);
    v = v * base + digit;
    // Checked after each digit, so v stays far below the long long limit however long the text is.
    if (v > 4294967295LL) throw EConvertError(bad);
  }
  if (base == 10) {
    // The negative range reaches one further: "-2147483648" passes and "2147483648" does not.
    if (neg ? v > 2147483648LL : v > 2147483647LL) throw EConvertError(bad);
    return static_cast<int>(neg ? -v : v);
  }
  // Hexadecimal texts wrap like a 32-bit register.
  unsigned int u = static_cast<unsigned int>(v);
  // "$FFFFFFFF" becomes -1.
  int r = static_cast<int>(u);
  return neg ? -r : r;
}

long double StrToFloat(const std::string& text) {
  const std::string bad = "'" + text + "' is not a valid floating point value";
  const std::string s = Trim(text);
  const char sep = DecimalSeparator();
  // Only text that fits the grammar below is copied, so forms strtold would take by itself, such
  // as "inf", "nan" or hexadecimal, are refused.
  std::string c;  // normalised copy for strtold in the C locale
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) c += s[i++];
  size_t digits = 0;
  while (i < s.size() && IsDigit(s[i])) { c += s[i++]; ++digits; }
  if (i < s.size() && s[i] == sep) {
    c += '.';
    ++i;
    while (i < s.size() && IsDigit(s[i])) { c += s[i++]; ++digits; }
  }
  // Digits on either side of the separator suffice: ".5" and "5." pass with '.' as separator, a
  // lone "." fails.
  if (digits == 0) throw EConvertError(bad);
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    c += 'e';
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) c += s[i++];
    size_t ed = 0;
    while (i < s.size() && IsDigit(s[i])) { c += s[i++]; ++ed; }
    if (ed == 0) throw EConvertError(bad);
  }
  if (i != s.size()) throw EConvertError(bad);
  errno = 0;
  long double v = std::strtold(c.c_str(), nullptr);
  // ERANGE is also set on underflow; only overflow to infinity is an error, and a tiny value is
  // returned as strtold gives it.
  if (errno == ERANGE && std::isinf(v)) throw EConvertError(bad);
  return v;
}

std::string FloatToStr(long double value) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  if (value == 0) return "0";
  std::string sign;
  if (value < 0) {
    sign = "-";
    value = -value;
  }
  char buf[64];
  // Rounding to 15 digits happens here, before the exponent is read, so a value that rounds up to
  // the next power of ten already has the right exponent.
  std::snprintf(buf, sizeof buf, "%.14Le", value);  // d.dddddddddddddde±x
  std::string s(buf);
  const size_t epos = s.find('e');
  int exp10 = std::atoi(s.c_str() + epos + 1);
  // Drops the point at index 1, leaving bare digits: 123.5 gives "1235" with exp10 2.
  std::string digits = s.substr(0, 1) + s.substr(2, epos - 2);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  const char sep = DecimalSeparator();
  std::string out;
  // With '.' as separator, 1e15 gives "1E15", 1200 pads "12" to "1200", 123.5 splits "1235" after
  // three digits, and 0.00001 (exp10 -5) gets four zeros after the point.
  if (exp10 < -5 || exp10 >= 15) {
    out = digits.substr(0, 1);
    if (digits.size() > 1) out += sep + digits.substr(1);
    out += 'E';
    if (exp10 < 0) out += '-';
    out += std::to_string(exp10 < 0 ? -exp10 : exp10);
  } else if (exp10 >= 0) {
    const size_t intLen = static_cast<size_t>(exp10) + 1;
    if (digits.size() <= intLen) {
      out = digits + std::string(intLen - digits.size(), '0');
    } else {
      out = digits.substr(0, intLen) + sep + digits.substr(intLen);
    }
  } else {
    out = std::string("0") + sep + std::string(static_cast<size_t>(-exp10 - 1), '0') + digits;
  }
  return sign + out;
}

std::string StringReplace(const std::string& s, const std::string& from, const std::string& to,
                          bool all) {
  // An empty pattern matches at every position without moving pos, so replacing all would never
  // end.
  if (from.empty()) return s;
  std::string out;
  size_t pos = 0;
  while (true) {
    size_t hit = s.find(from, pos);
    if (hit == std::string::npos) break;
    out.append(s, pos, hit - pos);
    out += to;
    // The search goes on after the match in the source text, so inserted text is not searched
    // again: "aaa" with "aa" replaced by "a" gives "aa".
    pos = hit + from.size();
    if (!all) break;
  }
  out.append(s, pos, std::string::npos);
  return out;
}

TDateTime Now() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t tt = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&tt, &local);
  const int ms = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
  return EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                        local.tm_min, local.tm_sec, ms);
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec) {
  const long long days = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) -
                         kEpochOffset;
  const double frac = (((hour * 60.0 + min) * 60.0 + sec) * 1000.0 + msec) / 86400000.0;
  return static_cast<double>(days) + frac;
}

void DecodeDate(TDateTime t, unsigned short& year, unsigned short& month, unsigned short& day) {
  // Floor, not truncation, keeps days before the epoch right: -0.25 is 18:00 on 1899-12-29, day
  // -1.
  const long long days = static_cast<long long>(std::floor(t));
  int y;
  unsigned m, d;
  CivilFromDays(days + kEpochOffset, y, m, d);
  year = static_cast<unsigned short>(y);
  month = static_cast<unsigned short>(m);
  day = static_cast<unsigned short>(d);
}

void DecodeTime(TDateTime t, unsigned short& hour, unsigned short& min, unsigned short& sec,
                unsigned short& msec) {
  double frac = t - std::floor(t);
  long long ms = std::llround(frac * 86400000.0);
  // Rounding can reach a full day just before midnight; the cap avoids hour 24, since DecodeDate
  // would still report the old day.
  if (ms >= 86400000) ms = 86399999;
  hour = static_cast<unsigned short>(ms / 3600000);
  min = static_cast<unsigned short>(ms / 60000 % 60);
  sec = static_cast<unsigned short>(ms / 1000 % 60);
  msec = static_cast<unsigned short>(ms % 1000);
}

}  // namespace tess
