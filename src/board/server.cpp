// The board's HTTP service over Boost.Beast: one coroutine a connection, strict limits on
// what a client may send and how slowly, recordings checked on a pool of verifiers behind
// a bounded queue, and the store called on a pool of its own, so that neither a slow check
// nor a slow disk holds up the connections.
#include "board/server.h"

#include <boost/asio.hpp>
#include <boost/beast.hpp>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <sys/resource.h>

#include "board/limiter.h"
#include "board/page.h"
#include "board/requests.h"
#include "board/site.h"
#include "board/store.h"
#include "board/verify.h"

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using json = nlohmann::json;
using namespace std::chrono_literals;

namespace {

// 1 MiB, which the refusals in submission also spell out; change them together.
constexpr uint64_t MAX_BODY = 1 << 20;
// Caps both the parser's head and the connection's read buffer.
constexpr uint32_t MAX_HEADER = 8192;
constexpr auto HEADER_DEADLINE = 10s;
constexpr auto BODY_DEADLINE = 30s;
constexpr auto WRITE_DEADLINE = 30s;
// Also the largest limit that /api/board accepts, and its error text names the number.
constexpr int BOARD_PAGE_RUNS = 100;
constexpr int DEFAULT_LIMIT = 20;
// Sizes the store's thread pool, and is passed to open_store as well.
constexpr int STORE_THREADS = 8;

// The state that all connections share by reference. run_board fills in site, limits and the rates
// before any connection starts, and the handlers only read them afterwards. What changes while
// serving is atomic or, in the limiters, behind a mutex. It must outlive each coroutine and each
// pool task that refers to it.
struct board {
    board_options options;
    std::unique_ptr<board_store> store;
    site_files site;
    verifier_limits limits;
    rate_limiter submissions;
    rate_limiter starts;
    asio::thread_pool verifier_pool;
    asio::thread_pool store_pool;
    std::atomic<int> checking{0};  // recordings being checked or waiting for a verifier
    std::atomic<int> connections{0};

    board(const board_options& o, std::unique_ptr<board_store> s)
        : options(o), store(std::move(s)), verifier_pool(static_cast<size_t>(o.verifiers)),
          store_pool(STORE_THREADS)
    {
    }
};

using response = http::response<http::string_body>;

int64_t now_ms()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// 11 stands for HTTP/1.1. no-store keeps caches from giving out an old ranking or somebody else's
// start token.
response json_response(http::status status, const json& body)
{
    response res{status, 11};
    res.set(http::field::content_type, "application/json");
    res.set(http::field::cache_control, "no-store");
    res.body() = body.dump() + "\n";
    return res;
}

response error(http::status status, const std::string& why)
{
    return json_response(status, json{{"error", why}});
}

// Retry-After is in whole seconds, the unit take_submission returns, already rounded up so that a
// client that waits as told is not early.
response retry_later(http::status status, const std::string& why, int64_t seconds)
{
    response res = error(status, why);
    res.set(http::field::retry_after, std::to_string(seconds));
    return res;
}

json run_json(const board_run& r)
{
    return json{{"rank", r.rank},   {"id", r.id},         {"name", r.name},
                {"score", r.score}, {"level", r.level},   {"frames", r.frames},
                {"submitted", utc_time(r.submitted_ms)}, {"timed", r.timed}};
}

// Runs f on the pool and resumes the caller where it was, with f's result or exception.
template <class F>
asio::awaitable<std::invoke_result_t<F&>> on_pool(asio::thread_pool& pool, F f)
{
    using R = std::invoke_result_t<F&>;
    // The inner coroutine refers to f in this frame. That holds because this coroutine stays
    // suspended until the pool has finished with f, and so callers may capture their own locals by
    // reference too. An exception thrown by f comes out of the co_await.
    co_return co_await asio::co_spawn(pool, [&f]() -> asio::awaitable<R> { co_return f(); }, asio::use_awaitable);
}

// A store call on the store's pool; a store that cannot serve just now is a 503.
template <class F>
asio::awaitable<response> with_store(board& b, F f)
{
    // The client gets a general sentence, and the exception's own text goes to standard error
    // alone. The first handler adds a Retry-After of 10 seconds, since trying again may help; any
    // other exception is a 500 without one.
    try {
        co_return co_await on_pool(b.store_pool, std::move(f));
    } catch (const store_unavailable& e) {
        std::fprintf(stderr, "starshards-board: store: %s\n", e.what());
        co_return retry_later(http::status::service_unavailable, "the board cannot store runs just now", 10);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "starshards-board: store: %s\n", e.what());
        co_return error(http::status::internal_server_error, "the board's store failed");
    }
}

