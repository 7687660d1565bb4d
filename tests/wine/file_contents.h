// What a Windows check reads back from a file its child process wrote: the
// whole file, from its start, through the handle the check holds.
#pragma once

#include <windows.h>

#include <string>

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
