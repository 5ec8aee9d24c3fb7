#pragma once

#include <QString>

// The tests' view into a save: a hook at each step between which another account may act.
// Only the tests set it; the program never does.

// The steps of a save between which another account may act.
enum class SaveStep {
    Made,    // the temporary file is made, nothing written yet
    Written, // the temporary file holds the content, not yet renamed into place
    Renamed, // renamed into place, not yet checked
};

// Called at each step of every save with the temporary file's name (in the folder of the
// file it replaces), where a test set it to act as another account would; never set in
// the program.
using SaveStepHook = void (*)(SaveStep step, const QString &temporary);
inline SaveStepHook saveStepHook = nullptr;