// Holds a place in the verifiers' queue for as long as a recording is being checked.
struct queue_place {
    // The count is the board's checking. held tells the owner whether it got a place, and must be
    // tested before going on.
    std::atomic<int>& count;
    bool held;
    // Adding first and judging by the former value makes the claim one atomic step. With a limit
    // of 40 and 39 places taken, two requests at once see 39 and 40: the first holds the last
    // place and the second takes its 1 back. A separate test and add could let both in.
    queue_place(std::atomic<int>& c, int limit) : count(c), held(c.fetch_add(1) < limit)
    {
        if (!held) {
            count.fetch_sub(1);
        }
    }
    ~queue_place()
    {
        if (held) {
            count.fetch_sub(1);
        }
    }
    queue_place(const queue_place&) = delete;
    queue_place& operator=(const queue_place&) = delete;
};

response queue_full()
{
    return retry_later(http::status::service_unavailable, "the board's verifiers are busy; try again shortly", 5);
}

// Checks a recording and, if it holds, puts it on the board. The name and token are references
// into submission's frame, which waits for this coroutine; the body is taken over by value and
// ends up in the stored run.
asio::awaitable<response> record_run(board& b, const std::string& name, const std::string& token,
                                     std::vector<uint8_t> body)
{
    // Places cover the recordings being checked and those waiting: 8 verifiers with a queue of 32
    // allow 40. The place is kept until this coroutine ends, so it also covers the write to the
    // store.
    queue_place place(b.checking, b.options.verifiers + b.options.queue);
    if (!place.held) {
        co_return queue_full();
    }
    check_result checked;
    try {
        // Waiting here blocks no connection thread. The check is handed a lookup for known games
        // that calls the store directly instead of through store_pool, so the store must bear
        // calls from verifier threads too.
        checked = co_await on_pool(b.verifier_pool, [&] {
            return check_recording(b.limits, body, [&](const std::string& identity) {
                return b.store->has_identity(identity);
            });
        });
    } catch (const store_unavailable& e) {
        // The lookup inside the check can find the store unavailable, and with_store is not around
        // it, so the same 503 is made here. Other exceptions leave this coroutine and end the
        // connection, to be logged by accept_loop's handler.
        std::fprintf(stderr, "starshards-board: store: %s\n", e.what());
        co_return retry_later(http::status::service_unavailable, "the board cannot store runs just now", 10);
    }
    switch (checked.outcome) {
    case check_result::not_a_replay:
        co_return error(http::status::bad_request, "not a recording: " + checked.why);
    case check_result::duplicate:
        co_return error(http::status::conflict, checked.why);
    // Both are answered 422 with the reason. A frame number is added when the check gives one; a
    // negative frame means there is none.
    case check_result::refused:
    case check_result::failed: {
        json e{{"error", checked.why}};
        if (checked.frame >= 0) {
            e["frame"] = checked.frame;
        }
        co_return json_response(http::status::unprocessable_entity, e);
    }
    case check_result::verified:
        break;
    }
    // Score, level and frames are what the check found. From the request come the name, the start
    // token, empty when none was sent, and the recording itself.
    new_run run;
    run.identity = checked.identity;
    run.name = name;
    run.score = checked.score;
    run.level = checked.level;
    run.frames = checked.frames;
    run.start_token = token;
    // The body can be moved now, because the check that read it by reference is over.
    run.replay = std::move(body);
    co_return co_await with_store(b, [&] {
        board_run added;
        // The store judges duplicates again at this point: the same game may have been added by
        // another request after the check's lookup, and that one gets a 409 here. An unknown token
        // is also found out here, after the check has been paid for.
        switch (b.store->add_run(run, added)) {
        case add_outcome::already_on_board:
            return error(http::status::conflict, "this game is on the board already");
        case add_outcome::unknown_token:
            return error(http::status::bad_request, "the start token is unknown, used or too old");
        case add_outcome::added:
            break;
        }
        std::fprintf(stderr, "starshards-board: run %lld, %s, score %d, rank %lld\n",
                     static_cast<long long>(added.id), added.name.c_str(), added.score,
                     static_cast<long long>(added.rank));
        json j = run_json(added);
        // The reply to a new run has the fields of run_json except its time.
        j.erase("submitted");
        return json_response(http::status::created, j);
    });
}

