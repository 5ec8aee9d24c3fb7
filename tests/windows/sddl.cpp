// sddl PATH: prints the owner and the access list of the entry PATH itself (a link or
// junction not followed) as one SDDL line, as the installer tests read a folder's rights
// back from the folder. Exit status 1 where the entry cannot be read.

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <cstdio>

int wmain(int argc, wchar_t **argv)
{
    if (argc != 2) {
        std::fputs("usage: sddl PATH\n", stderr);
        return 2;
    }
    const HANDLE entry = ::CreateFileW(
        argv[1], READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (entry == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "sddl: cannot open the entry (error %lu)\n", ::GetLastError());
        return 1;
    }
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const SECURITY_INFORMATION parts = OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
    const DWORD error = ::GetSecurityInfo(entry, SE_FILE_OBJECT, parts, nullptr, nullptr, nullptr,
                                          nullptr, &descriptor);
    ::CloseHandle(entry);
    wchar_t *text = nullptr;
    if (error != ERROR_SUCCESS || !::ConvertSecurityDescriptorToStringSecurityDescriptorW(
                                      descriptor, SDDL_REVISION_1, parts, &text, nullptr)) {
        std::fprintf(stderr, "sddl: cannot read its rights (error %lu)\n",
                     error != ERROR_SUCCESS ? error : ::GetLastError());
        return 1;
    }
    std::printf("%ls\n", text);
    ::LocalFree(text);
    ::LocalFree(descriptor);
    return 0;
}
