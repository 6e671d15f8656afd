// QuelvoVideo TITLE CHANNEL UID APPID: the call window. APPID "-": the application id comes from
// QUELVO_APPID_FD or QUELVO_APPID (app/app_id_source.h).
#include <QApplication>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "app/app_id_source.h"
#include "app/hangup_signal.h"
#include "app/host_bus.h"
#include "app/parlune_app.h"
#include "app/start_state.h"
#include "callwindow/launch_uid.h"
#include "engine/engine_facade.h"

namespace {

// Exit status of a launch that found the window of its channel and user running.
constexpr int kAlreadyRunning = 3;

}  // namespace

int main(int argc, char** argv) {
  CatchHangUpSignals();
  std::setlocale(LC_ALL, "");

  std::string problem = CParluneApp::ArgumentProblem(argc, argv);
  std::optional<std::string> appId;
  if (problem.empty()) appId = TakeApplicationId(argv[4], problem);
  if (appId) problem = CParluneApp::ArgumentProblem(4, appId->c_str());
  if (!problem.empty()) {
    std::fprintf(stderr, "usage: QuelvoVideo TITLE CHANNEL UID APPID (%s)\n", problem.c_str());
    return 2;
  }
  QStringList arguments = CParluneApp::Arguments(argc, argv);
  arguments[4] = QString::fromStdString(*appId);

  int status;
  {
    // Qt is given only the program's name: the launch arguments are the host's texts, and Qt would take
    // some of them as its own options (a title of "-platformpluginpath" would load libraries from
    // the folder the channel names).
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication application(qtArgc, qtArgv);
    if (!CQVEngineObject::GetEngine()) return 1;  // the factory has said why
    CParluneApp app;
    DeliverHangUpSignals([&app] { return app.CallWindow().GetSafeHwnd(); });
    std::string startProblem;
    StartState start = ReadStartState(std::getenv("QUELVO_START_MUTED"), startProblem);
    if (!startProblem.empty()) std::fprintf(stderr, "QuelvoVideo: %s\n", startProblem.c_str());
    app.CallWindow().SetStartMuted(start.microphoneMuted, start.cameraMuted);
    HostBus host(app.CallWindow(), arguments[2], ParseLaunchUid(arguments[3]));
    // A window of the same channel and user runs already: it was raised, and this one never joins.
    status = host.Start() ? app.InitInstance(arguments) : kAlreadyRunning;
    // The others see the user go at once: the server would hold a session whose connection just closed
    // for a while, for a client that lost its network to claim it back.
    if (quelvo::rtc::IRtcEngine* engine = CQVEngineObject::GetEngine()) engine->leaveChannel();
  }
  // The engine is never released: it ends with the process, its threads still running. Static
  // destructors must not run under those threads, so the process ends here without them.
  std::fflush(nullptr);
  std::_Exit(status);
}
