/*
 * Turns argv into Options with CLI11. The default text mode takes its pictures before any
 * sub-command, and each of four sub-commands takes its own pictures; all of them share the service
 * options. ParseOptions builds the app, parses it, then sets the recognition from whichever
 * sub-command was parsed and has ModeError check the rules CLI11 cannot express. Every failure is
 * printed here, so the caller only acts on the status; help and version end the run with status
 * kText.
 */
#include "cli/options.h"

#include <CLI/CLI.hpp>

#include <iostream>
#include <map>

namespace sorvanel::cli {
namespace {

constexpr const char* kDescription =
    "Recognises the text in pictures through the recognition service and writes it to "
    "standard output in UTF-8, one line per recognised line. A PICTURE is a file, an "
    "http:// or https:// address, or - for the picture's bytes on standard input.";

// Binds the sub-command's required pictures straight into options.pictures, which stays empty for
// text mode until ParseOptions copies the top-level ones over.
CLI::App* AddRecognition(CLI::App& app, const char* name, const char* description,
                         Options& options) {
  CLI::App* command = app.add_subcommand(name, description);
  command->add_option("PICTURE", options.pictures, "file, web address, or - for standard input")
      ->required();
  // The service options may stand after the sub-command too.
  command->fallthrough();
  return command;
}

// A time limit from a millisecond to a day: the web layer counts in milliseconds, and a
// limit beyond a day is no limit a user means.
const CLI::Validator kSeconds = CLI::Range(0.001, 86400.0).description("");

// All of these sit on the top-level app; with fallthrough on each sub-command they are also
// accepted after it. TakeLast, set before this is called, applies to each of them.
void AddServiceOptions(CLI::App& app, Options& options) {
  app.add_option("--host", options.host, "service host and port, e.g. ocr.example.test:8443")
      ->type_name("HOST[:PORT]")
      ->group("Service");
  app.add_option("--ca-file", options.caFile,
                 "PEM file of authorities trusted for the service besides the system's")
      ->type_name("FILE")
      ->check(CLI::ExistingFile.description(""))
      ->group("Service");
  app.add_option("--connect-timeout", options.connectTimeout,
                 "longest wait for a connection, in seconds (default 60)")
      ->type_name("SECONDS")
      ->check(kSeconds)
      ->group("Service");
  app.add_option("--stall-timeout", options.stallTimeout,
                 "longest wait without data during an exchange, in seconds (default 60)")
      ->type_name("SECONDS")
      ->check(kSeconds)
      ->group("Service");
  // The range check rejects 0 and anything above kMaxJobs at parse time, so later code may take
  // jobs as 1 to 64.
  app.add_option("-j,--jobs", options.jobs,
                 "recognise up to N pictures at once (1 to 64, default 1); output keeps the "
                 "order given")
      ->type_name("N")
      ->check(CLI::Range(1, kMaxJobs).description(""))
      ->group("Service");
  app.add_flag("-v,--verbose", options.verbose,
               "tell on standard error each recognition tried again (busy service, dropped "
               "connection, gateway error) and why")
      ->group("Service");
}

// The rules that CLI11 cannot say: which options belong to which mode.
std::optional<std::string> ModeError(const Options& options, bool picturesBeforeCommand,
                                     bool textOptionsGiven) {
  // Text mode needs its own check because its PICTURE option is not required: a command line with
  // no sub-command and no picture would parse.
  if (options.recognition == Recognition::kText) {
    if (options.pictures.empty()) return "no picture given";
  } else {
    if (textOptionsGiven) return "--kind, --json and --probability apply to text recognition only";
    // Pictures given to the top-level app while a sub-command was chosen would otherwise be
    // dropped silently, since only text mode copies textPictures.
    if (picturesBeforeCommand) return "pictures must follow the sub-command";
  }
  int standardInputs = 0;
  // Standard input can be read only once, so "a - b -" is refused here; the bool adds 1 for each
  // "-".
  for (const std::string& picture : options.pictures) standardInputs += picture == "-";
  if (standardInputs > 1) return "standard input (-) can be given only once";
  return std::nullopt;
}

}  // namespace

ParseResult ParseOptions(int argc, char** argv) {
  Options options;
  // The second argument is the program name shown in help and usage lines.
  CLI::App app(kDescription, "sorvanel-ocr");
  // An option given twice takes its last value, as a script that appends options expects.
  app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  // The version text is built by string-literal concatenation with the SORVANEL_VERSION macro.
  app.set_version_flag("-V,--version", "sorvanel-ocr " SORVANEL_VERSION);
  app.footer(
      "Keys: SORVANEL_API_KEY and SORVANEL_SECRET_KEY in the environment, else the "
      "build's. Service: SORVANEL_SERVICE_HOST and SORVANEL_SERVICE_CA_FILE, overridden by "
      "--host and --ca-file.\nExit status: 0 text, 1 no text, 2 usage, 3 service, 4 unreadable "
      "picture.\n"
      "See sorvanel-ocr(1).");

  // Kept apart from options.pictures so that pictures given before a sub-command can be told from
  // those given after it.
  std::vector<std::string> textPictures;
  app.add_option("PICTURE", textPictures, "file, web address, or - for standard input");
  // The transformer maps the words to 0, 1 and 2 in any letter case, so "--kind Rare" stores 2 in
  // options.kind.
  app.add_option("-k,--kind", options.kind,
                 "the recognition: accurate (the default), standard, or rare (rare characters)")
      ->type_name("standard|accurate|rare")
      ->transform(CLI::CheckedTransformer(
                      std::map<std::string, int>{{"standard", 0}, {"accurate", 1}, {"rare", 2}},
                      CLI::ignore_case)
                      .description(""));
  app.add_flag("--json", options.json,
               "one JSON object per picture and line: picture, lines, reply, error");
  app.add_flag("-p,--probability", options.probability,
               "ask for each line's confidence values (shown with --json)");
  AddServiceOptions(app, options);

  CLI::App* idCard = AddRecognition(app, "id-card", "recognise an identity card", options);
  idCard->add_flag("--back", options.idCardBack, "the side with the emblem (default: photo)");
  idCard->add_flag("--detect-direction", options.detectDirection, "detect and correct rotation");
  idCard->add_flag("--detect-risk", options.detectRisk, "detect copies and altered cards");
  CLI::App* bankCard = AddRecognition(app, "bank-card", "recognise a bank card", options);
  CLI::App* plate = AddRecognition(app, "plate", "recognise vehicle number plates", options);
  plate->add_flag("--multi", options.multiPlate, "every plate in the picture, not only one");
  CLI::App* webImage = AddRecognition(app, "web-image", "recognise text in a web picture", options);
  // Zero or one sub-command: none means text recognition, and a second one is a parse error.
  app.require_subcommand(0, 1);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // CLI11 reports --help and --version as ParseErrors carrying the success code; app.exit prints
    // their text.
    if (error.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) {
      app.exit(error);  // --help or --version
      return {std::nullopt, ExitStatus::kText};
    }
    std::cerr << "sorvanel-ocr: " << error.what() << "\n"
              << "Try 'sorvanel-ocr --help' for more information.\n";
    return {std::nullopt, ExitStatus::kUsage};
  }

  // Only one of these can hold because of require_subcommand(0, 1); with none, recognition keeps
  // its kText default.
  if (idCard->parsed()) options.recognition = Recognition::kIdCard;
  if (bankCard->parsed()) options.recognition = Recognition::kBankCard;
  if (plate->parsed()) options.recognition = Recognition::kPlate;
  if (webImage->parsed()) options.recognition = Recognition::kWebImage;
  if (options.recognition == Recognition::kText) options.pictures = textPictures;
  // count tells whether an option appeared on the command line at all, so "--kind accurate", the
  // default value, still counts as given.
  const bool textOptionsGiven =
      app.count("--kind") + app.count("--json") + app.count("--probability") > 0;
  if (std::optional<std::string> error =
          ModeError(options, options.recognition != Recognition::kText && !textPictures.empty(),
                    textOptionsGiven)) {
    std::cerr << "sorvanel-ocr: " << *error << "\n"
              << "Try 'sorvanel-ocr --help' for more information.\n";
    return {std::nullopt, ExitStatus::kUsage};
  }
  return {std::move(options), ExitStatus::kText};
}

}  // namespace sorvanel::cli