// The path is just a key into the files that run_board loaded at the start. No file is opened
// here, so a change in the folder shows after a restart. "/play/" leaves rest empty and gets
// index.html.
response site_response(const board& b, std::string_view rest)
{
    if (b.site.empty()) {
        return error(http::status::not_found, "this board serves no site");
    }
    std::string key(rest.empty() ? "index.html" : rest);
    auto it = b.site.find(key);
    if (it == b.site.end()) {
        return error(http::status::not_found, "no such file");
    }
    response res{http::status::ok, 11};
    res.set(http::field::content_type, it->second.type);
    // no-cache lets a browser keep its copy but makes it ask before using it, so a new build is
    // picked up.
    res.set(http::field::cache_control, "no-cache");
    res.body() = it->second.bytes;
    return res;
}

// The GET routes and POST /api/starts.
asio::awaitable<response> answer(board& b, http::verb method, std::string_view path, std::string_view query,
                                 const std::string& address)
{
    // Stands before the GET test below, as the one route here that takes POST.
    if (path == "/api/starts") {
        if (method != http::verb::post) {
            co_return error(http::status::method_not_allowed, "POST only");
        }
        // Starts are counted in a limiter of their own, so starting games uses up none of the runs
        // an address may send.
        if (int64_t wait = take_submission(b.starts, address, now_ms()); wait > 0) {
            co_return retry_later(http::status::too_many_requests, "too many games started from your address", wait);
        }
        co_return co_await with_store(b, [&] {
            // The token is stored before it is sent, so a client never holds one the store failed
            // to keep. If no random bytes can be read, the exception becomes with_store's 500.
            std::string token = new_start_token();
            b.store->add_start(token);
            return json_response(http::status::ok, json{{"token", token}});
        });
    }
    if (method != http::verb::get) {
        response res = error(http::status::method_not_allowed, "GET only");
        res.set(http::field::allow, "GET");
        co_return res;
    }
    // The page and the JSON list share the offset and the store call. The page has a fixed size,
    // and only the JSON list reads a limit, 20 if none is given.
    if (path == "/api/board" || path == "/") {
        bool page = path == "/";
        int64_t limit = page ? BOARD_PAGE_RUNS : DEFAULT_LIMIT;
        int64_t offset = 0;
        if (!page) {
            if (auto text = query_value(query, "limit")) {
                auto n = parse_number(*text, 1, BOARD_PAGE_RUNS);
                if (!n) {
                    co_return error(http::status::bad_request, "limit must be a number from 1 to 100");
                }
                limit = *n;
            }
        }
        if (auto text = query_value(query, "offset")) {
            // The upper bound keeps the sum of offset and page size in board_page's links far from
            // overflow.
            auto n = parse_number(*text, 0, 1000000000000);
            if (!n) {
                co_return error(http::status::bad_request, "offset must be a number from 0");
            }
            offset = *n;
        }
        co_return co_await with_store(b, [&] {
            // The page asks for one run more than it shows. If 101 come back, a later page exists
            // and the extra run is cut off below; with 100 or fewer there is none.
            std::vector<board_run> runs = b.store->list(static_cast<int>(limit + (page ? 1 : 0)), offset);
            if (page) {
                bool more = runs.size() > static_cast<size_t>(limit);
                runs.resize(std::min(runs.size(), static_cast<size_t>(limit)));
                response res{http::status::ok, 11};
                res.set(http::field::content_type, "text/html; charset=utf-8");
                res.set(http::field::cache_control, "no-cache");
                // The browser may load nothing for this page and run no script; inline style is
                // let through because board_page carries its own style element. A script or image
                // added there needs a change here.
                res.set("Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'");
                res.body() = board_page(runs, offset, BOARD_PAGE_RUNS, more);
                return res;
            }
            json list = json::array();
            for (const board_run& r : runs) {
                list.push_back(run_json(r));
            }
            return json_response(http::status::ok, json{{"runs", list}});
        });
    }
    if (path.starts_with("/api/runs/")) {
        // 10 is the length of "/api/runs/" and 7 that of "/replay": "/api/runs/42/replay" leaves
        // "42/replay" and then "42".
        std::string_view rest = path.substr(10);
        bool replay = rest.ends_with("/replay");
        if (replay) {
            rest.remove_suffix(7);
        }
        // Anything that is not a whole number from 1 on is a 404 like an id that does not exist,
        // since it is part of the path and not a parameter.
        auto id = parse_number(rest, 1, INT64_MAX);
        if (!id) {
            co_return error(http::status::not_found, "no such run");
        }
        co_return co_await with_store(b, [&] {
            if (replay) {
                // A run may be absent, and an empty result is answered 404 rather than with an
                // empty file.
                auto bytes = b.store->replay(*id);
                if (!bytes) {
                    return error(http::status::not_found, "no such run");
                }
                response res{http::status::ok, 11};
                res.set(http::field::content_type, "application/octet-stream");
                res.set(http::field::content_disposition,
                        "attachment; filename=\"starshards-run-" + std::to_string(*id) + ".replay\"");
                res.body().assign(bytes->begin(), bytes->end());
                return res;
            }
            auto run = b.store->find(*id);
            return run ? json_response(http::status::ok, run_json(*run)) : error(http::status::not_found, "no such run");
        });
    }
    // The final slash matters: relative links in the site's index.html resolve under /play/ only
    // if the page's own address ends with it.
    if (path == "/play") {
        response res{http::status::moved_permanently, 11};
        res.set(http::field::location, "/play/");
        co_return res;
    }
    if (path.starts_with("/play/")) {
        co_return site_response(b, path.substr(6));
    }
    co_return error(http::status::not_found, "no such page");
}

