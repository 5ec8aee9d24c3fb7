#pragma once

// Asks the system for its finest timer while it lives, so that the display's pauses of
// 15 ms last 15 ms. Windows otherwise wakes sleeps and timers in steps of about 15.6 ms,
// and the display would take twice its length; elsewhere timers are fine already.
class FineTimer
{
public:
    FineTimer();
    ~FineTimer();
    FineTimer(const FineTimer &) = delete;
    FineTimer &operator=(const FineTimer &) = delete;

private:
    [[maybe_unused]] unsigned period = 0; // the period asked for (Windows); 0 when none was
};
