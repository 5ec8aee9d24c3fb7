#include "FineTimer.h"

// POSIX sleeps and Qt's precise timers already wake within a millisecond.
FineTimer::FineTimer() = default;
FineTimer::~FineTimer() = default;