// The address is the key of both limiters. The header counts only with --behind-proxy, since a
// client connected directly could write any address into it and so choose its own limit. A header
// that is missing, empty or over 64 characters falls back to the socket's peer. If the peer cannot
// be read either, the key is empty and such connections share one count.
std::string client_address(tcp::socket& socket, const http::request_parser<http::empty_body>& head, bool behind_proxy)
{
    if (behind_proxy) {
        auto it = head.get().find("X-Real-IP");
        if (it != head.get().end() && !it->value().empty() && it->value().size() <= 64) {
            return std::string(it->value());
        }
    }
    beast::error_code ec;
    tcp::endpoint peer = socket.remote_endpoint(ec);
    return ec ? std::string() : peer.address().to_string();
}

// After a refusal sent before the body was read: no more is sent, and what the client
// still sends is read and dropped for a moment, so that the refusal is not lost to a
// reset of the connection.
asio::awaitable<void> linger(beast::tcp_stream& stream)
{
    beast::error_code ec;
    // Closing the sending side first tells the client that the answer is complete while its own
    // bytes can still arrive.
    stream.socket().shutdown(tcp::socket::shutdown_send, ec);
    // Set once, before the loop, so the second covers the whole drain and not each read. The loop
    // also ends when the client closes, or after 1 MiB.
    stream.expires_after(1s);
    char sink[4096];
    size_t drained = 0;
    while (drained < MAX_BODY) {
        size_t n = co_await stream.async_read_some(asio::buffer(sink), asio::redirect_error(asio::use_awaitable, ec));
        if (ec) {
            break;
        }
        drained += n;
    }
}

