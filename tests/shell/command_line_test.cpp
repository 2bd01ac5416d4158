// The command line of the built program: every form, its output, its exit status, and
// that a printing form or a bad argument ends the run before SDL, the data files or the state file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "harness.h"

namespace {

namespace fs = std::filesystem;
using harness::read_file;
using harness::read_lines;

// Runs the built program for each row of CASES and compares standard output, standard error and
// exit status with complete texts. run_case prepares fresh directories and an environment that
// records start-up activity, runs the program and checks that no trace of start-up was left. Its
// result goes back to one of two parameterized tests: one captures the output, the other sends it
// to a full device. argv0_of supplies the name for both the run and the expected usage text, so
// the two agree.
const std::string VERSION = "Starshards - Version 1.1.0 (2002.04.20)\n";
// Has to stay below VERSION: within one source file such strings are initialised in order of
// definition, and an earlier use would read a string not yet built. HELP and COPYING depend on the
// same order.
const std::string VERSIONS = VERSION + "State format file version 2001.12.01e\n";

// The seven spaces bring the text after "Music:" to column 13, the width of "Programming: ".
const std::string HELP = VERSION +
    "\n"
    "Programming: Arno Vestlund of Greyfern Softworks - arno@greyfern.example\n"
    "Music:" + std::string(7, ' ') +
    "Joel Halvard (\"Tidewater\" of Northlight) - tidewater@northlight.example\n"
    "\n"
    "Keyboard controls:\n"
    "  Left/Right - Rotate ship\n"
    "  Up         - Thrust engines\n"
    "  Space      - Fire weapons\n"
    "  Shift      - Respawn after death (or wait)\n"
    "  Escape     - Return to title screen\n"
    "\n"
    "Joystick controls:\n"
    "  Left/Right - Rotate ship\n"
    "  Fire-A     - Thrust engines\n"
    "  Fire-B     - Fire weapons\n"
    "\n"
    "Run with \"--usage\" for command-line options...\n"
    "Run with \"--copying\" for copying information...\n"
    "\n";

const std::string COPYING = VERSION +
    "\n"
    "Copyright (c) 2002, 2026 Arno Vestlund, Greyfern Softworks.\n"
    "\n"
    "Starshards is free software, released under the MIT License:\n"
    "you may use, copy, modify and distribute it, with or without changes,\n"
    "as long as the copyright notice and the licence text go with it.\n"
    "It comes with no warranty of any kind.\n"
    "\n"
    "The full terms are in the file LICENSE that comes with the program.\n"
    "\n";

// The name is argv[0] exactly as given, path and spaces included. The second line is indented by
// seven spaces, the width of "Usage: ".
std::string usage(const std::string& name)
{
    return "Usage: " + name + " {--help | --usage | --version | --copying }\n"
           "       " + name + " [--fullscreen] [--nosound]\n\n";
}

// The two usage values stand for the same text; usage_out expects it on standard output with
// status 0, usage_err on standard error with status 1.
enum class output { help, versions, copying, usage_out, usage_err };

struct command_case {
    const char* name;
    std::vector<std::string> args;
    output expected;
    const char* argv0 = "";  // argv[0] as the case invokes the program; empty means the program's real path
};

// Arguments count from left to right: flags let the reading go on, and the first printing form or
// bad argument decides. So "--help --bogus" prints the help, while "--bogus --help" is an error.
// Each name becomes part of a test name, so it must be unique and made of letters, digits or
// underscores.
const command_case CASES[] = {
    {"Help",                      {"--help"},                     output::help},
    {"HelpShort",                 {"-h"},                         output::help},
    {"Version",                   {"--version"},                  output::versions},
    {"VersionShort",              {"-v"},                         output::versions},
    {"Copying",                   {"--copying"},                  output::copying},
    {"CopyingShort",              {"-c"},                         output::copying},
    {"Usage",                     {"--usage"},                    output::usage_out},
    {"UsageShort",                {"-u"},                         output::usage_out},
    {"FullscreenThenVersion",     {"--fullscreen", "--version"},  output::versions},
    {"FullscreenShortThenVersion", {"-f", "--version"},           output::versions},
    {"NosoundThenVersion",        {"--nosound", "--version"},     output::versions},
    {"NosoundShortThenHelp",      {"-q", "-h"},                   output::help},
    {"BothFlagsThenUsage",        {"-f", "-q", "-u"},             output::usage_out},
    {"RepeatedFlagsThenCopying",  {"-f", "-f", "-q", "-q", "-c"}, output::copying},
    {"GroupedShortForms",         {"-fq"},                        output::usage_err},
    {"GroupedShortFormsReversed", {"-qf"},                        output::usage_err},
    {"LongFormWrongCase",         {"--Help"},                     output::usage_err},
    {"ShortFormWrongCase",        {"-V"},                         output::usage_err},
    {"LongFormAllCapitals",       {"--VERSION"},                  output::usage_err},
    {"EmptyArgument",             {""},                           output::usage_err},
    {"AbbreviatedLongForm",       {"--hel"},                      output::usage_err},
    {"OptionWithValue",           {"--help=yes"},                 output::usage_err},
    {"LongFormWithOneDash",       {"-help"},                      output::usage_err},
    {"PlainArgument",             {"help"},                       output::usage_err},
    {"EndOfOptionsMarker",        {"--"},                         output::usage_err},
    {"LoneDash",                  {"-"},                          output::usage_err},
    {"HelpBeforeBadArgument",     {"--help", "--bogus"},          output::help},
    {"BadArgumentBeforeHelp",     {"--bogus", "--help"},          output::usage_err},
    {"VersionBeforeBadArgument",  {"-v", "-x"},                   output::versions},
    {"BadArgumentBeforeVersion",  {"-x", "-v"},                   output::usage_err},
    {"FirstPrintingFormWins",     {"--version", "--help"},        output::versions},
    {"FlagThenBadArgument",       {"--nosound", "bogus"},         output::usage_err},
    {"UsageNamesArgv0AsInvoked",  {"-u"},                         output::usage_out, "./ss"},
    {"ErrorNamesArgv0AsInvoked",  {"-z"},                         output::usage_err, "/opt/my games/starshards"},
};

// GoogleTest finds this overload by argument type and shows the case name in failures, instead of
// the raw bytes of the struct.
void PrintTo(const command_case& c, std::ostream* os)
{
    *os << c.name;
}

// Runs the case's command line, with standard output going to stdout_to when that is
// set, and checks that nothing of the start-up happened: no system volume, no data
// file, no state file.
harness::run_result run_case(const command_case& c, const std::string& argv0,
                             const fs::path& stdout_to = {})
{
    // Three separate directories: the logs stay out of work and home, so the listings below show
    // only what the program itself left there.
    harness::temp_dir work;
    harness::temp_dir home;
    harness::temp_dir logs;

    // An existing state file that the run must leave as it is.
    const fs::path state = home.path / ".starshards-state";
    // The second line is not a valid version, so a run that loaded this file would print the
    // version message and upset the comparison of standard error.
    const std::string state_content = "Starshards State File\nkept as it is\n";
    harness::write_file(state, state_content);
    // A day back, so that even rewriting the file with the same content would show as a changed
    // time.
    const fs::file_time_type state_time = fs::file_time_type::clock::now() - std::chrono::hours(24);
    fs::last_write_time(state, state_time);

    const fs::path mixer_log = logs.path / "mixer";
    const fs::path open_log = logs.path / "opens";

    harness::launch_request request;
    request.argv.push_back(argv0);
    request.argv.insert(request.argv.end(), c.args.begin(), c.args.end());
    // No DISPLAY: a run that reached SDL would fail on the X11 driver with a message.
    request.env = {
        "HOME=" + home.path.string(),
        "SDL_VIDEODRIVER=x11",
        "SDL_AUDIODRIVER=dummy",
        "FAKE_MIXER_LOG=" + mixer_log.string(),
        "FAKE_MIXER_OPEN_LOG=" + open_log.string(),
    };
    request.cwd = work.path;
    request.stdout_to = stdout_to;
    const harness::run_result r = harness::run(request);

    // EXPECT checks let one run report all its differences. ASSERT could not be used here, as it
    // needs a function that returns void.
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.signal, 0);
    EXPECT_FALSE(fs::exists(mixer_log)) << read_file(mixer_log);
    // Searches for part of the path, so relative and absolute names are both found.
    for (const std::string& opened : read_lines(open_log)) {
        EXPECT_EQ(opened.find("data/"), std::string::npos) << opened;
        EXPECT_EQ(opened.find(".starshards-state"), std::string::npos) << opened;
    }
    EXPECT_EQ(harness::list_dir(work.path), std::vector<std::string>{});
    EXPECT_EQ(harness::list_dir(home.path), std::vector<std::string>{".starshards-state"});
    EXPECT_EQ(read_file(state), state_content);
    EXPECT_EQ(fs::last_write_time(state), state_time);
    return r;
}

