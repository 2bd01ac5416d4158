// Reads the site's files and gives each the content type its extension names.
#include "board/site.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace {

// The site holds at most this much; a folder that is larger is the wrong folder.
constexpr uintmax_t MAX_SITE_BYTES = 256ULL << 20;

std::string content_type(const std::filesystem::path& p)
{
    static const std::map<std::string, std::string> TYPES = {
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".json", "application/json"},
        {".webmanifest", "application/manifest+json"},
        {".wasm", "application/wasm"},
        {".png", "image/png"},
        {".svg", "image/svg+xml"},
        {".ico", "image/x-icon"},
        {".txt", "text/plain; charset=utf-8"},
    };
    // The extension is the last dot and what follows it, compared with case: "app.min.js" is
    // looked up as ".js", while "A.HTML", like a name without an extension, gets
    // application/octet-stream.
    auto it = TYPES.find(p.extension().string());
    return it == TYPES.end() ? "application/octet-stream" : it->second;
}

}  // namespace

site_files load_site(const std::string& dir)
{
    namespace fs = std::filesystem;
    site_files files;
    uintmax_t total = 0;
    fs::path root(dir);
    // A path that does not exist also ends here, as does one that names a file.
    if (!fs::is_directory(root)) {
        throw std::runtime_error(dir + ": not a folder");
    }
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(root)) {
        if (!e.is_regular_file()) {
            continue;
        }
        // The size is added before the file is read, so the file that passes the limit never
        // reaches memory. A total of exactly 268435456 bytes is still accepted.
        total += e.file_size();
        if (total > MAX_SITE_BYTES) {
            throw std::runtime_error(dir + ": larger than a site can be");
        }
        std::ifstream in(e.path(), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A file that failed to open has its fail bit set without end of file, and stops the whole
        // load instead of being left out of the site.
        if (!in && !in.eof()) {
            throw std::runtime_error(e.path().string() + ": cannot be read");
        }
        // Forward slashes on every platform, so that keys have one form.
        files[fs::relative(e.path(), root).generic_string()] = site_file{content_type(e.path()), std::move(bytes)};
    }
    return files;
}