// POST /api/runs: what can be refused from the request's head is refused before the
// body is read; then the body, within its limit and deadline, and the check.
asio::awaitable<std::optional<response>> submission(board& b, beast::tcp_stream& stream, beast::flat_buffer& buffer,
                                                    http::request_parser<http::empty_body>& head,
                                                    std::string_view query, const std::string& address,
                                                    bool& body_read)
{
    // Stays false until the body has been read in full. On each return before that,
    // serve_connection sees that bytes may still be coming and closes the connection instead of
    // waiting for another request.
    body_read = false;
    auto name = query_value(query, "name");
    if (!name || !valid_name(*name)) {
        co_return error(http::status::bad_request,
                        "the name must be 1 to 12 of A to Z, 0 to 9 and spaces, no space first or last");
    }
    std::string token;
    if (auto t = query_value(query, "start")) {
        if (!valid_start_token(*t)) {
            co_return error(http::status::bad_request, "the start token is not one this board gives");
        }
        token = *t;
    }
    // Counted after the name and token are judged, so a mistyped name costs nothing, but before
    // the size and the queue, so a run refused for those has used one of the minute's places.
    if (int64_t wait = take_submission(b.submissions, address, now_ms()); wait > 0) {
        co_return retry_later(http::status::too_many_requests, "too many runs sent from your address", wait);
    }
    auto length = head.content_length();
    if (length && *length > MAX_BODY) {
        co_return error(http::status::payload_too_large, "a recording is at most 1 MiB");
    }
    // A chunked body announces no size, so it passes here and is held to the limit while it is
    // read.
    if (!length && !head.chunked()) {
        co_return error(http::status::length_required, "the request needs a Content-Length");
    }
    // An early look that claims nothing: it spares the client from sending a body that would be
    // refused anyway. The queue may still fill while the body comes in, so record_run claims its
    // place for itself.
    if (b.checking.load() >= b.options.verifiers + b.options.queue) {
        co_return queue_full();
    }
    beast::error_code ec;
    auto expect = head.get().find(http::field::expect);
    // Such a client holds its body back until told to go on. As all refusals from the head come
    // before this, a refused recording need not be sent at all.
    if (expect != head.get().end() && beast::iequals(expect->value(), "100-continue")) {
        http::response<http::empty_body> go_on{http::status::continue_, 11};
        stream.expires_after(WRITE_DEADLINE);
        co_await http::async_write(stream, go_on, asio::redirect_error(asio::use_awaitable, ec));
        if (ec) {
            co_return std::nullopt;
        }
    }
    // The parser goes on from the head it has read, now with a body to fill, and head is left
    // moved from. query points into that head, so it must not be used below; name and token are
    // copies made before. Body bytes that arrived along with the head are still in buffer.
    http::request_parser<http::vector_body<uint8_t>> full{std::move(head)};
    full.body_limit(MAX_BODY);
    // One deadline for the whole body, so sending it a few bytes at a time gains no more time.
    stream.expires_after(BODY_DEADLINE);
    co_await http::async_read(stream, buffer, full, asio::redirect_error(asio::use_awaitable, ec));
    if (ec == http::error::body_limit) {
        co_return error(http::status::payload_too_large, "a recording is at most 1 MiB");
    }
    // The body broke off or came too slowly. An empty result tells serve_connection to close
    // without an answer.
    if (ec) {
        co_return std::nullopt;
    }
    body_read = true;
    // A check may take longer than the body's deadline allowed, so it is lifted; serve_connection
    // sets a new one for the answer.
    stream.expires_never();
    co_return co_await record_run(b, *name, token, std::move(full.release().body()));
}

// Answers the requests of one connection in turn until the client leaves, a deadline passes or the
// connection cannot be kept. It owns the socket through stream, and a request is answered in full
// before the next head is read.
asio::awaitable<void> serve_connection(board& b, tcp::socket socket)
{
    beast::tcp_stream stream(std::move(socket));
    // Lives as long as the connection: bytes of a next request that came along with this one stay
    // here for the next round.
    beast::flat_buffer buffer(MAX_HEADER);
    for (;;) {
        // A parser reads one message, so each request gets a new one.
        http::request_parser<http::empty_body> head;
        head.header_limit(MAX_HEADER);
        // The body's size is judged once the head is read, by the route it goes to.
        head.body_limit(boost::none);
        // The whole head within the deadline, however slowly it comes.
        stream.expires_after(HEADER_DEADLINE);
        beast::error_code ec;
        co_await http::async_read_header(stream, buffer, head, asio::redirect_error(asio::use_awaitable, ec));
        // The client has gone, was too slow, or the board is stopping: there is nobody to answer.
        if (ec == http::error::end_of_stream || ec == beast::error::timeout || ec == asio::error::eof ||
            ec == asio::error::connection_reset || ec == asio::error::operation_aborted) {
            break;
        }
        std::optional<response> res;
        bool keep = false;
        bool body_read = true;
        // A head that cannot be read still gets an answer, but keep stays false, as it is unknown
        // where a next request would begin.
        if (ec) {
            bool big = ec == http::error::header_limit || ec == http::error::buffer_overflow;
            res = error(big ? http::status::request_header_fields_too_large : http::status::bad_request,
                        big ? "the request's head is too large" : "not an HTTP request the board reads");
        } else {
            const auto& req = head.get();
            std::string_view target = req.target();
            size_t q = target.find('?');
            std::string_view path = target.substr(0, q);
            std::string_view query = q == std::string_view::npos ? std::string_view() : target.substr(q + 1);
            std::string address = client_address(stream.socket(), head, b.options.behind_proxy);
            // Read now, because submission moves the head away, after which req says nothing of
            // use.
            keep = req.keep_alive();
            if (path == "/api/runs") {
                if (req.method() != http::verb::post) {
                    res = error(http::status::method_not_allowed, "POST only");
                    res->set(http::field::allow, "POST");
                    body_read = false;
                } else {
                    res = co_await submission(b, stream, buffer, head, query, address, body_read);
                    if (!res) {
                        break;
                    }
                }
            } else {
                // These routes never read a body. If the request announces one, it is left unread
                // and the connection is closed after the answer; a request without one can be
                // followed by another.
                body_read = !(head.content_length().value_or(0) > 0 || head.chunked());
                res = co_await answer(b, req.method(), path, query, address);
            }
        }
        // Unread body bytes would be taken for the head of the next request, so a connection that
        // may hold some is not kept, whatever the client asked for.
        keep = keep && body_read;
        res->keep_alive(keep);
        res->set(http::field::server, "starshards-board");
        res->set("X-Content-Type-Options", "nosniff");
        // Sets Content-Length from the body, and so comes after everything that fills it.
        res->prepare_payload();
        stream.expires_after(WRITE_DEADLINE);
        co_await http::async_write(stream, *res, asio::redirect_error(asio::use_awaitable, ec));
        if (ec) {
            break;
        }
        if (!keep) {
            // The answer has been written by now, so the drain delays nothing the client waits
            // for.
            if (!body_read) {
                co_await linger(stream);
            }
            break;
        }
    }
    beast::error_code ignored;
    stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
}

