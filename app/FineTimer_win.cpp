#include "FineTimer.h"

#include <windows.h>

#include <timeapi.h>

FineTimer::FineTimer()
{
    // Windows 11 ignores the finer period for a process whose windows are all hidden (an
    // operator may close the window during the display): the process asks to keep it.
    PROCESS_POWER_THROTTLING_STATE throttling = {PROCESS_POWER_THROTTLING_CURRENT_VERSION,
                                                 PROCESS_POWER_THROTTLING_IGNORE_TIMER_RESOLUTION,
                                                 0};
    ::SetProcessInformation(::GetCurrentProcess(), ProcessPowerThrottling, &throttling,
                            sizeof throttling);
    TIMECAPS caps = {};
    if (::timeGetDevCaps(&caps, sizeof caps) != MMSYSERR_NOERROR)
        return;
    const UINT finest = caps.wPeriodMin > 1 ? caps.wPeriodMin : 1;
    if (::timeBeginPeriod(finest) == TIMERR_NOERROR)
        period = finest;
}

FineTimer::~FineTimer()
{
    if (period != 0)
        ::timeEndPeriod(period);
}
