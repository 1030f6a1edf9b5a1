#pragma once
// The upper-case hexadecimal digits by value. Every hex writer (listings,
// the hex view, escaped bytes in the command line's output) takes its digits
// from here.

namespace korvane {

inline constexpr char kHexDigits[] = "0123456789ABCDEF";

}  // namespace korvane
