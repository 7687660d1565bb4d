// How a failure sweep judges a run cut by a fault: what a read failure at a
// given byte of the measurement file does to the run, and whether what was
// written is the report short of no more than the piece a failed write took;
// and a failure report with its address masked, to compare with an expected one.
// Shared by the sweep of the platform layer in-process and the sweep of the
// Windows executables under wine, so that both judge by the same rules.
#pragma once

#include <cstddef>
#include <string>

namespace sweep {

// Where a read of the measurement file that fails at byte `offset` leaves the
// run.  The failed read counts as the end of the data for the operation that
// asked for it, and the next read asks again.  At the start of an entry that
// operation is the end-of-file test, and the run ends with the code.  Inside
// an entry the entry becomes a bad one, and the run goes on: the report is
// that of a file in which the failure is a byte that spoils the entry's token
// (while the token is still being read), or a line end that cuts the line
// short (while the rest of the line is being skipped).
struct ReadFailureEffect {
    bool endsRun;
    std::string equivalentFile;
};

inline ReadFailureEffect readFailureAt(const std::string& data, std::size_t offset) {
    std::size_t position = 0;
    while (position < data.size()) {
        std::size_t entryStart = position;
        while (position < data.size() && static_cast<unsigned char>(data[position]) <= ' ') {
            ++position;
        }
        std::size_t tokenStart = position;
        while (position < data.size() && static_cast<unsigned char>(data[position]) > ' ' &&
               position - tokenStart < 64) {
            ++position;
        }
        std::size_t tokenEnd = position;
        std::size_t lineEnd = data.find('\n', tokenEnd);
        // An entry that runs into the end of the data asks for one more read.
        std::size_t entryEnd = lineEnd == std::string::npos ? data.size() + 1 : lineEnd + 1;
        position = entryEnd;
        if (offset == entryStart) {
            return {true, ""};
        }
        if (offset < entryEnd) {
            if (offset <= tokenEnd) {
                return {false, data.substr(0, offset) + "x" + data.substr(offset)};
            }
            return {false, data.substr(0, tokenStart) + "x" +
                               data.substr(tokenEnd, offset - tokenEnd) + "\n" +
                               data.substr(offset)};
        }
    }
    return {true, ""};  // the read that finds the end of the data, after the last entry
}

// `written` is the start of `report`, short of at most one piece within a
// line: the bytes of one output operation that were dropped, because
// standard output could not be opened for it, or because the block they were
// to follow failed to go out.
inline bool isReportShortOfOnePiece(const std::string& written, const std::string& report) {
    if (report.compare(0, written.size(), written) == 0) {
        return true;
    }
    for (std::size_t dropped = 1; dropped <= report.size(); ++dropped) {
        for (std::size_t at = 0; at <= written.size(); ++at) {
            if (written.compare(0, at, report, 0, at) != 0) {
                break;
            }
            std::size_t rest = written.size() - at;
            if (at + dropped + rest <= report.size() &&
                written.compare(at, rest, report, at + dropped, rest) == 0 &&
                report.find('\n', at) >= at + dropped) {
                return true;
            }
        }
    }
    return false;
}

// The failure report with its address digits as ########.
inline std::string masked(std::string err) {
    const std::string at = " at ";
    std::size_t position = err.find(at);
    if (position != std::string::npos && position + at.size() + 8 <= err.size()) {
        bool digits = true;
        for (std::size_t i = position + at.size(); i < position + at.size() + 8; ++i) {
            digits =
                digits && ((err[i] >= '0' && err[i] <= '9') || (err[i] >= 'A' && err[i] <= 'F'));
        }
        if (digits) {
            err.replace(position + at.size(), 8, "########");
        }
    }
    return err;
}

}  // namespace sweep
