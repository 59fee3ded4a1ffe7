// Log lines from the base library. The base library sits below the console, so it reports through
// a hook that the console installs once it exists; until then lines go to standard error.
// The memory manager never logs while it holds its lock, so a hook may allocate.
#pragma once

// level follows the console's levels (0 information, 2 and 3 warning, 4 error).
void BaseLog(const char* message, int level);

// Null restores the default (standard error).
using BaseLogHook = void (*)(const char* message, int level);
void SetBaseLogHook(BaseLogHook hook);
