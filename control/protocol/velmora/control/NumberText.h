#pragma once
// Numbers as the control writes them into its notifications: decimal, a full
// stop as the decimal point whatever the process locale, no exponent.

#include <string>

namespace velmora::control {

// Seconds with at most three decimals, trailing zeros dropped but one digit
// kept after the point: 0 -> "0.0", 12.5 -> "12.5", 3.14159 -> "3.142".
// A value that is not finite gives "0.0".
std::string formatSeconds(double seconds);

}
