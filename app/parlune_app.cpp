#include "parlune_app.h"

#include <QStringDecoder>
#include <cstddef>
#include <cstring>

namespace {

// The launch arguments in order, as the usage line names them, and the longest each may be in bytes:
// the channel, the user id and the application id as far as the engine takes them, the title
// generously.
struct ArgumentSpec {
  const char* name;
  std::size_t maxBytes;
};
constexpr ArgumentSpec kArguments[4] = {{"TITLE", 1024}, {"CHANNEL", 127}, {"UID", 127}, {"APPID", 127}};

bool IsUtf8(const char* text) {
  // Stateless: a sequence cut off at the end is an error, not the start of more bytes to come.
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString decoded = decoder(QByteArrayView(text));  // decodes here, on conversion to a text
  return !decoder.hasError();
}

}  // namespace

std::string CParluneApp::ArgumentProblem(int argc, const char* const* argv) {
  for (int i = 1; i <= 4; ++i)
    if (std::string problem = ArgumentProblem(i, i < argc ? argv[i] : nullptr); !problem.empty()) return problem;
  return "";
}

std::string CParluneApp::ArgumentProblem(int index, const char* argument) {
  const ArgumentSpec& spec = kArguments[index - 1];
  std::string name = spec.name;
  if (!argument || !*argument) return name + " is missing or empty";
  if (!IsUtf8(argument)) return name + " is not valid UTF-8";
  if (std::strlen(argument) > spec.maxBytes)
    return name + " is longer than " + std::to_string(spec.maxBytes) + " bytes";
  return "";
}

QStringList CParluneApp::Arguments(int argc, const char* const* argv) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromUtf8(argv[i]);
  return arguments;
}

int CParluneApp::InitInstance(const QStringList& arguments) {
  if (arguments.size() < 5) return 2;
  dlg_.SetLaunchTitle(arguments.at(1));
  dlg_.SetLaunchChannel(arguments.at(2));
  dlg_.SetLaunchUid(arguments.at(3));
  dlg_.SetLaunchAppId(arguments.at(4));
  dlg_.DoModal();
  return 0;
}
