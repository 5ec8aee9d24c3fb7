#include "LoadPlaces.h"

#include <QCoreApplication>
#include <QDir>
#include <QString>

#include <vector>
#include <windows.h>

void loadOnlyFromProgramFolder()
{
    // Qt's own DLLs are found beside the program by the loader; what is loaded later by
    // name (a system DLL Qt asks for) comes from here too, or from System32.
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);

    std::vector<wchar_t> path(MAX_PATH);
    DWORD length = 0;
    while ((length = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()))) == path.size())
        path.resize(path.size() * 2);
    if (length == 0)
        return;
    const QString program =
        QDir::fromNativeSeparators(QString::fromWCharArray(path.data(), int(length)));
    // The plug-ins (platforms\, styles\) from the program's folder alone: not from
    // QT_PLUGIN_PATH or QT_QPA_PLATFORM_PLUGIN_PATH, nor from the folder Qt was built for.
    qunsetenv("QT_QPA_PLATFORM_PLUGIN_PATH");
    QCoreApplication::setLibraryPaths({program.left(program.lastIndexOf(u'/'))});
}
