// The trace output: where diagnostic lines (one per media frame) go. They go to stderr when
// QUELVO_TRACE is set and nowhere otherwise; callers check TraceEnabled before formatting, so
// tracing costs nothing when nobody reads it.
#pragma once

namespace platform {

bool TraceEnabled();
void TraceOutput(const char* line);

}  // namespace platform
