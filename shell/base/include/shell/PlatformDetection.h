#pragma once
// Which platform the program runs on, for the few seams whose fallback is chosen by platform
// rather than by a call's result (see docs/platform-gaps.md).

// True under Wine: ntdll exports wine_get_version. Read once; any thread.
bool RunsUnderWine() noexcept;
