// The UI thread's load in a busy call: the call window on the simulated engine with four remote users
// at 640 x 480 and 30 fps plus the local preview, for a number of seconds (default 10). Prints the
// CPU share of the UI thread and of the whole process.
#include <sys/resource.h>

#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>

#include "callwindow/command_ids.h"
#include "callwindow/video_dlg.h"
#include "measure.h"
#include "platform/window.h"

int main(int argc, char** argv) {
  int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
  std::string scenario = "/tmp/quelvo-call-load.json";
  {
    std::ofstream file(scenario);
    file << R"({"events": [)";
    for (int uid = 1; uid <= 4; ++uid)
      file << (uid > 1 ? "," : "") << R"({"at":0,"type":"join","uid":)" << uid << R"(},{"at":0,"type":"video","uid":)"
           << uid << R"(,"width":640,"height":480,"fps":30})";
    file << "]}";
  }
  setenv("QUELVO_ENGINE", "sim", 1);
  setenv("QUELVO_SIM_SCENARIO", scenario.c_str(), 1);
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication application(argc, argv);

  CVideoDlg dlg;
  dlg.SetLaunchTitle(QStringLiteral("Load"));
  dlg.SetLaunchChannel(QStringLiteral("load"));
  dlg.SetLaunchUid(QStringLiteral("9"));
  dlg.SetLaunchAppId(QStringLiteral("bench"));
  double uiStart = 0, processStart = 0;
  // Measure after two seconds, when all four users are shown.
  QTimer::singleShot(2000, [&] {
    uiStart = bench::ThreadCpuSeconds();
    processStart = bench::ProcessCpuSeconds();
  });
  QTimer::singleShot(2000 + seconds * 1000, [&] {
    double ui = bench::ThreadCpuSeconds() - uiStart, process = bench::ProcessCpuSeconds() - processStart;
    std::printf("%d remote users at 640x480/30 fps and the local preview (layout %d), %d s:\n", dlg.Users().Count(),
                dlg.LayoutMode(), seconds);
    std::printf("UI thread: %.1f %% of one core; whole process: %.1f %% of one core\n", 100 * ui / seconds,
                100 * process / seconds);
    platform::PostMessage(dlg.GetSafeHwnd(), platform::WM_COMMAND, cmd::HangUp, 0);
  });
  dlg.DoModal();
  std::fflush(stdout);
  std::_Exit(0);
}
