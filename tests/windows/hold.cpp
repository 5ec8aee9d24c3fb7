// hold PATH: holds the folder PATH open as another program of a standard user might (a
// command prompt whose current folder it is): listing it, sharing its reading and writing
// but not its deletion, until its standard input ends. Prints "held N" once it holds the
// folder, N the error a second open of it for DELETE gets (32, a sharing violation, where
// the system enforces the sharing); exit status 1 where it cannot open the folder.

#include <windows.h>

#include <cstdio>

int wmain(int argc, wchar_t **argv)
{
    if (argc != 2) {
        std::fputs("usage: hold PATH\n", stderr);
        return 2;
    }
    const HANDLE folder = ::CreateFileW(argv[1], FILE_LIST_DIRECTORY | FILE_TRAVERSE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (folder == INVALID_HANDLE_VALUE) {
        std::printf("failed %lu\n", ::GetLastError());
        return 1;
    }
    const HANDLE again =
        ::CreateFileW(argv[1], DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    const DWORD refused = again == INVALID_HANDLE_VALUE ? ::GetLastError() : 0;
    if (again != INVALID_HANDLE_VALUE)
        ::CloseHandle(again);
    std::printf("held %lu\n", refused);
    std::fflush(stdout);
    char byte = 0;
    DWORD got = 0;
    while (::ReadFile(::GetStdHandle(STD_INPUT_HANDLE), &byte, 1, &got, nullptr) && got > 0) {
    }
    ::CloseHandle(folder);
    return 0;
}
