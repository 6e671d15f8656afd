/*
 * Derives a uid from the id's text alone, by value or by hash, so it needs no table of users.
 */
#include "live/signalling/room_messages.h"

#include <glib.h>

#include <cstdlib>

namespace quelvo::live {
namespace {

bool IsPlainDecimalUid(const std::string& id) {
  // Ten digits cannot overflow the 64-bit parse; 4294967295 passes, 4294967296 is hashed. Refusing
  // a leading zero keeps "07" apart from "7" and sends "0" to the hash, leaving uid 0 to the empty
  // id.
  return !id.empty() && id.size() <= 10 && id.find_first_not_of("0123456789") == std::string::npos && id[0] != '0' &&
         std::strtoull(id.c_str(), nullptr, 10) <= 0xffffffffULL;
}

}  // namespace

rtc::uid_t UidForParticipantId(const std::string& id) {
  if (id.empty()) return 0;
  if (IsPlainDecimalUid(id)) return static_cast<rtc::uid_t>(std::strtoull(id.c_str(), nullptr, 10));
  // The first 31 bits of the id's SHA-256, with the top bit set.
  GChecksum* checksum = g_checksum_new(G_CHECKSUM_SHA256);
  g_checksum_update(checksum, reinterpret_cast<const guchar*>(id.data()), static_cast<gssize>(id.size()));
  guint8 digest[32];
  gsize length = sizeof digest;
  g_checksum_get_digest(checksum, digest, &length);
  g_checksum_free(checksum);
  rtc::uid_t uid = static_cast<rtc::uid_t>(digest[0]) << 24 | static_cast<rtc::uid_t>(digest[1]) << 16 |
                   static_cast<rtc::uid_t>(digest[2]) << 8 | digest[3];
  // A digest starting 12 34 56 78 gives 0x92345678.
  return uid | 0x80000000u;
}

}  // namespace quelvo::live
