#pragma once
// Reading numbers that arrive as text, and the file-name rules of the Open
// command. Numbers always use a full stop as the decimal point, whatever the
// user's locale.

#include <velmora/flash/Exception.h>

#include <QString>
#include <QStringView>

#include <optional>

namespace velmora::ui {

// A text that does not read as a number.
class EConvertError : public flash::Exception {
public:
    using Exception::Exception;
};

// Decimal text: blanks, an optional sign, digits with an optional fraction
// after a full stop, an optional exponent (E or e, an optional sign, digits),
// blanks. Nothing when the text is anything else or too large for a double.
std::optional<double> TextToFloat(QStringView text);

// TextToFloat, raising EConvertError "'<text>' is not a valid floating point
// value" when the text does not read.
double StrToFloat(const QString& text);

// The nearest integer, a half going to the even neighbour (2.5 -> 2,
// 3.5 -> 4), limited to the 32-bit range.
int RoundHalfEven(double value);

// The largest integer not above `value`, limited to the 32-bit range.
int FloorToInt(double value);

// The extension of a file name: from its last full stop to the end, the full
// stop included, when no path separator follows that full stop; otherwise
// empty.
QString ExtractFileExt(const QString& fileName);

// Folds only the letters A to Z to lower case.
QString LowerAscii(QString text);

}
