// The board's command line and its defaults, which follow the XDG base directories and
// the machine's cores.
#include "board/options.h"

#include <charconv>
#include <climits>
#include <cstdlib>
#include <string_view>
#include <thread>
#include <unistd.h>

#include "board/version.h"

namespace {

const char* const USAGE =
    "Usage: starshards-board [OPTION]...\n"
    "A score board for Starshards whose every run is played again before it is ranked.\n"
    "\n"
    "  --listen HOST:PORT            where to serve (default 127.0.0.1:8080)\n"
    "  --database sqlite:PATH        the SQLite file (default\n"
    "                                $XDG_DATA_HOME/starshards-board/board.sqlite)\n"
    "  --database postgresql://...   a PostgreSQL board (a libpq connection URI)\n"
    "  --submissions-per-minute N    runs one address may send a minute (default 10,\n"
    "                                0 for no limit)\n"
    "  --verifiers N                 recordings checked at once (default: the cores)\n"
    "  --queue N                     recordings that may wait for a verifier\n"
    "                                (default: 4 a verifier); more are answered 503\n"
    "  --verifier PATH               the starshards-replay program (default: the one\n"
    "                                beside this program)\n"
    "  --verify-seconds N            CPU time of one check, and half its deadline\n"
    "                                on the wall clock (default 60)\n"
    "  --verify-memory MIB           address space of one check (default 1024;\n"
    "                                0 for none, as a sanitized build needs)\n"
    "  --site DIR                    the browser build's folder, served under /play/\n"
    "  --max-connections N           connections held at once (default 1000)\n"
    "  --behind-proxy                the client's address is the X-Real-IP header\n"
    "                                that the proxy in front sets\n"
    "  --help                        this text\n"
    "  --version                     the version\n";

// Writes out only on success, so a refused value leaves it as it was. from_chars stops at the
// first character that is no digit, and the test of end then refuses "10x"; blanks in front are
// refused too.
bool parse_int(std::string_view text, int low, int high, int& out)
{
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high) {
        return false;
    }
    out = value;
    return true;
}

// Splits at the last colon, because an IPv6 address has colons of its own: "[::1]:8080" gives host
// "::1" and port 8080. An empty host is refused; port 0 is accepted and leaves the choice of port
// to the system.
bool parse_listen(std::string_view text, board_options& o)
{
    size_t colon = text.rfind(':');
    if (colon == std::string_view::npos || colon == 0) {
        return false;
    }
    std::string_view host = text.substr(0, colon);
    // The brackets belong to the written form, and the resolver is given the bare address.
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    }
    int port = 0;
    if (!parse_int(text.substr(colon + 1), 0, 65535, port)) {
        return false;
    }
    o.host = std::string(host);
    o.port = static_cast<uint16_t>(port);
    return true;
}

// $XDG_DATA_HOME/starshards-board/board.sqlite, XDG_DATA_HOME falling back to
// ~/.local/share where it is unset or not absolute, as the base directories say.
std::string default_database()
{
    const char* data_home = std::getenv("XDG_DATA_HOME");
    std::string base;
    if (data_home != nullptr && data_home[0] == '/') {
        base = data_home;
    } else {
        // With HOME unset or empty the path is relative to the working directory,
        // "./.local/share".
        const char* home = std::getenv("HOME");
        base = std::string(home != nullptr && home[0] != '\0' ? home : ".") + "/.local/share";
    }
    return "sqlite:" + base + "/starshards-board/board.sqlite";
}

// starshards-replay beside this program (as in the build's folder), or else where the
// game installs it.
std::string default_verifier()
{
    char path[PATH_MAX];
    // readlink writes no terminating zero, so the string is built from the length it returns; -1
    // means the link could not be read.
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n > 0) {
        std::string self(path, static_cast<size_t>(n));
        // The part up to and including the last slash is kept: "/opt/b/board" gives "/opt/b/".
        std::string beside = self.substr(0, self.rfind('/') + 1) + "starshards-replay";
        if (access(beside.c_str(), X_OK) == 0) {
            return beside;
        }
    }
    return STARSHARDS_BOARD_REPLAY;
}

