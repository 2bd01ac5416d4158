// Reading requests strictly: a value that is not exactly what the board expects is refused,
// never repaired.
#include "board/requests.h"

#include <charconv>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace {

// The digit's value, or -1 for any other character, which decode takes as bad encoding. Capitals
// count here, while valid_start_token accepts small letters only.
int hex_digit(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Form encoding: a plus is a space and "%41" is A. One bad escape refuses the whole text. The
// decoded bytes may be of any value, so callers check the result themselves.
std::optional<std::string> decode(std::string_view text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%') {
            // Both digits must lie within the text: "%4" has size 2, so at i = 0 it is refused
            // before text[2] is read.
            if (i + 2 >= text.size()) {
                return std::nullopt;
            }
            int hi = hex_digit(text[i + 1]);
            int lo = hex_digit(text[i + 2]);
            if (hi < 0 || lo < 0) {
                return std::nullopt;
            }
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

// The first parameter of that name decides: "a=1&a=2" gives "1" for a. Names are compared as sent,
// without decoding.
std::optional<std::string> query_value(std::string_view query, std::string_view name)
{
    while (!query.empty()) {
        size_t amp = query.find('&');
        std::string_view pair = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        size_t eq = pair.find('=');
        if (pair.substr(0, eq) == name) {
            // A name without an equals sign yields an empty value, which differs from the nullopt
            // of an absent one.
            return decode(eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1));
        }
    }
    return std::nullopt;
}

bool valid_name(std::string_view name)
{
    if (name.empty() || name.size() > 12 || name.front() == ' ' || name.back() == ' ') {
        return false;
    }
    for (char c : name) {
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ')) {
            return false;
        }
    }
    return true;
}

std::optional<int64_t> parse_number(std::string_view text, int64_t low, int64_t high)
{
    int64_t value = 0;
    // from_chars reads a minus sign, so "-0" would pass as 0 without this test.
    if (text.empty() || text.front() == '-' || text.front() == '+') {
        return std::nullopt;
    }
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A number too large for 64 bits sets ec, so it is refused rather than wrapped. Leading zeros
    // pass: "007" is 7.
    if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high) {
        return std::nullopt;
    }
    return value;
}

std::string new_start_token()
{
    unsigned char bytes[16];
    int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    size_t got = 0;
    // A read may return fewer bytes than asked for, so it is repeated until all 16 are there. If
    // the open failed, the loop is skipped and the count below throws.
    while (fd >= 0 && got < sizeof bytes) {
        ssize_t n = read(fd, bytes + got, sizeof bytes - got);
        if (n <= 0) {
            break;
        }
        got += static_cast<size_t>(n);
    }
    if (fd >= 0) {
        close(fd);
    }
    if (got != sizeof bytes) {
        throw std::runtime_error("cannot read /dev/urandom");
    }
    static const char DIGITS[] = "0123456789abcdef";
    std::string token;
    for (unsigned char b : bytes) {
        // The high half comes first, so byte 0x3f becomes "3f", and 16 bytes make the 32 digits
        // that valid_start_token asks for.
        token += DIGITS[b >> 4];
        token += DIGITS[b & 15];
    }
    return token;
}

bool valid_start_token(std::string_view token)
{
    if (token.size() != 32) {
        return false;
    }
    for (char c : token) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

std::string utc_time(int64_t unix_ms)
{
    std::time_t seconds = static_cast<std::time_t>(unix_ms / 1000);
    std::tm t{};
    // gmtime_r fills the caller's own struct; gmtime shares one, and several store threads format
    // times at once.
    gmtime_r(&seconds, &t);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &t);
    char ms[8];
    std::snprintf(ms, sizeof ms, ".%03dZ", static_cast<int>(unix_ms % 1000));
    return std::string(text) + ms;
}
