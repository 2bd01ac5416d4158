// The pieces of a request the board reads: the query, a player's name, numbers, and the
// start tokens it gives out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The value of one parameter of a query ("a=1&b=2"), percent-decoded; nullopt when it
// is absent or badly encoded.
std::optional<std::string> query_value(std::string_view query, std::string_view name);

// A name the game can show: 1 to 12 of A to Z, 0 to 9 and spaces, no space first or last.
bool valid_name(std::string_view name);

// A whole decimal number from low to high, with nothing else around it.
std::optional<int64_t> parse_number(std::string_view text, int64_t low, int64_t high);

// 128 bits from /dev/urandom, as 32 hexadecimal digits; throws when it cannot be read.
std::string new_start_token();
bool valid_start_token(std::string_view token);

// Unix time in milliseconds, as UTC "2027-01-03T23:22:09.250Z".
std::string utc_time(int64_t unix_ms);
