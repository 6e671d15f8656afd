/*
 * Checks where TakeApplicationId gets the id from and what it leaves behind. An argument other
 * than a dash is the id itself; a dash sends it to the descriptor named in QUELVO_APPID_FD, then
 * to QUELVO_APPID. The sources are cleared once used, and a failure yields nullopt with the reason
 * in problem. The tests share the process environment.
 */
#include "app/app_id_source.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

TEST(AppIdSourceTest, AnIdOnTheCommandLineIsTakenAndWipedFromTheArgumentMemory) {
  char argument[] = "the-application-id";
  std::string problem;
  EXPECT_EQ(TakeApplicationId(argument, problem), "the-application-id");
  // sizeof counts the terminator too, so all 19 bytes of the array must be zero, not just the
  // first.
  EXPECT_EQ(std::string(argument, sizeof argument), std::string(sizeof argument, '\0'));
}

TEST(AppIdSourceTest, ADashTakesItFromTheEnvironmentAndLeavesItThereNoLonger) {
  char dash[] = "-";
  setenv("QUELVO_APPID", "from-the-environment", 1);
  std::string problem;
  EXPECT_EQ(TakeApplicationId(dash, problem), "from-the-environment");
  EXPECT_EQ(std::getenv("QUELVO_APPID"), nullptr);
}

TEST(AppIdSourceTest, ADashTakesTheFirstLineOfTheDescriptorFirstAndClosesIt) {
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  std::string written = "from-the-descriptor\nwhat follows is not read as the id";
  ASSERT_EQ(write(pipeFds[1], written.data(), written.size()), static_cast<ssize_t>(written.size()));
  // With the writing end closed, a reader that goes on past the newline meets the end of the data
  // instead of waiting forever.
  close(pipeFds[1]);
  setenv("QUELVO_APPID_FD", std::to_string(pipeFds[0]).c_str(), 1);
  setenv("QUELVO_APPID", "not-this-one", 1);
  char dash[] = "-";
  std::string problem;
  EXPECT_EQ(TakeApplicationId(dash, problem), "from-the-descriptor");
  // F_GETFD fails with -1 on a descriptor that is not open.
  EXPECT_EQ(fcntl(pipeFds[0], F_GETFD), -1) << "the descriptor stays open";
  EXPECT_EQ(std::getenv("QUELVO_APPID_FD"), nullptr);
  EXPECT_EQ(std::getenv("QUELVO_APPID"), nullptr) << "the unused one is left for children to inherit";
}

TEST(AppIdSourceTest, ADashThatFindsNoIdSaysWhy) {
  const std::pair<const char*, const char*> cases[] = {
      {nullptr, "neither QUELVO_APPID_FD nor QUELVO_APPID gives it"},
      {"not a number", "QUELVO_APPID_FD is not a file descriptor"},
      {"987654", "APPID cannot be read from QUELVO_APPID_FD"},
  };
  // A null entry only skips setting the descriptor variable and does not unset it, so it comes
  // first, before the loop has set one.
  for (const auto& [fd, says] : cases) {
    unsetenv("QUELVO_APPID");
    if (fd) setenv("QUELVO_APPID_FD", fd, 1);
    char dash[] = "-";
    std::string problem;
    EXPECT_EQ(TakeApplicationId(dash, problem), std::nullopt) << (fd ? fd : "none");
    EXPECT_NE(problem.find(says), std::string::npos) << problem;
  }
}

}  // namespace
