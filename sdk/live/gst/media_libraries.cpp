#include "live/gst/media_libraries.h"

#include <gst/gst.h>
#include <openssl/crypto.h>

#include <mutex>

namespace quelvo::live {

void StartMediaLibraries() {
  static std::once_flag started;
  std::call_once(started, [] {
    // OpenSSL keeps per-thread state for each streaming thread that encrypts media. GStreamer ends
    // its pooled threads on its own schedule, so one may still be ending while the process exits;
    // OpenSSL's cleanup at exit would free that state beneath it (a double free). The process's end
    // frees it all the same. Only the first initialisation in a process decides this.
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
    gst_init(nullptr, nullptr);
  });
}

}  // namespace quelvo::live
