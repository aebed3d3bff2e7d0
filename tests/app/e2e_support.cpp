/*
 * Starts and drives the processes of the window's end-to-end tests. Child spawns a program with
 * extra environment entries and its output in a file, and RunTool runs a short tool to its end and
 * reads that file back. Display starts Xvfb, learns its display number through a pipe, and
 * optionally waits for openbox. The fixture shares one display, runtime folder, service and file
 * folder across the suite. StartWindow must run before ClickBox, Drag, BoxShot or Content, because
 * it sets the box centre they aim at, and StartSource must run before Drag, which reads the
 * source's output file.
 */
#include "tests/app/e2e_support.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace sorvanel::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Strips only trailing newlines and spaces: "abc \n" becomes "abc", and leading blanks stay.
std::string Trim(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

// The window's client area from its top-left corner to the edit box's centre.
constexpr int kBoxCentreX = 4 + 437 / 2;
constexpr int kBoxCentreY = 5 + 436 / 2;

}  // namespace

std::string BuildDir() { return SORVANEL_E2E_BUILD_DIR; }

Child::Child(const std::vector<std::string>& argv, const std::vector<std::string>& env,
             const std::string& outputFile) {
  std::vector<std::string> environment = env;
  for (char** e = environ; *e; ++e) environment.emplace_back(*e);  // earlier ones win
  // The pointers point into argv and environment, so both must outlive the posix_spawnp call; the
  // const_cast is there because the call takes char* arrays.
  std::vector<char*> args, envp;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Output is truncated on each start, so a reused path never shows an earlier run's lines; stdin
  // comes from /dev/null, and stderr is inherited.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputFile.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // A failed spawn leaves pid_ at -1, so started() is false and the destructor does nothing.
  if (posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), envp.data()) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
}

Child::~Child() {
  // pid_ is also -1 after a successful Wait has reaped the process.
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  // SIGTERM gets 3 s; a process still running then is killed and waited for once more so it is
  // reaped.
  if (!Wait(3s)) {
    kill(pid_, SIGKILL);
    Wait(3s);
  }
}

