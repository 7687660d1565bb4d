#include "platform/posix_errors.h"
#include "platform/platform.h"

#include <cerrno>
#include <iterator>

namespace soucet::platform {

namespace {

struct ErrnoCode {
    int errnoValue;
    std::int32_t code;
};

// Every error that opening, reading, writing, closing or asking the type of a
// file can give, with the code the same cause has on Windows.  Where the
// program's own message table names the cause (a full disk), that code is
// used, so that the user reads the message.  Codes the program gives a meaning
// of its own (100 to 106) are never the result of a different cause.
constexpr ErrnoCode errnoCodes[] = {
    {ENOENT, error::fileNotFound},
    {ENOTDIR, error::pathNotFound},
    {ENAMETOOLONG, 206},  // the file name is too long
    {ELOOP, 1921},        // the name cannot be resolved (too many links)
    {EMFILE, error::tooManyOpenFiles},
    {ENFILE, error::tooManyOpenFiles},
    {EACCES, error::accessDenied},
    {EPERM, error::accessDenied},
    {EISDIR, error::accessDenied},  // what opening a directory gives on Windows
    {EROFS, 19},                    // the medium is write-protected
    {ETXTBSY, 32},                  // in use by another process
    {EBUSY, 170},                   // the resource is in use
    {EEXIST, 80},                   // the file exists
    {EBADF, 6},                     // the handle is not valid (also: not open in that direction)
    {ESTALE, 6},
    {EINVAL, 87},     // a parameter is not valid
    {EFAULT, 998},    // invalid access to a memory location
    {ENOMEM, 8},      // not enough memory
    {ENOBUFS, 1450},  // not enough system resources
    {ENOSPC, error::diskFull},
    {EDQUOT, error::diskFull},
    {EFBIG, 223},  // the file is too large
    {EOVERFLOW, 223},
    {EIO, error::readFault},
    {EPIPE, error::pipeClosing},
    {EAGAIN, error::pipeClosing},  // a non-waiting pipe with no data: "no data"
    {EINTR, 995},                  // the operation was aborted
    {ENXIO, 20},                   // the device cannot be found
    {ENODEV, 20},
    {EOPNOTSUPP, 50},  // not supported
    // Connections (a socket as a standard stream): the Windows sockets codes.
    {EDESTADDRREQ, 10039},
    {EMSGSIZE, 10040},
    {ENETDOWN, 10050},
    {ENETUNREACH, 10051},
    {ENETRESET, 10052},
    {ECONNABORTED, 10053},
    {ECONNRESET, 10054},  // the peer reset the connection
    {ENOTCONN, 10057},    // the connection is not (or no longer) there
    {ESHUTDOWN, 10058},
    {ETIMEDOUT, 10060},
    {ECONNREFUSED, 10061},
    {EHOSTDOWN, 10064},
    {EHOSTUNREACH, 10065},
};

}  // namespace

std::int32_t codeFromErrno(int errnoValue) {
    for (const auto& entry : errnoCodes) {
        if (entry.errnoValue == errnoValue) {
            return entry.code;
        }
    }
    // Nothing above: a failure of the device or the system in general.
    return error::readFault;
}

}  // namespace soucet::platform
