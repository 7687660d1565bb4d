// What a Windows check needs to run the program as a child process: the
// files it shares with it (made anew, written whole, read back) and the
// start with chosen standard handles.
#pragma once

#include <windows.h>

#include <string>

// A new empty file (any old one replaced), open for reading and writing
// through a handle the child process inherits.
inline HANDLE createFile(const std::wstring& path) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    return CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                       CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// A file holding `data` and nothing else.
inline void writeWhole(const std::wstring& path, const std::string& data) {
    HANDLE file = createFile(path);
    DWORD written = 0;
    WriteFile(file, data.data(), static_cast<DWORD>(data.size()), &written, nullptr);
    CloseHandle(file);
}

// What the child process wrote to a file: the whole file, from its start,
// through the handle the check holds.
inline std::string contents(HANDLE file) {
    SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    std::string data;
    char buffer[512];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        data.append(buffer, got);
    }
    return data;
}

// Starts `program` in `directory` with the given standard handles (which it
// inherits) and `flags` for CreateProcessW; false, with `process` untouched,
// when it cannot be started.
inline bool startProgram(const std::wstring& program, const std::wstring& directory, HANDLE in,
                         HANDLE out, HANDLE err, DWORD flags, PROCESS_INFORMATION& process) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = err;
    std::wstring commandLine = L"\"" + program + L"\"";
    return CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, flags,
                          nullptr, directory.c_str(), &startup, &process) != 0;
}
