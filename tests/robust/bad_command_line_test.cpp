// Random command lines against the built program: random bytes, near misses of the options,
// very long arguments and very many of them. What each list must give is decided here from
// the command-line rules alone: the first argument that is not a flag decides, a printing
// option with its text and status 0, anything else with the usage text on standard error and
// status 1; a list of flags only starts the program, which then stops for want of data/.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "harness.h"
#include "sdl12_compat.h"

namespace {

enum class outcome { help, versions, copying, usage_out, usage_err, starts };

struct option_form {
    const char* long_form;
    const char* short_form;
    outcome out;  // starts: a flag, the walk goes on
};
constexpr option_form FORMS[] = {
    {"--fullscreen", "-f", outcome::starts},
    {"--nosound",    "-q", outcome::starts},
    {"--help",       "-h", outcome::help},
    {"--version",    "-v", outcome::versions},
    {"--copying",    "-c", outcome::copying},
    {"--usage",      "-u", outcome::usage_out},
};
constexpr int FORM_COUNT = sizeof FORMS / sizeof FORMS[0];

// The reference: arguments in order, each compared whole and case-sensitively.
outcome decide(const std::vector<std::string>& args)
{
    for (const std::string& arg : args) {
        const option_form* match = nullptr;
        for (const option_form& f : FORMS) {
            if (arg == f.long_form || arg == f.short_form) {
                match = &f;
            }
        }
        if (match == nullptr) {
            return outcome::usage_err;
        }
        if (match->out != outcome::starts) {
            return match->out;
        }
    }
    return outcome::starts;
}

const std::string VERSION_LINE = "Starshards - Version 1.1.0 (2002.04.20)\n";

std::string usage(const std::string& name)
{
    return "Usage: " + name + " {--help | --usage | --version | --copying }\n"
           "       " + name + " [--fullscreen] [--nosound]\n\n";
}

struct generator {
    std::mt19937 rng;

    int below(int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }

    // Any bytes but NUL, which cannot stand in an argument.
    std::string random_bytes(size_t n)
    {
        std::string s(n, '\0');
        for (char& ch : s) {
            ch = static_cast<char>(1 + below(255));
        }
        return s;
    }

    std::string form()
    {
        const option_form& f = FORMS[below(FORM_COUNT)];
        return below(2) == 0 ? f.long_form : f.short_form;
    }

    std::string flag()
    {
        const option_form& f = FORMS[below(2)];
        return below(2) == 0 ? f.long_form : f.short_form;
    }

    // One letter changed in case, dropped, doubled or added; a grouped or a stray dash; an
    // option value; blanks or a line feed around a form.
    std::string near_miss()
    {
        std::string s = form();
        const size_t at = static_cast<size_t>(below(static_cast<int>(s.size())));
        switch (below(9)) {
        case 0: s[at] = static_cast<char>(s[at] ^ 0x20); break;
        case 1: s.erase(at, 1); break;
        case 2: s.insert(at, 1, s[at]); break;
        case 3: s += static_cast<char>('a' + below(26)); break;
        case 4: s = "-" + s; break;
        case 5: s = "-fq"; break;
        case 6: s = below(2) == 0 ? "--" : "-"; break;
        case 7: s += "=1"; break;
        default: s = below(2) == 0 ? " " + s : s + "\n"; break;
        }
        return s;
    }

    std::string argument()
    {
        switch (below(20)) {
        case 0: return "";
        case 1: return random_bytes(static_cast<size_t>(1000 + below(100000)));
        case 2: case 3: case 4: case 5: return random_bytes(static_cast<size_t>(1 + below(20)));
        case 6: case 7: case 8: case 9: return near_miss();
        case 10: case 11: return form();
        default: return flag();
        }
    }

    // Mostly a few arguments; also flags only, long runs of flags ended by anything, and a
    // program name of random bytes.
    std::vector<std::string> arguments()
    {
        std::vector<std::string> args;
        switch (below(8)) {
        case 0: {
            const int n = below(5);
            for (int i = 0; i < n; ++i) {
                args.push_back(flag());
            }
            break;
        }
        case 1: {
            const int n = 100 + below(2000);
            for (int i = 0; i < n; ++i) {
                args.push_back(flag());
            }
            args.push_back(argument());
            for (int i = below(3); i > 0; --i) {
                args.push_back(argument());
            }
            break;
        }
        default: {
            const int n = 1 + below(7);
            for (int i = 0; i < n; ++i) {
                args.push_back(argument());
            }
            break;
        }
        }
        return args;
    }

