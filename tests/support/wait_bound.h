// How long a test waits for something to happen. Under the sanitizers every allocation records its
// whole stack, so a call that sets itself up in under a second in the plain build takes some 4 s
// alone and over 15 s beside another test on two busy cores: there every bound is three times longer.
// A bound only limits how long a failure takes to show; what passes returns as soon as it holds.
#pragma once

namespace testing_support {

#ifdef QUELVO_SANITIZED
inline constexpr int kWaitScale = 3;
#else
inline constexpr int kWaitScale = 1;
#endif

inline int WaitBoundMs(int timeoutMs) { return timeoutMs * kWaitScale; }

}  // namespace testing_support