asio::awaitable<void> accept_loop(board& b, tcp::acceptor& acceptor)
{
    for (;;) {
        beast::error_code ec;
        // Each connection gets a strand. Several threads run the io_context, and the strand keeps
        // a connection's reads, writes and deadline timer from running at the same time, so
        // serve_connection needs no lock.
        tcp::socket socket = co_await acceptor.async_accept(asio::make_strand(acceptor.get_executor()),
                                                            asio::redirect_error(asio::use_awaitable, ec));
        // The acceptor was closed by the signal handler in run_board, which ends the loop.
        if (ec == asio::error::operation_aborted) {
            co_return;
        }
        if (ec) {
            // Out of descriptors, most likely: a moment for connections to end.
            asio::steady_timer pause(acceptor.get_executor(), 100ms);
            // Without the pause an accept that fails at once would be tried again without end and
            // keep a thread busy. The result of the wait itself does not matter.
            co_await pause.async_wait(asio::redirect_error(asio::use_awaitable, ec));
            continue;
        }
        // Counted first and taken back if too many, as in queue_place. A connection over the limit
        // is closed without an HTTP answer, which would need a coroutine and a deadline of its
        // own.
        if (b.connections.fetch_add(1) >= b.options.max_connections) {
            b.connections.fetch_sub(1);
            socket.close(ec);
            continue;
        }
        // Taken before the call below: its arguments may be evaluated in any order, and a socket
        // already moved from could not be asked.
        auto executor = socket.get_executor();
        asio::co_spawn(executor, serve_connection(b, std::move(socket)),
                       [&b](std::exception_ptr e) {
                           // Runs whether the coroutine returned or threw, so each accepted
                           // connection gives its place back here. An exception is logged and ends
                           // that connection alone.
                           b.connections.fetch_sub(1);
                           if (e) {
                               try {
                                   std::rethrow_exception(e);
                               } catch (const std::exception& x) {
                                   std::fprintf(stderr, "starshards-board: connection: %s\n", x.what());
                               }
                           }
                       });
    }
}

// As many descriptors as the system allows this process: each connection holds one.
void raise_descriptor_limit()
{
    struct rlimit r {};
    // Raises the soft limit to the hard one, which needs no privilege. If it fails the old limit
    // stays, and accept_loop's pause deals with running out.
    if (getrlimit(RLIMIT_NOFILE, &r) == 0 && r.rlim_cur < r.rlim_max) {
        r.rlim_cur = r.rlim_max;
        setrlimit(RLIMIT_NOFILE, &r);
    }
}

}  // namespace

