/*
 * Passes each log line to the installed hook, or to standard error while none is set.
 */
#include "base/BaseLog.h"

#include <atomic>
#include <cstdio>

namespace {

void LogToStandardError(const char* message, int level) {
  const char* prefix = level >= 4 ? "Error: " : (level >= 2 ? "Warning: " : "");
  std::fprintf(stderr, "%s%s\n", prefix, message ? message : "");
}

std::atomic<BaseLogHook> g_hook{nullptr};

}  // namespace

void BaseLog(const char* message, int level) {
  // Loaded once, so a concurrent SetBaseLogHook cannot null the pointer between test and call.
  BaseLogHook hook = g_hook.load(std::memory_order_acquire);
  (hook ? hook : LogToStandardError)(message ? message : "", level);
}

void SetBaseLogHook(BaseLogHook hook) { g_hook.store(hook, std::memory_order_release); }
