// CParluneApp: start-up. Checks the four launch arguments, hands them to the call window and runs it.
#pragma once

#include <QStringList>

#include "callwindow/video_dlg.h"

class CParluneApp {
 public:
  // Names of the launch arguments, in order, as the usage line shows them.
  static const char* const kArgumentNames[4];

  // The first of the four arguments (after the program path) that is missing or empty, or -1.
  static int FirstMissingArgument(const QStringList& arguments);

  // Runs the call window with arguments 1 to 4 (0 is the program path; later ones are ignored) and
  // returns when the call has ended. The QApplication must exist.
  int InitInstance(const QStringList& arguments);

  CVideoDlg& CallWindow() { return dlg_; }

 private:
  CVideoDlg dlg_;
};
