// Measurement files and the report each must give: the same table serves the
// in-process runs and the runs of the built program.
#pragma once

#include <string>
#include <vector>

namespace soucet::test {

struct ReportCase {
    const char* name;
    std::string data;  // the measurement file
    std::string out;   // standard output, exactly
    int exitCode;
    const char* failure;  // the failure's class, or empty for none
    const char* message;  // its message line, without the full stop
};

inline const std::vector<ReportCase>& reportCases() {
    static const std::vector<ReportCase> cases = {
        {"typical", "12.5\r\n7.25\r\nabc\r\n3\r\n-1.75\r\n",
         "   12.50\r\n    7.25\r\n    0.00 --- Chybny udaj na radce 3\r\n    3.00\r\n   -1.75\r\n"
         "----------\r\n   21.00\r\n",
         0, "", ""},
        // Entries count lines holding a value, not physical lines.
        {"empty lines", "1.5\r\n\r\n2.5\r\nx7\r\n\r\n",
         "    1.50\r\n    2.50\r\n    0.00 --- Chybny udaj na radce 3\r\n    0.00\r\n"
         "----------\r\n    4.00\r\n",
         0, "", ""},
        {"empty file", "", "----------\r\n    0.00\r\n", 0, "", ""},
        {"rest of line ignored", "5 abc\r\n5abc\r\n1,5\r\n",
         "    5.00\r\n    0.00 --- Chybny udaj na radce 2\r\n"
         "    0.00 --- Chybny udaj na radce 3\r\n----------\r\n    5.00\r\n",
         0, "", ""},
        {"wide value", "123456.5\r\n", "123456.50\r\n----------\r\n123456.50\r\n", 0, "", ""},
        {"below the double range", "1e-400\r\n", "    0.00\r\n----------\r\n    0.00\r\n", 0, "",
         ""},
        {"infinity", "1e5120\r\n1\r\n", "    +Inf\r\n    1.00\r\n----------\r\n    +Inf\r\n", 0, "",
         ""},
        {"LF line ends, Ctrl-Z",
         "1\n2\n\x1a"
         "3\n",
         "    1.00\r\n    2.00\r\n----------\r\n    3.00\r\n", 0, "", ""},
        {"byte-order mark",
         "\xef\xbb\xbf"
         "1\r\n2\r\n",
         "    0.00 --- Chybny udaj na radce 1\r\n    2.00\r\n----------\r\n    2.00\r\n", 0, "",
         ""},
        // The total is added in 80 bits and then stored: 2^53 + (1 + 2^-52)
        // is 2^53 + 1 there, a tie that stores as 2^53.  With a 53-bit
        // significand, or added directly in doubles, it would be 2^53 + 2.
        {"two-step total", "9007199254740992\r\n1.0000000000000002\r\n",
         "9007199254740992.00\r\n    1.00\r\n----------\r\n9007199254740992.00\r\n", 0, "", ""},
        {"overflowing value", "1\r\n2\r\n1e400\r\n", "    1.00\r\n    2.00\r\n", 1, "EOverflow",
         "Floating point overflow"},
        // The largest double is stored from values up to 2^1024 - 2^970.
        {"value just below the overflow limit", "1.7976931348623158e308\r\n",
         " 1.8E+0308\r\n----------\r\n 1.8E+0308\r\n", 0, "", ""},
        {"value just beyond the largest double", "1.7976931348623159e308\r\n", "", 1, "EOverflow",
         "Floating point overflow"},
        {"overflowing total", "1e308\r\n1e308\r\n", " 1.0E+0308\r\n 1.0E+0308\r\n", 1, "EOverflow",
         "Floating point overflow"},
        {"opposite infinities", "1e9999\r\n-1e9999\r\n", "    +Inf\r\n    -Inf\r\n", 1,
         "EInvalidOp", "Invalid floating point operation"},
        {"scaling overflow", "7\r\n2e4932\r\n", "    7.00\r\n", 1, "EOverflow",
         "Floating point overflow"},
    };
    return cases;
}

}  // namespace soucet::test
