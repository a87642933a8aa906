/*
 * Holds a borrowed pointer to the current host, never null: SilentHost stands in.
 */
#include "engine/host/engine_host.h"

namespace krv {

namespace {
EngineHost SilentHost;
EngineHost* Current = &SilentHost;
} // namespace

EngineHost& Host() { return *Current; }
void SetEngineHost(EngineHost* host) { Current = host ? host : &SilentHost; }

} // namespace krv
