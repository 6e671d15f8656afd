#include "parlune_app.h"

const char* const CParluneApp::kArgumentNames[4] = {"TITLE", "CHANNEL", "UID", "APPID"};

int CParluneApp::FirstMissingArgument(const QStringList& arguments) {
  for (int i = 1; i <= 4; ++i)
    if (i >= arguments.size() || arguments.at(i).isEmpty()) return i - 1;
  return -1;
}

int CParluneApp::InitInstance(const QStringList& arguments) {
  if (FirstMissingArgument(arguments) >= 0) return 2;
  dlg_.SetLaunchTitle(arguments.at(1));
  dlg_.SetLaunchChannel(arguments.at(2));
  dlg_.SetLaunchUid(arguments.at(3));
  dlg_.SetLaunchAppId(arguments.at(4));
  dlg_.DoModal();
  return 0;
}
