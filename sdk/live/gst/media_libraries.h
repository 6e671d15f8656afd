#pragma once

namespace quelvo::live {

// Readies GStreamer, and the encryption library its media connections use, once per process. Safe to
// call from any thread, any number of times.
void StartMediaLibraries();

}  // namespace quelvo::live
