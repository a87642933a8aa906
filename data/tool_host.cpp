/*
 * Hands out one shared tool host, a built-in default until another is set.
 */
#include "data/tool_host.h"

namespace krv {

namespace {
DataToolHost SilentToolHost;
DataToolHost* CurrentToolHost = &SilentToolHost;
} // namespace

DataToolHost& ToolHost() { return *CurrentToolHost; }
// The host is not owned and must outlive its use; null restores the default.
void SetToolHost(DataToolHost* host) { CurrentToolHost = host ? host : &SilentToolHost; }

} // namespace krv
