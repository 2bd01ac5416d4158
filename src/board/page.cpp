// The board's page: the table of runs, links to download and watch each, and what the
// two marks of a run mean.
#include "board/page.h"

#include "board/requests.h"

// One pass over the input, appending to a new string, so the ampersand that begins a replacement
// is not escaped again. Both kinds of quote are replaced, which is what lets the result stand
// inside a quoted attribute.
std::string html_escape(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

namespace {

// "2027-01-03 23:22", to the minute: the page is for reading.
std::string when(int64_t unix_ms)
{
    // utc_time gives "2027-01-03T23:22:09.250Z": the first 16 characters end after the minutes,
    // and index 10 is the T, replaced by a space.
    std::string t = utc_time(unix_ms).substr(0, 16);
    t[10] = ' ';
    return t;
}

}  // namespace

// Builds the page as one string. The caller has already cut runs to a page and found out whether
// more follow; the offset and page size serve for the links alone.
std::string board_page(const std::vector<board_run>& runs, int64_t offset, int per_page, bool more)
{
    std::string h =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        "<title>Starshards: the board</title>\n<style>\n"
        "body{background:#000;color:#ddd;font-family:sans-serif;max-width:52em;margin:2em auto;padding:0 1em}\n"
        "h1{color:#fff}a{color:#8cf}table{border-collapse:collapse;width:100%}\n"
        "th,td{padding:.3em .6em;text-align:left;border-bottom:1px solid #333}\n"
        ".n{text-align:right;font-variant-numeric:tabular-nums}\n"
        "</style>\n</head>\n<body>\n<h1>Starshards: the board</h1>\n"
        "<p><a href=\"/play/\">Play</a>, and send your game to the board after its game over.</p>\n"
        "<table>\n<thead><tr><th class=\"n\">Rank</th><th>Name</th><th class=\"n\">Score</th><th class=\"n\">Level</th>"
        "<th>When (UTC)</th><th>Timed</th><th></th></tr></thead>\n<tbody>\n";
    for (const board_run& r : runs) {
        std::string id = std::to_string(r.id);
        std::string replay = "/api/runs/" + id + "/replay";
        // The name is the free text of a row and goes through html_escape. The other cells are
        // numbers, a formatted time or a fixed word, and the links are built from the numeric id.
        h += "<tr><td class=\"n\">" + std::to_string(r.rank) + "</td><td>" + html_escape(r.name) +
             "</td><td class=\"n\">" + std::to_string(r.score) + "</td><td class=\"n\">" +
             std::to_string(r.level) + "</td><td>" + when(r.submitted_ms) + "</td><td>" +
             (r.timed ? "timed" : "") + "</td><td><a href=\"" + replay + "\" download>download</a> <a href=\"/play/?replay=" +
             replay + "\">watch</a></td></tr>\n";
    }
    // Reached on an empty board and also when the offset lies past the last run. The cell spans
    // the seven columns of the heading.
    if (runs.empty()) {
        h += "<tr><td colspan=\"7\">No run on this page.</td></tr>\n";
    }
    h += "</tbody>\n</table>\n<p>";
    if (offset > 0) {
        // Stops at the first rank: offset 30 with 100 a page leads back to 0, not to -70.
        int64_t previous = offset > per_page ? offset - per_page : 0;
        h += "<a href=\"/?offset=" + std::to_string(previous) + "\">earlier ranks</a> ";
    }
    // A full page alone cannot tell whether another follows, so the caller says so. From offset
    // 100 with 100 a page the link goes to 200.
    if (more) {
        h += "<a href=\"/?offset=" + std::to_string(offset + per_page) + "\">later ranks</a>";
    }
    // This text tells players what the checks prove. A change to how runs are replayed, or to what
    // earns the timed mark, needs a change here as well.
    h += "</p>\n"
         "<h2>What the marks mean</h2>\n"
         "<p><b>Verified</b>: every run here was played again by this board, from its recorded start, "
         "under the rules of this board's game, and its score and level are those that play reached. "
         "That proves the recording is a legal sequence of the game's inputs from a new game. It does "
         "not prove that a person played it, nor that they played it unaided: a program could have made "
         "the same inputs.</p>\n"
         "<p><b>Timed</b>: the game was started with a token this board gave out, and the run was sent "
         "no sooner than its own play time after that (50 frames a second, less 2 %). So it was one game "
         "of one sitting, not played in slow motion. A run without the mark may still be fair; it just "
         "carries no such proof.</p>\n"
         "</body>\n</html>\n";
    return h;
}