// Opens the store and the site before the port, so that a wrong path ends with status 1 before any
// client can connect. It then serves until SIGINT or SIGTERM and returns 0.
int run_board(const board_options& options)
{
    // Writing to a connection the peer has closed would otherwise end the process; now the write
    // fails with an error that its caller handles.
    std::signal(SIGPIPE, SIG_IGN);
    raise_descriptor_limit();
    std::unique_ptr<board_store> store;
    site_files site;
    try {
        store = open_store(options.database, STORE_THREADS);
        if (!options.site.empty()) {
            site = load_site(options.site);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "starshards-board: %s\n", e.what());
        return 1;
    }
    // Declared before the io_context, and so destroyed after it: connections still suspended when
    // the board stops refer to b until the io_context destroys them.
    board b(options, std::move(store));
    b.site = std::move(site);
    b.limits.program = options.verifier;
    b.limits.seconds = options.verify_seconds;
    // Converted before the shift so that it is done in 64 bits: 1048576 MiB would overflow an int.
    // 1024 becomes 1073741824, and 0 stays 0, for no limit.
    b.limits.memory_bytes = static_cast<uint64_t>(options.verify_memory_mib) << 20;
    // With 10 runs a minute an address may start 60 games, with 20 it may start 120, and 0 lifts
    // both limits.
    b.submissions.per_minute = options.submissions_per_minute;
    // Starting games is cheap but writes a row: a generous limit of its own.
    b.starts.per_minute = options.submissions_per_minute == 0 ? 0 : std::max(60, 6 * options.submissions_per_minute);

    asio::io_context io;
    tcp::acceptor acceptor(io);
    try {
        tcp::resolver resolver(io);
        // The first address found is the one served: a host name that has both an IPv4 and an IPv6
        // address is bound on one of them. A name that cannot be resolved throws.
        tcp::endpoint endpoint = *resolver.resolve(options.host, std::to_string(options.port)).begin();
        acceptor.open(endpoint.protocol());
        // Must be set before the bind. It lets a restarted board take its port again while old
        // connections are still timing out.
        acceptor.set_option(asio::socket_base::reuse_address(true));
        acceptor.bind(endpoint);
        acceptor.listen(asio::socket_base::max_listen_connections);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "starshards-board: cannot listen on %s:%u: %s\n", options.host.c_str(), options.port,
                     e.what());
        return 1;
    }
    // Asked of the socket because port 0 in the options means one the system picked. An IPv6
    // address needs brackets in a URL.
    tcp::endpoint bound = acceptor.local_endpoint();
    std::string where = bound.address().is_v6() ? "[" + bound.address().to_string() + "]" : bound.address().to_string();
    // The store is named by its kind only: a PostgreSQL URI may hold a password.
    std::fprintf(stderr, "starshards-board: serving http://%s:%u/ (%s store, %d verifiers%s)\n", where.c_str(),
                 bound.port(), options.database.starts_with("sqlite:") ? options.database.c_str() : "PostgreSQL",
                 options.verifiers, b.site.empty() ? "" : ", with the site");
    std::fflush(stderr);

    // The handler runs on a thread of the io_context and not inside the signal itself, so it may
    // call ordinary functions. Stopping the io_context leaves open connections where they are,
    // without finishing their answers.
    asio::signal_set signals(io, SIGINT, SIGTERM);
    signals.async_wait([&](const beast::error_code&, int) {
        beast::error_code ec;
        acceptor.close(ec);
        io.stop();
    });
    asio::co_spawn(io, accept_loop(b, acceptor), asio::detached);
    // From 2 to 8 threads, and 2 when the number of cores is unknown. This thread is one of them,
    // which is why the loop starts at 1.
    unsigned threads = std::max(2u, std::min(8u, std::thread::hardware_concurrency()));
    std::vector<std::thread> runners;
    for (unsigned i = 1; i < threads; ++i) {
        runners.emplace_back([&io] { io.run(); });
    }
    io.run();
    for (std::thread& t : runners) {
        t.join();
    }
    // The io threads have ended, so no coroutine can hand the pools more work. Stopping drops
    // tasks not yet begun, and the joins wait for those running, which still use b and its store;
    // a check under way can hold up the exit.
    b.verifier_pool.stop();
    b.store_pool.stop();
    b.verifier_pool.join();
    b.store_pool.join();
    return 0;
}