    std::string program_name(const std::string& path)
    {
        switch (below(8)) {
        case 0: return random_bytes(static_cast<size_t>(1 + below(40)));
        case 1: return "";
        default: return path;
        }
    }
};

// An argument list for a failure message: lengths for long arguments, bytes escaped.
std::string describe(const std::vector<std::string>& argv)
{
    std::string text;
    for (const std::string& arg : argv) {
        text += " '";
        if (arg.size() > 60) {
            text += "<" + std::to_string(arg.size()) + " bytes>";
        } else {
            for (const char ch : arg) {
                const auto u = static_cast<unsigned char>(ch);
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02x", u);
                text += u >= 0x20 && u < 0x7f && u != '\\' ? std::string(1, ch) : std::string(hex);
            }
        }
        text += "'";
    }
    if (text.size() > 2000) {
        text = text.substr(0, 2000) + " ... (" + std::to_string(argv.size()) + " in all)";
    }
    return text;
}

constexpr int SHARDS = 8;
constexpr int LISTS_PER_SHARD = 400;

class BadCommandLine : public testing::TestWithParam<int> {};

TEST_P(BadCommandLine, GivesTheUsageOrThePrintingFormThatComesFirst)
{
    const char* seed_text = std::getenv("STARSHARDS_ARGS_SEED");
    const uint32_t seed = (seed_text != nullptr ? static_cast<uint32_t>(std::strtoul(seed_text, nullptr, 0))
                                                : 20261222u) + static_cast<uint32_t>(GetParam());
    generator gen{std::mt19937(seed)};

    // No data/ in the working directory: a list that starts the program stops at the background.
    harness::temp_dir work;
    harness::temp_dir home;
    const auto state = home.path / ".starshards-state";
    harness::write_file(state, "Starshards State File\nkept as it is\n");
    const std::vector<std::string> env = {
        "HOME=" + home.path.string(),
        "SDL_VIDEODRIVER=dummy",
        "SDL_AUDIODRIVER=dummy",
    };

    // The texts of the printing forms, from a run of each alone.
    auto alone = [&](const char* form) {
        harness::launch_request request;
        request.argv = {harness::program_path(), form};
        request.env = env;
        request.cwd = work.path;
        return harness::run(request).out;
    };
    const std::string help = alone("--help");
    const std::string copying = alone("--copying");
    ASSERT_EQ(help.compare(0, VERSION_LINE.size(), VERSION_LINE), 0) << help;
    ASSERT_EQ(copying.compare(0, VERSION_LINE.size(), VERSION_LINE), 0) << copying;
    ASSERT_GT(help.size(), VERSION_LINE.size());
    ASSERT_GT(copying.size(), VERSION_LINE.size());

    int seen[6] = {};
    const std::string no_background =
        harness::error_block("I could not open the background image:\ndata/images/redspot-e.bmp",
                             sdl_error_words().no_background);
    for (int list = 0; list < LISTS_PER_SHARD; ++list) {
        const std::vector<std::string> args = gen.arguments();
        harness::launch_request request;
        request.argv = {gen.program_name(harness::program_path())};
        request.argv.insert(request.argv.end(), args.begin(), args.end());
        request.env = env;
        request.cwd = work.path;
        const harness::run_result r = harness::run(request);

        const std::string name = request.argv[0];
        std::string out;
        std::string err;
        int status = 0;
        const outcome expected = decide(args);
        ++seen[static_cast<int>(expected)];
        switch (expected) {
        case outcome::help:      out = help; break;
        case outcome::versions:  out = VERSION_LINE + "State format file version 2001.12.01e\n"; break;
        case outcome::copying:   out = copying; break;
        case outcome::usage_out: out = usage(name); break;
        case outcome::usage_err: err = usage(name); status = 1; break;
        case outcome::starts:    err = no_background; status = 1; break;
        }
        const std::string context = "seed " + std::to_string(seed) + ", list " + std::to_string(list)
                                    + ":" + describe(request.argv);
        ASSERT_FALSE(r.timed_out) << context;
        ASSERT_EQ(r.signal, 0) << context;
        ASSERT_EQ(r.exit_status, status) << context << "\n" << r.err;
        ASSERT_EQ(r.out, out) << context;
        ASSERT_EQ(r.err, err) << context;
    }
    // Every outcome came up, so that no part of the rules went untried.
    for (const int n : seen) {
        EXPECT_GT(n, 0) << "seed " << seed;
    }
    EXPECT_EQ(harness::read_file(state), "Starshards State File\nkept as it is\n");
    EXPECT_EQ(harness::list_dir(home.path), std::vector<std::string>{".starshards-state"});
}

INSTANTIATE_TEST_SUITE_P(Shards, BadCommandLine, testing::Range(0, SHARDS));

} // namespace
