// Start-up as a host program sees it: the executable, its exit status and what it says on stderr.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Outcome {
  int status = -1;  // exit status, or -signal
  std::string errors;
};

// Runs the program with args; when terminateAfterMs is set, sends SIGTERM after that long, and when
// whileRunning is, after it has looked at the running program.
Outcome RunProgram(const std::vector<std::string>& args, int terminateAfterMs = 0, const char* engine = "sim",
                   const char* locale = nullptr, const std::function<void(pid_t)>& whileRunning = nullptr) {
  int errPipe[2];
  if (pipe(errPipe) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    dup2(errPipe[1], STDERR_FILENO);
    close(errPipe[0]);
    setenv("QUELVO_ENGINE", engine, 1);
    // No session bus: windows of these tests, or the user's own, would meet there.
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
    if (locale) setenv("LC_ALL", locale, 1);
    setenv("QT_QPA_PLATFORM", "offscreen:configfile=" QUELVO_OFFSCREEN_CONFIG, 1);
    std::vector<char*> argv{const_cast<char*>(QUELVO_EXECUTABLE)};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(errPipe[1]);
  // A program that goes on where it should have ended fails the test (killed) instead of outliving it.
  std::atomic<bool> ended{false};
  std::thread watchdog([&] {
    for (int waited = 0; waited < 30000 && !ended; waited += 10)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!ended) kill(pid, SIGKILL);
  });
  if (terminateAfterMs) std::this_thread::sleep_for(std::chrono::milliseconds(terminateAfterMs));
  if (whileRunning) whileRunning(pid);
  if (terminateAfterMs || whileRunning) kill(pid, SIGTERM);
  Outcome outcome;
  char buffer[512];
  for (ssize_t n; (n = read(errPipe[0], buffer, sizeof buffer)) > 0;)
    outcome.errors.append(buffer, static_cast<size_t>(n));
  close(errPipe[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  ended = true;
  watchdog.join();
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  return outcome;
}

struct ArgumentCase {
  std::vector<std::string> args;
  const char* problem;
};

class ArgumentTest : public testing::TestWithParam<ArgumentCase> {};

// Missing, empty, not UTF-8 or too long: the program ends at once and says which argument and why.
TEST_P(ArgumentTest, EndsAtOnceWithStatus2AndOneUsageLine) {
  Outcome outcome = RunProgram(GetParam().args);
  EXPECT_EQ(outcome.status, 2);
  EXPECT_EQ(outcome.errors, "usage: QuelvoVideo TITLE CHANNEL UID APPID (" + std::string(GetParam().problem) + ")\n");
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, ArgumentTest,
    testing::Values(ArgumentCase{{}, "TITLE is missing or empty"},
                    ArgumentCase{{"title", "room"}, "UID is missing or empty"},
                    ArgumentCase{{"title", "room", "", "app"}, "UID is missing or empty"},
                    ArgumentCase{{"", "room", "1", "app"}, "TITLE is missing or empty"},
                    ArgumentCase{{"title", "room", "1", ""}, "APPID is missing or empty"},
                    ArgumentCase{{"title", "caf\xE9", "1", "app"}, "CHANNEL is not valid UTF-8"},
                    ArgumentCase{{"title", std::string(128, 'r'), "1", "app"}, "CHANNEL is longer than 127 bytes"},
                    ArgumentCase{{"title", "room", "1", std::string(128, 'a')}, "APPID is longer than 127 bytes"},
                    ArgumentCase{{std::string(1025, 't'), "room", "1", "app"}, "TITLE is longer than 1024 bytes"},
                    ArgumentCase{{"title", "room", "1", "-"},
                                 "APPID is \"-\", and neither QUELVO_APPID_FD nor QUELVO_APPID gives it"}),
    [](const testing::TestParamInfo<ArgumentCase>& info) { return "Case" + std::to_string(info.index); });

// The arguments are UTF-8 whatever the locale: under the C locale a channel with one letter beyond
// ASCII used to be refused without a word.
TEST(StartupTest, ArgumentsAreUtf8UnderTheCLocale) {
  Outcome outcome = RunProgram({"R\xC3\xA9union", "caf\xC3\xA9", "12", "cl\xC3\xA9"}, 1500, "sim", "C");
  EXPECT_EQ(outcome.status, 0) << outcome.errors;
  EXPECT_EQ(outcome.errors.find("refused"), std::string::npos) << outcome.errors;
}

TEST(StartupTest, ACallThatIsEndedFromOutsideExitsCleanly) {
  Outcome outcome = RunProgram({"A title with blanks", "room", "12", "app"}, 1500);
  EXPECT_EQ(outcome.status, 0) << outcome.errors;
}

TEST(StartupTest, ArgumentsAfterTheFourthAreIgnored) {
  Outcome outcome = RunProgram({"title", "room", "12", "app", "extra", "more"}, 1500);
  EXPECT_EQ(outcome.status, 0) << outcome.errors;
}

// Qt never sees the launch arguments: as its own options these would choose a platform plugin that
// does not exist (and end the process) or a folder to load plugins from.
TEST(StartupTest, ArgumentsThatLookLikeToolkitOptionsAreTextsOfTheCall) {
  for (const char* option : {"-platform", "-platformpluginpath", "-plugin"}) {
    Outcome outcome = RunProgram({option, "no-such-plugin", "12", "app"}, 1500);
    EXPECT_EQ(outcome.status, 0) << option << ": " << outcome.errors;
  }
}

// Every local user can read a process's command line: the application id leaves it as soon as the
// program has copied it.
TEST(StartupTest, TheApplicationIdLeavesTheCommandLineAtOnce) {
  std::string commandLine;
  bool left = false;
  Outcome outcome = RunProgram({"title", "room", "12", "the-application-id"}, 0, "sim", nullptr, [&](pid_t pid) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!left && std::chrono::steady_clock::now() < until) {
      std::ifstream file("/proc/" + std::to_string(pid) + "/cmdline");
      commandLine.assign(std::istreambuf_iterator<char>(file), {});
      // The program's own (after the exec: it names the title), without the id.
      left =
          commandLine.find("title") != std::string::npos && commandLine.find("the-application-id") == std::string::npos;
      if (!left) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  EXPECT_TRUE(left) << commandLine;
  EXPECT_EQ(outcome.status, 0) << outcome.errors;
}

TEST(StartupTest, AnUnknownEngineBackendIsReported) {
  Outcome outcome = RunProgram({"title", "room", "12", "app"}, 0, "nonsense");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_NE(outcome.errors.find("unknown engine backend"), std::string::npos) << outcome.errors;
}

}  // namespace