std::string argv0_of(const command_case& c)
{
    return *c.argv0 != '\0' ? c.argv0 : harness::program_path();
}

class CommandLine : public testing::TestWithParam<command_case> {};

TEST_P(CommandLine, PrintsExactlyAndEndsBeforeStartUp)
{
    const command_case& c = GetParam();
    const std::string argv0 = argv0_of(c);
    const harness::run_result r = run_case(c, argv0);

    std::string out;
    // Whichever text the switch leaves empty must be empty in the run too, so output on the wrong
    // stream fails.
    std::string err;
    int status = 0;
    switch (c.expected) {
    case output::help:      out = HELP;          break;
    case output::versions:  out = VERSIONS;      break;
    case output::copying:   out = COPYING;       break;
    case output::usage_out: out = usage(argv0);  break;
    case output::usage_err: err = usage(argv0); status = 1; break;
    }
    EXPECT_EQ(r.out, out);
    EXPECT_EQ(r.err, err);
    EXPECT_EQ(r.exit_status, status);
}

// A text that cannot reach standard output is a failure of the run that printed it;
// a bad argument, whose usage text goes to standard error, fails as it always does.
TEST_P(CommandLine, ReportsATextLostToAFullStandardOutput)
{
    // Writes to this device fail for lack of space. With buffered output the error may appear only
    // at the final flush, so a program that ignored that result would end with status 0.
    const fs::path full = "/dev/full";
    if (!fs::exists(full)) {
        GTEST_SKIP() << "this system has no /dev/full";
    }
    const command_case& c = GetParam();
    const std::string argv0 = argv0_of(c);
    const harness::run_result r = run_case(c, argv0, full);

    const bool printing = c.expected != output::usage_err;
    // The message starts with a fixed program name, even where argv[0] is "./ss". A bad argument
    // expects only its usage text, having nothing to lose on standard output.
    EXPECT_EQ(r.err, printing ? "starshards: write error: No space left on device\n" : usage(argv0));
    EXPECT_EQ(r.exit_status, 1);
}

INSTANTIATE_TEST_SUITE_P(Forms, CommandLine, testing::ValuesIn(CASES),
                         [](const testing::TestParamInfo<command_case>& info) { return info.param.name; });

}  // namespace
