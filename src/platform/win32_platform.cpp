// The Windows implementation of the platform layer.
//
// Every call hands the Win32 result back as it comes: handles are the
// system's own values, and the error codes are those of GetLastError,
// unchanged (2 for a missing file, 5 for a denied access, 109 for a broken
// pipe, 112 for a full disk and so on).  Only a write that the system takes
// in part is carried on, and a failure that comes without a code is given
// one (see write and failureCode).
#include "extended/extended.h"
#include "platform/platform.h"

#include <algorithm>
#include <climits>
#include <iterator>
#include <string_view>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

// UTF-16 texts are handed to the wide Win32 calls as they are.
static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wide characters are UTF-16 code units");

namespace soucet::platform {

namespace {

// The code of the software exception that stands for a failure of the run
// when the system's last-chance handling is asked about it: bit 29 marks it
// as an application's own code, the low bytes are "SOU".
constexpr DWORD failureExceptionCode = 0xE0534F55;

LPTOP_LEVEL_EXCEPTION_FILTER previousTopLevelFilter = nullptr;

// Our failures are reported by the program itself: when no debugger claims
// one, UnhandledExceptionFilter asks this filter, which lets the program go
// on with its report instead of the system raising an error box.  Any other
// exception goes where it went before.
LONG WINAPI topLevelFilter(EXCEPTION_POINTERS* pointers) {
    if (pointers != nullptr && pointers->ExceptionRecord != nullptr &&
        pointers->ExceptionRecord->ExceptionCode == failureExceptionCode) {
        return EXCEPTION_EXECUTE_HANDLER;
    }
    return previousTopLevelFilter != nullptr ? previousTopLevelFilter(pointers)
                                             : EXCEPTION_CONTINUE_SEARCH;
}

Handle fromWin32(HANDLE handle) { return reinterpret_cast<Handle>(handle); }

HANDLE toWin32(Handle handle) { return reinterpret_cast<HANDLE>(handle); }

class Win32Platform final : public Platform {
public:
    void startProcess() override {
        // The executable is linked for the console subsystem, so the process
        // already has its console and standard handles; nothing to mark.
        // The code pages are those of the system when the process starts.
        ansiCodePage_ = GetACP();
        oemCodePage_ = GetOEMCP();
        previousTopLevelFilter = SetUnhandledExceptionFilter(topLevelFilter);
        // Found now, while memory is certainly there: a failure report
        // names the module, and it may be written when memory has run out.
        findModuleName();
    }

    Handle standardHandle(StandardStream stream) override {
        DWORD selector = stream == StandardStream::input    ? STD_INPUT_HANDLE
                         : stream == StandardStream::output ? STD_OUTPUT_HANDLE
                                                            : STD_ERROR_HANDLE;
        HANDLE handle = GetStdHandle(selector);
        if (handle == INVALID_HANDLE_VALUE) {
            lastError_ = static_cast<std::int32_t>(GetLastError());
            return invalidHandle;
        }
        // A process started without this stream has a null handle.  It is
        // handed on like any other, and the system answers for it: reading
        // it fails with ERROR_INVALID_HANDLE, and standard output finds no
        // type for it and so is not opened.
        return fromWin32(handle);
    }

    Handle openForRead(std::u16string_view name) override {
        // A name has at most 259 code units; no heap memory is needed here.
        wchar_t path[MAX_PATH + 1];
        if (name.size() > MAX_PATH - 1) {
            lastError_ = ERROR_FILENAME_EXCED_RANGE;
            return invalidHandle;
        }
        std::copy(name.begin(), name.end(), path);
        path[name.size()] = L'\0';
        HANDLE handle = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            lastError_ = failureCode(ERROR_GEN_FAILURE);
            return invalidHandle;
        }
        return fromWin32(handle);
    }

    bool read(Handle handle, std::uint8_t* buffer, std::uint32_t size,
              std::uint32_t& delivered) override {
        DWORD got = 0;
        if (!ReadFile(toWin32(handle), buffer, size, &got, nullptr)) {
            delivered = 0;
            lastError_ = failureCode(ERROR_READ_FAULT);
            return false;
        }
        // A count above the one asked for is no more than the buffer holds.
        delivered = std::min<DWORD>(got, size);
        return true;
    }

