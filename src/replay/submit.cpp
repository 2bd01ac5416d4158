// starshards-replay submit: a recording sent to a score board, which plays it again itself
// and answers with the rank it earned there.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <curl/curl.h>
#include <nlohmann/json.hpp>

#include "replay/commands.h"

namespace {

constexpr long CONNECT_SECONDS = 10;
// The board plays the run before it answers: a long game takes a while.
constexpr long ANSWER_SECONDS = 120;
// More than any answer of the board's is refused.
constexpr size_t MOST_ANSWER_BYTES = 64 * 1024;
constexpr size_t MOST_NAME = 12;

// A name of the game's own letters: A to Z, 0 to 9, spaces only between them.
bool name_ok(const std::string& name)
{
    if (name.empty() || name.size() > MOST_NAME || name.front() == ' ' || name.back() == ' ') {
        return false;
    }
    for (const char c : name) {
        if (!(c == ' ' || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) {
            return false;
        }
    }
    return true;
}

size_t keep_answer(char* data, size_t size, size_t n, void* to)
{
    std::string& answer = *static_cast<std::string*>(to);
    const size_t bytes = size * n;
    if (answer.size() + bytes > MOST_ANSWER_BYTES) {
        return 0;
    }
    answer.append(data, bytes);
    return bytes;
}

std::string runs_url(std::string board, const std::string& name)
{
    while (!board.empty() && board.back() == '/') {
        board.pop_back();
    }
    // The name's letters and digits need no escaping; its spaces do.
    std::string query;
    for (const char c : name) {
        query += c == ' ' ? std::string("%20") : std::string(1, c);
    }
    return board + "/api/runs?name=" + query;
}

// The board's own words for a refusal, or its status where it gave none.
std::string refusal(long status, const std::string& answer)
{
    const nlohmann::json j = nlohmann::json::parse(answer, nullptr, false);
    if (j.is_object() && j.contains("error") && j["error"].is_string()) {
        return j["error"].get<std::string>();
    }
    return "the board answered " + std::to_string(status);
}

} // namespace

int submit_command(int argc, char** argv)
{
    const char* board = nullptr;
    const char* path = nullptr;
    const char* name = nullptr;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--name") == 0 && i + 1 < argc) {
            name = argv[++i];
        } else if (board == nullptr) {
            board = argv[i];
        } else if (path == nullptr) {
            path = argv[i];
        } else {
            board = nullptr;
            break;
        }
    }
    if (board == nullptr || path == nullptr || name == nullptr) {
        std::fputs("Usage: starshards-replay submit URL FILE --name NAME\n", stderr);
        return 2;
    }
    if (!name_ok(name)) {
        std::fprintf(stderr, "starshards-replay: the name must be 1 to 12 of A to Z, 0 to 9 and spaces between them\n");
        return 2;
    }
    const std::string url = runs_url(board, name);
    if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) {
        std::fprintf(stderr, "starshards-replay: %s: a board is reached over http:// or https://\n", board);
        return 2;
    }
    // Sent only when it is a recording at all; the board plays it again itself.
    static recording sent;
    if (const char* bad = read_recording(path, sent)) {
        std::printf("%s: not a replay: %s\n", path, bad);
        return 1;
    }
    static std::vector<uint8_t> bytes(recording_file_limit());
    const size_t n = encode_recording(sent, bytes.data());

    curl_global_init(CURL_GLOBAL_DEFAULT);
    CURL* curl = curl_easy_init();
    std::string answer;
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/octet-stream");
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, reinterpret_cast<const char*>(bytes.data()));
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(n));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, CONNECT_SECONDS);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, ANSWER_SECONDS);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, keep_answer);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "starshards-replay");
    const CURLcode sent_ok = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    curl_global_cleanup();

    if (sent_ok != CURLE_OK) {
        std::fprintf(stderr, "starshards-replay: %s: %s\n", board, curl_easy_strerror(sent_ok));
        return 1;
    }
    if (status != 201) {
        std::printf("%s: refused: %s\n", path, refusal(status, answer).c_str());
        return 1;
    }
    const nlohmann::json run = nlohmann::json::parse(answer, nullptr, false);
    if (!run.is_object() || !run.contains("rank") || !run["rank"].is_number_integer() ||
        !run.contains("score") || !run["score"].is_number_integer()) {
        std::printf("%s: the board took it but gave no rank\n", path);
        return 1;
    }
    std::printf("%s: rank %lld on the board, score %lld\n", path, run["rank"].get<long long>(),
                run["score"].get<long long>());
    return 0;
}
