#include "FineTimer.h"

#include <windows.h>

#include <timeapi.h>

FineTimer::FineTimer()
{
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