// Polls waitpid without blocking every 20 ms; once reaped it clears pid_, so later calls return
// true at once.
bool Child::Wait(std::chrono::milliseconds limit) {
  const auto end = Clock::now() + limit;
  while (pid_ > 0) {
    int status = 0;
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      status_ = status;
      pid_ = -1;
      return true;
    }
    // A waitpid error returns false without clearing pid_.
    if (done < 0 || Clock::now() > end) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

ToolResult RunTool(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
  char pattern[] = "/tmp/sorvanel-e2e-out-XXXXXX";
  const int fd = mkstemp(pattern);
  // mkstemp failure gives ok false and empty output; the file is closed here and reopened by path
  // in the child.
  if (fd < 0) return {};
  close(fd);
  ToolResult result;
  {
    Child tool(argv, env, pattern);
    // ok stays false when the tool did not start, ran past 15 s, was signalled or exited nonzero;
    // leaving the block ends the tool before its output is read.
    if (tool.started() && tool.Wait(15s))
      result.ok = WIFEXITED(tool.status()) && WEXITSTATUS(tool.status()) == 0;
  }
  result.output = ReadFile(pattern);
  unlink(pattern);
  return result;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // An unopenable file yields an empty range, hence "".
  return std::string(std::istreambuf_iterator<char>(in), {});
}

Display::Display(const Options& options) {
  int fds[2];
  // The write end's descriptor number is passed through -displayfd so Xvfb can report its display
  // there.
  if (pipe(fds) != 0) return;
  const std::string fd = std::to_string(fds[1]);
  std::vector<std::string> argv = {"Xvfb",         "-displayfd", fd,    "-screen", "0",
                                   options.screen, "-nolisten",  "tcp", "-noreset"};
  std::vector<char*> args;
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  if (posix_spawnp(&pid_, "Xvfb", &actions, nullptr, args.data(), environ) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
  // The parent keeps only the read end, so a read sees end of file once Xvfb's copy is gone.
  close(fds[1]);
  // Xvfb writes the display number once it accepts connections.
  pollfd ready{fds[0], POLLIN, 0};
  std::string number;
  char c = 0;
  // Reads byte by byte up to the newline, each byte waiting at most 15 s; for "1\n" the name
  // becomes ":1".
  while (pid_ > 0 && poll(&ready, 1, 15000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n')
    number += c;
  close(fds[0]);
  // An empty name_ is what SetUp reports as a failed start.
  if (number.empty()) return;
  const std::string name = ":" + number;
  if (options.windowManager) {
    const std::vector<std::string> env = {"DISPLAY=" + name};
    windowManager_ = std::make_unique<Child>(std::vector<std::string>{"openbox"}, env);
    // The window manager is up once it has named itself on the root window.
    const auto end = Clock::now() + 15s;
    bool managing = false;
    // Asks xprop every 100 ms for up to 15 s; output containing "window id" means the property is
    // set.
    while (!managing && Clock::now() < end) {
      managing =
          RunTool({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}, env).output.find("window id") !=
          std::string::npos;
      if (!managing) std::this_thread::sleep_for(100ms);
    }
    // Returning here leaves name_ empty, while Xvfb and openbox run until the destructor.
    if (!managing) return;
  }
  name_ = name;
}

// openbox ends before the display it runs on.
Display::~Display() {
  windowManager_.reset();
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
}

void WindowEndToEnd::StartSuite(const Display::Options& options) {
  display_ = new Display(options);
  // If mkdtemp fails runtimeDir_ stays empty and Env passes an empty XDG_RUNTIME_DIR.
  char runtime[] = "/tmp/sorvanel-e2e-runtime-XXXXXX";  // Qt wants a private one
  if (mkdtemp(runtime)) runtimeDir_ = runtime;
  service_ = new OcrTestService();
  files_ = new TemporaryFolder();
}

void WindowEndToEnd::TearDownTestSuite() {
  delete service_;
  delete files_;
  delete display_;
  // rmdir removes the folder only when it is empty.
  if (!runtimeDir_.empty()) rmdir(runtimeDir_.c_str());
}

void WindowEndToEnd::SetUp() {
  // Each test fails here on its own when the suite's display did not come up.
  ASSERT_FALSE(display_->name().empty()) << "Xvfb (or its window manager) did not start";
  ASSERT_TRUE(service_->ok());
}

void WindowEndToEnd::TearDown() {
  // Both programs are ended before the source's output file is removed; shots stay when
  // SORVANEL_E2E_KEEP_SHOTS is set.
  source_.reset();
  window_.reset();
  if (!sourceOutput_.empty()) unlink(sourceOutput_.c_str());
  if (!std::getenv("SORVANEL_E2E_KEEP_SHOTS"))
    for (const std::string& shot : shots_) unlink(shot.c_str());
}

std::string WindowEndToEnd::WritePicture(const std::string& name,
                                         const std::vector<std::string>& lines) {
  return files_->Write(name, OcrTestService::PictureBytes(lines));
}

std::vector<std::string> WindowEndToEnd::Env(const std::vector<std::string>& extra) const {
  // Extra entries go first, ahead of these and of the test's own environment that Child appends.
  std::vector<std::string> env = extra;
  env.insert(env.end(), {"DISPLAY=" + display_->name(), "QT_QPA_PLATFORM=xcb",
                         "XDG_RUNTIME_DIR=" + runtimeDir_,
                         "LSAN_OPTIONS=suppressions=" SORVANEL_E2E_SOURCE_DIR "/lsan_qt.supp",
                         "SORVANEL_SERVICE_HOST=" + service_->host(),
                         "SORVANEL_SERVICE_CA_FILE=" + service_->caFile()});
  return env;
}

bool WindowEndToEnd::Xdo(const std::vector<std::string>& args) const {
  std::vector<std::string> argv = {"xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  return Tool(argv).ok;
}

std::string WindowEndToEnd::FindWindow(const std::string& title) const {
  const auto end = Clock::now() + 15s;
  while (Clock::now() < end) {
    // The title is a pattern; only the first id listed is used, and "" after 15 s without a match.
    const ToolResult found = Tool({"xdotool", "search", "--onlyvisible", "--name", title});
    std::string id = found.output.substr(0, found.output.find('\n'));
    if (found.ok && !id.empty()) return id;
    std::this_thread::sleep_for(100ms);
  }
  return "";
}

std::string WindowEndToEnd::WindowName(const std::string& window) const {
  return Trim(Tool({"xdotool", "getwindowname", window}).output);
}

void WindowEndToEnd::StartWindow(const std::vector<std::string>& args,
                                 const std::vector<std::string>& env, bool waitForToken) {
  // Counted before the spawn so a request made during start-up still counts.
  const int tokens = service_->TokenRequests();
  std::vector<std::string> argv = {BuildDir() + "/app/sorvanel"};
  argv.insert(argv.end(), args.begin(), args.end());
  window_ = std::make_unique<Child>(argv, Env(env));
  ASSERT_TRUE(window_->started());
  // "Sorvanel", or its caption while a picture of the command line is under way.
  windowId_ = FindWindow("^Sorvanel($| —)");
  ASSERT_FALSE(windowId_.empty());
  const ToolResult geometry = Tool({"xdotool", "getwindowgeometry", "--shell", windowId_});
  ASSERT_TRUE(geometry.ok);
  std::istringstream lines(geometry.output);
  for (std::string line; std::getline(lines, line);) {
    // Window position plus the fixed offset: X=100 gives boxX_ 322.
    if (line.rfind("X=", 0) == 0) boxX_ = std::stoi(line.substr(2)) + kBoxCentreX;
    if (line.rfind("Y=", 0) == 0) boxY_ = std::stoi(line.substr(2)) + kBoxCentreY;
  }
  if (!waitForToken) return;
  const auto end = Clock::now() + 15s;
  while (service_->TokenRequests() == tokens && Clock::now() < end)
    std::this_thread::sleep_for(50ms);
  ASSERT_GT(service_->TokenRequests(), tokens);
  // A fixed pause, since the token count rises before the window has handled the reply.
  std::this_thread::sleep_for(1s);  // the reply's way back to the GUI thread
}

void WindowEndToEnd::StartSource(std::vector<std::string> args) {
  source_.reset();
  // The path depends only on the test process, so each new source reuses and truncates it after
  // the old source has ended.
  sourceOutput_ = "/tmp/sorvanel-e2e-source-" + std::to_string(getpid());
  args.insert(args.begin(), BuildDir() + "/tests/app/sorvanel_drag_source");
  source_ = std::make_unique<Child>(args, Env(), sourceOutput_);
  ASSERT_TRUE(source_->started());
  ASSERT_FALSE(FindWindow("^Sorvanel drag source$").empty());
}

std::string WindowEndToEnd::Drag(const std::string& keys) const {
  // Lines already in the file are skipped, so only this drag's report counts.
  const std::size_t before = ReadFile(sourceOutput_).size();
  std::vector<std::string> held;
  std::istringstream split(keys);
  // "ctrl+shift" becomes ctrl then shift; "" holds no key.
  for (std::string key; std::getline(split, key, '+');) held.push_back(key);
  for (const std::string& key : held) Xdo({"keydown", key});
  // The source is 200x100 at (20, 20), so (120, 70) is its centre.
  Xdo({"mousemove", "120", "70", "mousedown", "1"});
  for (int step = 1; step <= 6; ++step) {
    // Six linear steps: with boxX_ 322, step 3 is at 120 + 202*3/6 = 221; the pauses let the drag
    // start and the target see each move.
    Xdo({"mousemove", std::to_string(120 + (boxX_ - 120) * step / 6),
         std::to_string(70 + (boxY_ - 70) * step / 6)});
    std::this_thread::sleep_for(80ms);
  }
  std::this_thread::sleep_for(200ms);
  Xdo({"mouseup", "1"});
  // Keys are released in reverse order of pressing.
  for (auto k = held.rbegin(); k != held.rend(); ++k) Xdo({"keyup", *k});
  const auto end = Clock::now() + 10s;
  while (Clock::now() < end) {
    const std::string output = ReadFile(sourceOutput_);
    const std::size_t line = output.find("drop: ", before);
    if (line != std::string::npos && output.find('\n', line) != std::string::npos)
      return Trim(output.substr(line + 6, output.find('\n', line) - line - 6));
    std::this_thread::sleep_for(50ms);
  }
  return "";
}

void WindowEndToEnd::ClickBox() const {
  Xdo({"mousemove", std::to_string(boxX_), std::to_string(boxY_), "click", "1"});
}

std::string WindowEndToEnd::Content() const {
  // An empty box copies nothing: the clipboard must not hold an earlier copy then.
  Tool({BuildDir() + "/tests/app/sorvanel_x_helper", "clear"});
  ClickBox();
  Xdo({"key", "ctrl+a", "ctrl+c"});
  return Tool({BuildDir() + "/tests/app/sorvanel_x_helper", "clipboard"}).output;
}

std::string WindowEndToEnd::WaitForContent(const std::string& expected) const {
  std::string seen;
  const auto end = Clock::now() + 15s;
  while (Clock::now() < end) {
    // Returns the last content seen even when it never matched within 15 s.
    seen = Content();
    if (seen == expected) break;
    std::this_thread::sleep_for(200ms);
  }
  return seen;
}

std::string WindowEndToEnd::BoxShot(const std::string& name) {
  const std::string shot = "/tmp/sorvanel-e2e-" + std::to_string(getpid()) + "-" + name + ".png";
  // The path is recorded before the capture, so TearDown removes it even when import fails and ""
  // is returned.
  shots_.push_back(shot);
  // The box's inside, clear of its border and of the caret at the start of a line.
  const std::string crop = "410x400+" + std::to_string(boxX_ - kBoxCentreX + 20) + "+" +
                           std::to_string(boxY_ - kBoxCentreY + 10);
  if (!Tool({"import", "-window", "root", "-crop", crop, shot}).ok) return "";
  return shot;
}

double WindowEndToEnd::Darkest(const std::string& shot) const {
  const ToolResult darkest =
      Tool({"convert", shot, "-colorspace", "Gray", "-format", "%[fx:minima]", "info:"});
  // Failure or empty output gives 2.0, which is above 0.9, so ShowsPlaceholderOnly is false then.
  return darkest.ok && !Trim(darkest.output).empty() ? std::stod(Trim(darkest.output)) : 2.0;
}

}  // namespace sorvanel::test
