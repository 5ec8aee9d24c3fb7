#pragma once

class frmVerloom;

namespace ModAPI
{

// Exit status when the display ran to its end after a saved choice.
inline constexpr int ExitConfigured = 0;
// Exit status when the window was closed before a choice was saved.
inline constexpr int ExitNotSaved = 1;

// Preselects the stored card kind and shows the selector window, modeless.
void Main();

// The one selector window, created (and placed) on first use.
frmVerloom &form();

// Waits `seconds` while handling window events: returns only once a monotonic clock has
// moved on by strictly more than `seconds`, after handling pending events at least once.
// Sleeps on the event queue in between instead of spinning.
void Pause(const float &seconds);

} // namespace ModAPI
