// Text conversions, string helpers and the clock of the window platform.
//
// These behave like the desktop platform the simulator was designed on:
// StrToInt / StrToFloat raise EConvertError on text that is not a number,
// FloatToStr writes the general format (15 significant digits of the value
// widened to long double, exponent only below 1e-5 or beyond 15 integer
// digits) with the current decimal separator.
#pragma once

#include <stdexcept>
#include <string>

namespace tess {

// Base of every error the platform reports with a message box.
class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& msg) : std::runtime_error(msg) {}
};

// Raised by the text-to-number conversions.
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

// Raised when a file cannot be opened, read or written.
class EFileError : public Exception {
 public:
  using Exception::Exception;
};

// The decimal separator used by FloatToStr and StrToFloat. It starts as the
// separator of the C locale's LC_NUMERIC ('.'); front ends call
// UseLocaleDecimalSeparator() at start-up, tests may force it.
char DecimalSeparator();
void SetDecimalSeparator(char sep);
void UseLocaleDecimalSeparator();

std::string IntToStr(long long value);
int StrToInt(const std::string& text);                 // 32-bit; EConvertError otherwise
// Both conversions work in long double on purpose (the same 80-bit format from
// GCC and Clang on x86-64): the digits written and read back are those of the
// widened value. Narrowing them to double changes the bytes of result files.
long double StrToFloat(const std::string& text);       // EConvertError otherwise
std::string FloatToStr(long double value);
inline std::string FloatToStr(double v) { return FloatToStr(static_cast<long double>(v)); }
inline std::string FloatToStr(float v) { return FloatToStr(static_cast<long double>(v)); }

// Replaces the first occurrence of from (or every one when all is true).
std::string StringReplace(const std::string& s, const std::string& from,
                          const std::string& to, bool all);

// Wall-clock date-time as days since 1899-12-30 (the platform's date-time).
using TDateTime = double;
TDateTime Now();
void DecodeDate(TDateTime t, unsigned short& year, unsigned short& month, unsigned short& day);
void DecodeTime(TDateTime t, unsigned short& hour, unsigned short& min, unsigned short& sec,
                unsigned short& msec);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec);

}  // namespace tess
