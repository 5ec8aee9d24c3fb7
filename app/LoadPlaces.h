#pragma once

// Where the program loads code from, set before the application object exists. On
// Windows: every DLL loaded by name only from the program's folder and System32 (never
// the working folder or PATH), and Qt's plug-ins only from the program's folder, which
// only administrators may change. Elsewhere the system's own places stand.
void loadOnlyFromProgramFolder();
