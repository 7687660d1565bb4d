// The Windows implementation of the platform layer.
//
// Every call hands the Win32 result back as it comes: handles are the
// system's own values, and the error codes are those of GetLastError,
// unchanged (2 for a missing file, 5 for a denied access, 109 for a broken
// pipe, 112 for a full disk and so on).
#include "platform/platform.h"

#include <climits>
#include <string>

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
        if (handle == nullptr) {
            // A process started without this stream has no handle for it and
            // the call does not set an error of its own.
            lastError_ = ERROR_INVALID_HANDLE;
            return invalidHandle;
        }
        return fromWin32(handle);
    }

    Handle openForRead(std::u16string_view name) override {
        std::wstring path(name.begin(), name.end());
        HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            lastError_ = static_cast<std::int32_t>(GetLastError());
            return invalidHandle;
        }
        return fromWin32(handle);
    }

    bool read(Handle handle, std::uint8_t* buffer, std::uint32_t size,
              std::uint32_t& delivered) override {
        DWORD got = 0;
        if (!ReadFile(toWin32(handle), buffer, size, &got, nullptr)) {
            delivered = 0;
            lastError_ = static_cast<std::int32_t>(GetLastError());
            return false;
        }
        delivered = got;
        return true;
    }

    bool write(Handle handle, const std::uint8_t* bytes, std::uint32_t size) override {
        // One synchronous call for the whole block: it writes everything or
        // fails.  A count shorter than asked on a successful call is not
        // chased, so that each write-out stays one call.
        DWORD written = 0;
        if (!WriteFile(toWin32(handle), bytes, size, &written, nullptr)) {
            lastError_ = static_cast<std::int32_t>(GetLastError());
            return false;
        }
        return true;
    }

    bool close(Handle handle) override {
        if (!CloseHandle(toWin32(handle))) {
            lastError_ = static_cast<std::int32_t>(GetLastError());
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
            out == nullptr ? 0 : static_cast<int>(capacity > INT_MAX ? INT_MAX : capacity),
            nullptr, nullptr);
        return length > 0 ? static_cast<std::size_t>(length) : 0;
    }

    std::size_t widen(CodePage page, const std::uint8_t* bytes, std::size_t size,
                      char16_t* out) override {
        if (size == 0 || size > INT_MAX) {
            return 0;
        }
        // Every narrow code page gives at most one UTF-16 code unit per byte.
        int length = MultiByteToWideChar(codePage(page), 0, reinterpret_cast<const char*>(bytes),
                                         static_cast<int>(size),
                                         reinterpret_cast<wchar_t*>(out), static_cast<int>(size));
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

    void setFloatingPointMode() override {
        // 64-bit significand, round to nearest, every exception masked: the
        // three fault points are tested explicitly after the operations.
        // 64-bit Windows starts a thread with a 53-bit significand, so this
        // load is what makes the arithmetic exact.
        const std::uint16_t controlWord = 0x133F;
        asm volatile("fnclex\n\tfldcw %0" : : "m"(controlWord));
    }

    std::u16string_view moduleName() override {
        if (moduleName_.empty()) {
            std::wstring path(MAX_PATH, L'\0');
            for (;;) {
                DWORD length = GetModuleFileNameW(nullptr, path.data(),
                                                  static_cast<DWORD>(path.size()));
                if (length == 0) {
                    path = L"soucet.exe";
                    break;
                }
                if (length < path.size()) {
                    path.resize(length);
                    break;
                }
                // Cut short: ask again with room for a longer path.
                path.resize(path.size() * 2);
            }
            std::size_t start = path.find_last_of(L"\\/");
            start = start == std::wstring::npos ? 0 : start + 1;
            moduleName_.assign(path.begin() + static_cast<std::ptrdiff_t>(start), path.end());
        }
        return moduleName_;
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
        RtlCaptureContext(&context);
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
    std::u16string moduleName_;
};

}  // namespace

Platform& hostPlatform() {
    static Win32Platform instance;
    return instance;
}

}  // namespace soucet::platform