    bool write(Handle handle, const std::uint8_t* bytes, std::uint32_t size) override {
        // As a rule one synchronous call takes the whole block.  A call that
        // succeeds with a shorter count (a pipe or a device may take part of
        // a block) is followed by one for the rest, so that success means
        // every byte was written.
        while (size > 0) {
            DWORD written = 0;
            // Cleared first, so that a call that takes nothing is reported
            // with a code it left itself, never with one left by an earlier
            // call: a successful call need not set any.
            SetLastError(ERROR_SUCCESS);
            if (!WriteFile(toWin32(handle), bytes, size, &written, nullptr)) {
                lastError_ = failureCode(ERROR_WRITE_FAULT);
                return false;
            }
            if (written == 0) {
                // Nothing taken and no failure: asking again could go on for
                // ever, and the bytes are not written.  When the system gives
                // no code, the write fails as ERROR_WRITE_FAULT ("the system
                // cannot write to the specified device"), the code Windows
                // itself has for a write that a device did not carry out.
                lastError_ = failureCode(ERROR_WRITE_FAULT);
                return false;
            }
            // A count above the one asked for is no more than the whole block.
            written = std::min<DWORD>(written, size);
            bytes += written;
            size -= written;
        }
        return true;
    }

    bool close(Handle handle) override {
        if (!CloseHandle(toWin32(handle))) {
            lastError_ = failureCode(ERROR_GEN_FAILURE);
            return false;
        }
        return true;
    }

    FileType fileType(Handle handle) override {
        switch (GetFileType(toWin32(handle))) {
        case FILE_TYPE_CHAR: return FileType::character;
        case FILE_TYPE_PIPE: return FileType::pipe;
        case FILE_TYPE_DISK: return FileType::disk;
        case FILE_TYPE_UNKNOWN:
            lastError_ = static_cast<std::int32_t>(GetLastError());
            return FileType::unknown;
        default:
            // FILE_TYPE_REMOTE and anything newer: a file all the same.
            return FileType::disk;
        }
    }

    std::int32_t lastError() override { return lastError_; }

    std::size_t narrow(CodePage page, std::u16string_view text, char* out,
                       std::size_t capacity) override {
        if (text.empty() || text.size() > INT_MAX) {
            return 0;
        }
        int length = WideCharToMultiByte(
            codePage(page), 0, reinterpret_cast<const wchar_t*>(text.data()),
            static_cast<int>(text.size()), out,
            out == nullptr ? 0 : static_cast<int>(capacity > INT_MAX ? INT_MAX : capacity), nullptr,
            nullptr);
        return length > 0 ? static_cast<std::size_t>(length) : 0;
    }

    std::size_t widen(CodePage page, const std::uint8_t* bytes, std::size_t size,
                      char16_t* out) override {
        if (size == 0 || size > INT_MAX) {
            return 0;
        }
        // Every narrow code page gives at most one UTF-16 code unit per byte.
        int length = MultiByteToWideChar(codePage(page), 0, reinterpret_cast<const char*>(bytes),
                                         static_cast<int>(size), reinterpret_cast<wchar_t*>(out),
                                         static_cast<int>(size));
        return length > 0 ? static_cast<std::size_t>(length) : 0;
    }

    void* allocate(std::size_t size) override {
        return HeapAlloc(GetProcessHeap(), 0, size == 0 ? 1 : size);
    }

    void release(void* block) override {
        if (block != nullptr) {
            HeapFree(GetProcessHeap(), 0, block);
        }
    }

    void setFloatingPointMode() override { setArithmeticMode(); }

    std::u16string_view moduleName() override {
        if (moduleNameLength_ == 0) {
            findModuleName();
        }
        return {moduleName_, moduleNameLength_};
    }

