// The program entry of the window `sorvanel`.
//
//   sorvanel [--help | --version] [--] [PICTURE...]
//
// Each PICTURE (a file or folder path, or a file:// URI, as a file manager's "Open
// with" passes it) is recognised once the window is up, as if it had been dropped.
// The environment points the window at another recognition service than the build's
// and gives it other keys, as it does the command line (client/service_environment.h:
// SORVANEL_SERVICE_HOST, SORVANEL_SERVICE_CA_FILE, SORVANEL_API_KEY and
// SORVANEL_SECRET_KEY; the end-to-end tests use them for their loopback service). The
// window speaks the language of the user's locale where it has a translation
// (translation.h). When the service host is the build's own on this machine and nothing
// answers there, the window starts the installed local service itself
// (local_service_starter.h). It ends with exit code 0 when the window is closed; without a
// display (neither DISPLAY nor WAYLAND_DISPLAY nor QT_QPA_PLATFORM set) it says so in
// one line and ends with exit code 1. An option it does not know ends it with exit code
// 2 before any window opens; a picture whose name begins with '-' follows "--".
#include <QApplication>
#include <QFileInfo>
#include <QLocale>
#include <QUrl>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include "app/access_token_keeper.h"
#include "app/local_service_starter.h"
#include "app/main_window.h"
#include "app/recognition_worker.h"
#include "app/shown_text.h"
#include "app/translation.h"
#include "client/service_config.h"
#include "client/service_environment.h"

namespace {

std::shared_ptr<sorvanel::AccessTokenKeeper> accessToken;

// The exit routine: frees the access token.
void ReleaseAccessToken() {
  if (accessToken) accessToken->Release();
}

// Whether the window has somewhere to show. Qt, finding no display, aborts the process
// with several lines of its own; a person is better served by one line that says what
// is missing. A platform named in QT_QPA_PLATFORM (offscreen, say) is Qt's to judge.
bool HasDisplay() {
  for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

constexpr char kUsage[] =
    "Usage: sorvanel [--help | --version] [--] [PICTURE...]\n"
    "Opens the Sorvanel window and recognises each PICTURE (a file, a folder or a file://\n"
    "URI) as if it had been dropped on it. Drop, paste (Ctrl+V) or capture (Ctrl+Shift+A)\n"
    "pictures once it is open. The environment names another service: SORVANEL_SERVICE_HOST,\n"
    "SORVANEL_SERVICE_CA_FILE, SORVANEL_API_KEY, SORVANEL_SECRET_KEY. See sorvanel(1).\n";

// Answers --help and --version, which need no display, before Qt sees the arguments;
// returns the exit code when one of them was asked for.
std::optional<int> AnswerInformation(int argc, char** argv) {
  for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("sorvanel %s\n", SORVANEL_VERSION);
      return 0;
    }
  }
  return std::nullopt;
}

// The pictures of the command line (Qt has taken its own options out), as full paths;
// nullopt, after a line on standard error, when an argument before "--" is an option
// the window does not know (taken as a file name, it would only fail to open).
std::optional<QStringList> PicturesOf(const QStringList& arguments) {
  QStringList pictures;
  bool optionsEnded = false;
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const QString& argument = arguments[i];
    if (!optionsEnded && argument == QStringLiteral("--")) {
      optionsEnded = true;
      continue;
    }
    if (!optionsEnded && argument.size() > 1 && argument.startsWith(u'-')) {
      std::fprintf(stderr,
                   "sorvanel: unknown option %s\nTry 'sorvanel --help' for more information.\n",
                   argument.toLocal8Bit().constData());
      return std::nullopt;
    }
    const QUrl url(argument);
    const QString path = url.isLocalFile() ? url.toLocalFile() : argument;
    pictures.append(QFileInfo(path).absoluteFilePath());
  }
  return pictures;
}

// The starter of the local service for the host in force, when that is the build's own
// host (not one the environment chose) on this machine and a service program is
// installed; null otherwise. A started service ends after the idle time of the one
// that its socket unit starts.
std::shared_ptr<sorvanel::LocalServiceStarter> StarterForBuildHost() {
  const sorvanel::Text host = sorvanel::ServiceHost();
  if (host != sorvanel::DefaultServiceConfig().host) return nullptr;
  const std::optional<sorvanel::LocalServiceStarter::Settings> settings =
      sorvanel::LocalServiceStarter::ForHost(
          sorvanel::FromLibraryText(host), sorvanel::LocalServiceStarter::InstalledServiceProgram(),
          SORVANEL_IDLE_EXIT_SECONDS);
  if (!settings) return nullptr;
  return std::make_shared<sorvanel::LocalServiceStarter>(*settings);
}

}  // namespace

int main(int argc, char** argv) {
  if (const std::optional<int> answered = AnswerInformation(argc, argv)) return *answered;
  if (!HasDisplay()) {
    std::fprintf(stderr,
                 "sorvanel: no display: set DISPLAY to an X display, or recognise pictures "
                 "from the terminal with sorvanel-ocr\n");
    return 1;
  }
  QApplication application(argc, argv);
  const std::optional<QStringList> pictures = PicturesOf(QApplication::arguments());
  if (!pictures) return 2;
  sorvanel::InstallTranslation(QLocale());
  sorvanel::SetServiceConfig(sorvanel::WithServiceEnvironment(sorvanel::GetServiceConfig()));
  const sorvanel::ServiceKeyPair keys = sorvanel::ServiceKeysFromEnvironment();
  accessToken = std::make_shared<sorvanel::AccessTokenKeeper>(keys.apiKey, keys.secretKey);
  qAddPostRoutine(ReleaseAccessToken);
  int exitCode = 0;
  {
    sorvanel::MainWindow window(accessToken, StarterForBuildHost());
    window.show();
    window.OpenPictures(*pictures);
    exitCode = QApplication::exec();
  }
  if (sorvanel::RecognitionWorker::AbandonedRunning() > 0) {
    // A request was still under way at close. Its thread ends by itself within the web
    // limits; the program does not wait for it, and ends before the process-wide state
    // that the thread may still touch is torn down.
    ReleaseAccessToken();
    std::fflush(nullptr);
    std::_Exit(exitCode);
  }
  return exitCode;
}
