#include "app/local_service_starter.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "app/local_host.h"
#include "encoding/state_folder_path.h"

namespace sorvanel {
namespace {

constexpr char kServiceProgram[] = "sorvanel-service";
// Ports below this one are the system's: a user's program cannot listen there.
constexpr int kFirstUserPort = 1024;
// How often a starting service is asked whether it answers.
constexpr std::chrono::milliseconds kPollInterval{100};

// Whether the process `pid` still runs; one that ended and that nobody reaped (in a
// container whose first process does not) counts as ended.
bool Running(qint64 pid) {
  if (pid <= 0 || ::kill(static_cast<pid_t>(pid), 0) != 0) return false;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The state follows the command name, which is in parentheses and may hold blanks.
  const std::size_t close = text.rfind(')');
  return close == std::string::npos || close + 2 >= text.size() || text[close + 2] != 'Z';
}

// The state folder as the service makes it (private to the user), so that its log can
// be opened there before the service first runs.
void MakeStateFolder(const QString& logFile) {
  const std::filesystem::path folder = std::filesystem::path(logFile.toStdString()).parent_path();
  std::error_code ignored;
  std::filesystem::create_directories(folder.parent_path(), ignored);
  ::mkdir(folder.c_str(), 0700);
}

}  // namespace

QString LocalServiceStarter::InstalledServiceProgram() {
  const QString beside = QCoreApplication::applicationDirPath() + '/' + kServiceProgram;
  if (QFileInfo(beside).isExecutable()) return beside;
  return QStandardPaths::findExecutable(kServiceProgram);
}

std::optional<LocalServiceStarter::Settings> LocalServiceStarter::ForHost(const QString& host,
                                                                          const QString& program,
                                                                          int idleExitSeconds) {
  const std::optional<LocalHost> local = LocalHostOf(host);
  if (!local || local->port < kFirstUserPort || program.isEmpty()) return std::nullopt;
  Settings settings;
  settings.program = program;
  settings.address = local->address;
  settings.port = local->port;
  const QString address =
      local->address.contains(':') ? '[' + local->address + ']' : local->address;
  settings.arguments = {QStringLiteral("--listen"), address + ':' + QString::number(local->port),
                        QStringLiteral("--idle-exit"), QString::number(idleExitSeconds)};
  const std::string folder = DefaultStateFolder();
  if (!folder.empty()) settings.logFile = QString::fromStdString(folder + "/service.log");
  return settings;
}

LocalServiceStarter::LocalServiceStarter(Settings settings) : settings_(std::move(settings)) {}

bool LocalServiceStarter::Answers() const {
  const bool ipv6 = settings_.address.contains(':');
  const int fd = ::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_storage storage{};
  socklen_t length = 0;
  const QByteArray address = settings_.address.toLatin1();
  const auto port = htons(static_cast<uint16_t>(settings_.port));
  if (ipv6) {
    auto* in6 = reinterpret_cast<sockaddr_in6*>(&storage);
    in6->sin6_family = AF_INET6;
    in6->sin6_port = port;
    ::inet_pton(AF_INET6, address.constData(), &in6->sin6_addr);
    length = sizeof *in6;
  } else {
    auto* in4 = reinterpret_cast<sockaddr_in*>(&storage);
    in4->sin_family = AF_INET;
    in4->sin_port = port;
    ::inet_pton(AF_INET, address.constData(), &in4->sin_addr);
    length = sizeof *in4;
  }
  // On loopback a connection is taken or refused at once.
  const bool answers = ::connect(fd, reinterpret_cast<const sockaddr*>(&storage), length) == 0;
  ::close(fd);
  return answers;
}

bool LocalServiceStarter::StartAndWait() {
  if (failed_) return false;
  // Started meanwhile, by its socket or by another window.
  if (Answers()) return true;
  QProcess process;
  process.setProgram(settings_.program);
  process.setArguments(settings_.arguments);
  process.setStandardInputFile(QProcess::nullDevice());
  if (!settings_.logFile.isEmpty()) {
    MakeStateFolder(settings_.logFile);
    process.setStandardOutputFile(settings_.logFile, QIODevice::Append);
    process.setStandardErrorFile(settings_.logFile, QIODevice::Append);
  }
  qint64 pid = 0;
  if (!process.startDetached(&pid)) {
    failed_ = true;
    return false;
  }
  const auto deadline = std::chrono::steady_clock::now() + settings_.limit;
  while (std::chrono::steady_clock::now() < deadline && Running(pid)) {
    if (Answers()) return true;
    std::this_thread::sleep_for(kPollInterval);
  }
  // One more look: it may have begun to answer as the limit passed, or ended because
  // another one took the port first.
  if (Answers()) return true;
  failed_ = true;
  return false;
}

}  // namespace sorvanel
