// The files a Windows check shares with the program it starts: made anew,
// written whole, and read back.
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
