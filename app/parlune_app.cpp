#include "parlune_app.h"

#include <QStringDecoder>
#include <cstring>

const char* const CParluneApp::kArgumentNames[4] = {"TITLE", "CHANNEL", "UID", "APPID"};
const std::size_t CParluneApp::kArgumentMaxBytes[4] = {1024, 127, 127, 127};

namespace {

bool IsUtf8(const char* text) {
  // Stateless: a sequence cut off at the end is an error, not the start of more bytes to come.
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString decoded = decoder(QByteArrayView(text));  // decodes here, on conversion to a text
  return !decoder.hasError();
}

}  // namespace

std::string CParluneApp::ArgumentProblem(int argc, const char* const* argv) {
  for (int i = 1; i <= 4; ++i) {
    std::string name = kArgumentNames[i - 1];
    const char* argument = i < argc ? argv[i] : nullptr;
    if (!argument || !*argument) return name + " is missing or empty";
    if (!IsUtf8(argument)) return name + " is not valid UTF-8";
    if (std::strlen(argument) > kArgumentMaxBytes[i - 1])
      return name + " is longer than " + std::to_string(kArgumentMaxBytes[i - 1]) + " bytes";
  }
  return "";
}

QStringList CParluneApp::Arguments(int argc, const char* const* argv) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromUtf8(argv[i]);
  return arguments;
}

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