// run stays false and status is 2, which makes main print the text to standard error and exit with
// 2. It starts from fresh options, so values stored before the error are dropped.
parsed_options failure(std::string text)
{
    parsed_options p;
    p.status = 2;
    p.text = "starshards-board: " + text + "\nTry 'starshards-board --help'.\n";
    return p;
}

}  // namespace

parsed_options parse_options(int argc, char** argv)
{
    parsed_options p;
    board_options& o = p.options;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        // Help and version end the parsing at once: arguments after them are not looked at, while
        // an error before them has already been returned.
        if (arg == "--help") {
            p.text = USAGE;
            return p;
        }
        if (arg == "--version") {
            p.text = std::string("starshards-board ") + STARSHARDS_BOARD_VERSION + "\n";
            return p;
        }
        if (arg == "--behind-proxy") {
            o.behind_proxy = true;
            continue;
        }
        // Accepts "--queue=8" and "--queue 8" alike. Without an equals sign find gives npos, and
        // substr then takes the whole argument as the name.
        std::string_view value;
        size_t equals = arg.find('=');
        std::string_view name = arg.substr(0, equals);
        if (equals != std::string_view::npos) {
            value = arg.substr(equals + 1);
        } else if (i + 1 < argc) {
            // The next argument is taken as the value whatever it looks like, so "--site --help"
            // names a folder "--help". The step of i keeps it from being read again as an option.
            value = argv[++i];
        } else {
            return failure(std::string(arg) + " needs a value");
        }
        bool ok = true;
        if (name == "--listen") {
            ok = parse_listen(value, o);
        } else if (name == "--database") {
            // Only the scheme is judged here; a path or URI that cannot be opened shows when
            // run_board opens the store.
            ok = value.starts_with("sqlite:") || value.starts_with("postgresql://") ||
                 value.starts_with("postgres://");
            o.database = value;
        } else if (name == "--submissions-per-minute") {
            ok = parse_int(value, 0, 1000000, o.submissions_per_minute);
        } else if (name == "--verifiers") {
            ok = parse_int(value, 1, 1024, o.verifiers);
        } else if (name == "--queue") {
            ok = parse_int(value, 1, 100000, o.queue);
        } else if (name == "--verifier") {
            o.verifier = value;
        } else if (name == "--verify-seconds") {
            ok = parse_int(value, 1, 86400, o.verify_seconds);
        } else if (name == "--verify-memory") {
            // Accepts 0, which means no limit, or 16 to 1048576 MiB. The second test reads the
            // value that parse_int has just stored, so the order matters.
            ok = parse_int(value, 0, 1 << 20, o.verify_memory_mib) &&
                 (o.verify_memory_mib == 0 || o.verify_memory_mib >= 16);
        } else if (name == "--site") {
            o.site = value;
        } else if (name == "--max-connections") {
            ok = parse_int(value, 1, 1000000, o.max_connections);
        } else {
            return failure("unknown option " + std::string(name));
        }
        // The empty test is for the text options: "--verifier=" leaves ok true and would otherwise
        // pass for an option not given.
        if (!ok || value.empty()) {
            return failure("bad value for " + std::string(name) + ": '" + std::string(value) + "'");
        }
    }
    // Empty text and 0 mark what was not given. For verifiers and queue the command line refuses
    // 0, so the mark cannot be mistaken for a choice.
    if (o.database.empty()) {
        o.database = default_database();
    }
    if (o.verifiers == 0) {
        // hardware_concurrency may return 0 when the count is unknown, and one verifier is then
        // used.
        o.verifiers = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    }
    if (o.queue == 0) {
        // Must follow the choice of verifiers, since it multiplies it: 8 verifiers give a queue of
        // 32.
        o.queue = 4 * o.verifiers;
    }
    if (o.verifier.empty()) {
        o.verifier = default_verifier();
    }
    p.run = true;
    return p;
}
