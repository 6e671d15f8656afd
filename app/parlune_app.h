// CParluneApp: start-up. Checks the four launch arguments, hands them to the call window and runs it.
#pragma once

#include <QStringList>
#include <string>

#include "callwindow/video_dlg.h"

class CParluneApp {
 public:
  // What is wrong with the four arguments after the program path, for the usage line (say "UID is
  // missing or empty"); empty when each is there, valid UTF-8 and not too long. Later ones are ignored.
  static std::string ArgumentProblem(int argc, const char* const* argv);
  // The same for one of them (index 1 to 4).
  static std::string ArgumentProblem(int index, const char* argument);
  // The program path and the arguments as texts: UTF-8, whatever the locale.
  static QStringList Arguments(int argc, const char* const* argv);

  // Runs the call window with arguments 1 to 4 as ArgumentProblem accepted them (0 is the program
  // path; later ones are ignored) and returns when the call has ended. The QApplication must exist.
  int InitInstance(const QStringList& arguments);

  CVideoDlg& CallWindow() { return dlg_; }

 private:
  CVideoDlg dlg_;
};
