// The board's small rules, each on its edges: names, queries, numbers, tokens, the
// timed rule, the rate limit and the page's escaping.
#include <gtest/gtest.h>

#include <set>

#include "board/limiter.h"
#include "board/page.h"
#include "board/requests.h"
#include "board/store.h"

// A name is one to twelve capitals, digits or spaces, with no space at either end: the twelve
// letters to L pass and the thirteen to M fail.
TEST(BoardNames, OnlyWhatTheGameShows)
{
    struct {
        const char* name;
        bool valid;
    } const cases[] = {
        {"A", true},
        {"ARNO V", true},
        {"ABCDEFGHIJKL", true},
        {"A 1 B 2", true},
        {"0123456789", true},
        {"", false},
        {"ABCDEFGHIJKLM", false},
        {" ACE", false},
        {"ACE ", false},
        {" ", false},
        {"ace", false},
        {"A-B", false},
        {"A\tB", false},
        {"A<B", false},
        {"\xc3\x85SA", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(valid_name(c.name), c.valid) << '"' << c.name << '"';
    }
    // The length is given because a plain literal would end at the NUL and be tested as "A", which
    // is valid.
    EXPECT_FALSE(valid_name(std::string_view("A\0B", 3)));
}

// An empty string means the key is there without a value; nullopt means that it is missing or its
// value is malformed.
TEST(BoardQueries, DecodedStrictly)
{
    EXPECT_EQ(query_value("name=ARNO%20V&start=ab", "name"), "ARNO V");
    EXPECT_EQ(query_value("name=ARNO+V", "name"), "ARNO V");
    EXPECT_EQ(query_value("start=ab&name=X", "name"), "X");
    EXPECT_EQ(query_value("name=", "name"), "");
    EXPECT_EQ(query_value("name", "name"), "");
    // The key must match whole: "name" is only the beginning of "names".
    EXPECT_EQ(query_value("names=X", "name"), std::nullopt);
    EXPECT_EQ(query_value("", "name"), std::nullopt);
    EXPECT_EQ(query_value("name=%4", "name"), std::nullopt);
    EXPECT_EQ(query_value("name=%", "name"), std::nullopt);
    EXPECT_EQ(query_value("name=%zz", "name"), std::nullopt);
    EXPECT_EQ(query_value("name=%41%42", "name"), "AB");
}

TEST(BoardNumbers, WholeAndInRange)
{
    EXPECT_EQ(parse_number("0", 0, 10), 0);
    EXPECT_EQ(parse_number("10", 0, 10), 10);
    EXPECT_EQ(parse_number("11", 0, 10), std::nullopt);
    // The range would admit -1, so it is the sign itself that is refused.
    EXPECT_EQ(parse_number("-1", -5, 10), std::nullopt);
    EXPECT_EQ(parse_number("+1", 0, 10), std::nullopt);
    EXPECT_EQ(parse_number("1 ", 0, 10), std::nullopt);
    EXPECT_EQ(parse_number("", 0, 10), std::nullopt);
    // Twenty digits exceed INT64_MAX, so the overflow has to be noticed rather than wrapped into
    // range.
    EXPECT_EQ(parse_number("99999999999999999999", 0, INT64_MAX), std::nullopt);
}

TEST(BoardTokens, UnguessableAndRecognised)
{
    std::set<std::string> seen;
    for (int i = 0; i < 1000; ++i) {
        std::string t = new_start_token();
        EXPECT_TRUE(valid_start_token(t)) << t;
        seen.insert(t);
    }
    // The set drops duplicates, so a size of 1000 means that no token came twice.
    EXPECT_EQ(seen.size(), 1000u);
    // A token is 32 lower-case hex digits: these have 31, then 33, then 32 with capitals among
    // them.
    EXPECT_FALSE(valid_start_token("0123456789abcdef0123456789abcde"));
    EXPECT_FALSE(valid_start_token("0123456789abcdef0123456789abcdefa"));
    EXPECT_FALSE(valid_start_token("0123456789ABCDEF0123456789abcdef"));
}

TEST(BoardTimed, PlayTimeLessTwoPercent)
{
    // 1000 frames are 20 s of play; 2 % less is 19.6 s.
    EXPECT_TRUE(is_timed(19600, 1000));
    EXPECT_FALSE(is_timed(19599, 1000));
    EXPECT_TRUE(is_timed(3600000, 1000));
    // No frames need no time, yet a negative time is still refused.
    EXPECT_FALSE(is_timed(-1, 0));
    EXPECT_TRUE(is_timed(0, 0));
    // Six hours of play, in 64-bit arithmetic.
    EXPECT_TRUE(is_timed(21168000, 1080000));
    // 1080000 frames of 20 ms, less 2 %, are 21168000 ms; this is one millisecond short.
    EXPECT_FALSE(is_timed(21167999, 1080000));
}

TEST(BoardRateLimit, ASlidingMinutePerAddress)
{
    rate_limiter limiter;
    limiter.per_minute = 3;
    // Zero means accepted; any other result is the whole seconds to wait, so at 4000 the entry of
    // 1000 has 57 s left.
    EXPECT_EQ(take_submission(limiter, "a", 1000), 0);
    EXPECT_EQ(take_submission(limiter, "a", 2000), 0);
    EXPECT_EQ(take_submission(limiter, "a", 3000), 0);
    // The oldest ages out at 61 s.
    EXPECT_EQ(take_submission(limiter, "a", 4000), 57);
    EXPECT_EQ(take_submission(limiter, "b", 4000), 0);
    // One millisecond remains, rounded up to a second, as zero would mean accepted.
    EXPECT_EQ(take_submission(limiter, "a", 60999), 1);
    EXPECT_EQ(take_submission(limiter, "a", 61000), 0);
    // The window now holds 2000, 3000 and 61000, and the first of these leaves it at 62000.
    EXPECT_EQ(take_submission(limiter, "a", 61000), 1);
    // A refused one is not counted.
    EXPECT_EQ(take_submission(limiter, "a", 62000), 0);

    rate_limiter open;
    open.per_minute = 0;
    for (int i = 0; i < 1000; ++i) {
        EXPECT_EQ(take_submission(open, "a", 1000), 0);
    }
    // A limit of zero turns limiting off, and no address is recorded.
    EXPECT_TRUE(open.recent.empty());
}

TEST(BoardRateLimit, ForgetsQuietAddresses)
{
    rate_limiter limiter;
    limiter.per_minute = 5;
    for (int i = 0; i < 100; ++i) {
        take_submission(limiter, "10.0.0." + std::to_string(i), 1000);
    }
    EXPECT_EQ(limiter.recent.size(), 100u);
    // A call from one address also drops the others' expired entries, which keeps the table from
    // growing with every address seen.
    take_submission(limiter, "x", 200000);
    EXPECT_EQ(limiter.recent.size(), 1u);
}

TEST(BoardPage, EscapesEverythingItShows)
{
    EXPECT_EQ(html_escape("<a href=\"x\">'&'</a>"), "&lt;a href=&quot;x&quot;&gt;&#39;&amp;&#39;&lt;/a&gt;");
    board_run r;
    r.id = 7;
    r.name = "<script>";
    r.rank = 1;
    std::string page = board_page({r}, 0, 100, false);
    // This searches the whole page, so a bare script tag in the page's own markup would fail it
    // too.
    EXPECT_EQ(page.find("<script>"), std::string::npos);
    EXPECT_NE(page.find("&lt;script&gt;"), std::string::npos);
    EXPECT_NE(page.find("/play/?replay=/api/runs/7/replay"), std::string::npos);
}

TEST(BoardTimes, UtcSeconds)
{
    EXPECT_EQ(utc_time(0), "1970-01-01T00:00:00.000Z");
    // The milliseconds are kept, not rounded up to the next second.
    EXPECT_EQ(utc_time(1700000000999), "2023-11-14T22:13:20.999Z");
}