    std::uintptr_t moduleOffset(const void* codeAddress) override {
        MEMORY_BASIC_INFORMATION info{};
        if (VirtualQuery(codeAddress, &info, sizeof info) != 0 && info.AllocationBase != nullptr) {
            return reinterpret_cast<std::uintptr_t>(codeAddress) -
                   reinterpret_cast<std::uintptr_t>(info.AllocationBase);
        }
        return reinterpret_cast<std::uintptr_t>(codeAddress);
    }

    // Offers a failure of the run to the system's last-chance handling
    // before the program reports it.  Returns when the program is to write
    // its report (the usual answer, through topLevelFilter); when the answer
    // is to go on searching (a debugger is attached), the failure is raised
    // as an exception that nothing in the program handles, and the system
    // ends the process with a status of its own.
    void offerFailureToSystem(const void* failureAddress) override {
        EXCEPTION_RECORD record{};
        record.ExceptionCode = failureExceptionCode;
        record.ExceptionFlags = EXCEPTION_NONCONTINUABLE;
        record.ExceptionAddress = const_cast<void*>(failureAddress);
        CONTEXT context{};
#if defined(__x86_64__)
        RtlCaptureContext(&context);
#else
        // No captured context on 32-bit x86: there RtlCaptureContext takes
        // its caller's frame through EBP, reading the saved EBP at [EBP] and
        // the return address at [EBP+4].  Optimised code keeps no frame
        // pointer, so EBP holds one of its own values (1 after a floating-
        // point fault, for one), and the read faults: the failure would end
        // the process unreported.  The filter asks only for the record's
        // code; an empty context (ContextFlags 0: no register in it is
        // valid) serves it.
#endif
        EXCEPTION_POINTERS pointers{&record, &context};
        if (UnhandledExceptionFilter(&pointers) != EXCEPTION_CONTINUE_SEARCH) {
            return;
        }
        RaiseException(failureExceptionCode, EXCEPTION_NONCONTINUABLE, 0, nullptr);
        ExitProcess(failureExceptionCode);
    }

    [[noreturn]] void exitProcess(std::int32_t exitCode) override {
        ExitProcess(static_cast<UINT>(exitCode));
    }

private:
    // The code of a call that has failed, as GetLastError gives it.  The
    // rest of the program reads a code of 0 as success, so a failure that
    // leaves none (which a Windows call is not to do) is given `fallback`:
    // a read that fails must not pass for the end of the data, nor a write
    // that fails for a written block.
    static std::int32_t failureCode(DWORD fallback) {
        DWORD code = GetLastError();
        return static_cast<std::int32_t>(code != ERROR_SUCCESS ? code : fallback);
    }

    // The executable's file name without its directory, kept in place.
    void findModuleName() {
        static wchar_t path[32768];  // the longest path Windows knows
        DWORD length = GetModuleFileNameW(nullptr, path, static_cast<DWORD>(std::size(path)));
        std::wstring_view name = length > 0 && length < std::size(path)
                                     ? std::wstring_view(path, length)
                                     : std::wstring_view(L"soucet.exe");
        std::size_t slash = name.find_last_of(L"\\/");
        if (slash != std::wstring_view::npos) {
            name.remove_prefix(slash + 1);
        }
        // A file name has at most 255 code units, so it fits; cut it all the same.
        name = name.substr(0, std::size(moduleName_));
        std::copy(name.begin(), name.end(), moduleName_);
        moduleNameLength_ = name.size();
    }

    UINT codePage(CodePage page) {
        if (ansiCodePage_ == 0) {
            ansiCodePage_ = GetACP();
            oemCodePage_ = GetOEMCP();
        }
        return page == CodePage::ansi ? ansiCodePage_ : oemCodePage_;
    }

    std::int32_t lastError_ = 0;
    UINT ansiCodePage_ = 0;
    UINT oemCodePage_ = 0;
    char16_t moduleName_[256] = {};
    std::size_t moduleNameLength_ = 0;
};

}  // namespace

Platform& hostPlatform() {
    static Win32Platform instance;
    return instance;
}

}  // namespace soucet::platform
